#pragma once
// The program's one window drawn with Qt: the entry table, the choose-folder and compute
// buttons, the hidden script buffer and the save dialog, and beside them the toggle that opens
// the plan panel. What the handlers do is Form1Actions'; this face draws it and binds the
// events.

#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/window/entry_table_model.h"
#include "discsplit/window/form_actions.h"
#include "discsplit/window/form_text.h"
#include "discsplit/window/plan_panel.h"
#include "discsplit/window/survey_panel.h"
#include "discsplit/window/toolkit.h"
#include "ui_form1.h"

class QCheckBox;
class QLabel;
class QToolButton;

namespace discsplit {

// What the window remembers, in the user's settings of the program ("discsplit").
class QtSettingsStore final : public SettingsStore {
 public:
  QtSettingsStore();
  [[nodiscard]] std::optional<std::string> Read(std::string_view key) const override;
  void Write(std::string_view key, const std::string& value) override;
  // Forgets everything.
  void Clear();

 private:
  mutable QSettings settings_;
};

class TForm1 final : public QWidget, private FormFace {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The choose-folder action.
  void Button1Click() { actions_.Button1Click(); }
  // The compute action: assign discs, build the script, offer to save it.
  void Button2Click() { actions_.Button2Click(); }
  // Sorts the table by the numbers in `column`.
  void ListView1ColumnClick(int column) { actions_.ListView1ColumnClick(column); }

  [[nodiscard]] const EntryTable& Table() const { return actions_.Table(); }
  [[nodiscard]] const std::string& ChosenDir() const { return actions_.ChosenDir(); }
  [[nodiscard]] const std::vector<TPackItem>& PackItems() const { return actions_.PackItems(); }
  [[nodiscard]] const TMemoLines& Memo1() const { return actions_.Memo1(); }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return actions_.SaveDialog1(); }
  [[nodiscard]] const std::optional<ShownPlan>& Shown() const { return actions_.Shown(); }

  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return actions_.Survey(); }
  // How plans are made apart from the choices; a test may shorten the search.
  [[nodiscard]] PlanOptions& Plan() { return actions_.Plan(); }
  // A capacity of one's own, which the panel does not offer; replaces the chosen medium.
  [[nodiscard]] std::optional<Medium>& OwnMedium() { return actions_.OwnMedium(); }
  [[nodiscard]] PlanPanel& Plans() { return *planPanel_; }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return actions_.Surveying(); }
  [[nodiscard]] bool Busy() const { return actions_.Busy(); }
  // Opens or closes the plan panel, the window growing or shrinking by it.
  void SetPanelOpen(bool open);
  [[nodiscard]] bool PanelOpen() const { return panelOpen_; }

 protected:
  // Closing during long work stops it and waits for it; nothing of it is kept.
  void closeEvent(QCloseEvent* event) override;
  // Escape cancels a survey or other work wherever the focus is.
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A folder dropped on the window is chosen as the chooser would choose it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // FormFace
  bool ChooseFolder(std::string& directory) override;
  bool ExecuteSaveDialog(TSaveDialog& dialog) override;
  void ShowErrorBox(const std::string& message) override;
  void ShowMessage(const std::string& message) override;
  void ShowInformation(const std::string& message) override;
  void RowsChanging() override;
  void RowsChanged() override;
  void SurveyBegan() override;
  void SurveyEnded() override;
  void WaitForSurvey(SurveyJob& job) override;
  void WaitForWork(WorkJob& job, const WorkBox& box) override;
  void PlanShown(const ShownPlan* plan) override;
  std::optional<std::string> AskPath(const PathQuestion& question) override;
  std::optional<int32_t> AskDiscNumber(int32_t most) override;
  void ShowDiscContents(const DiscContents& contents) override;
  std::optional<BurnChoice> AskBurn(const BurnChoice& proposed) override;
  std::optional<std::string> AskNextDisc(const DiscPrompt& prompt) override;

  void AddDiscActions();
  void ChoicesChanged();
  void ChooseCatalogues();
  void SetActionsEnabled(bool enabled);
  void ShowChoices();
  void LayOut();
  // The folder a drop carries, when it carries exactly one folder.
  [[nodiscard]] static std::optional<std::string> FolderOfDrop(const QMimeData* data);

  Ui::Form1 ui;
  QtSettingsStore settings_;
  Form1Actions actions_{*this, &settings_};
  EntryTableModel model_{actions_.Table()};
  SurveyPanel* surveyPanel_ = nullptr;  // a child: the form owns it
  PlanPanel* planPanel_ = nullptr;      // a child too; below the form while open
  QToolButton* panelToggle_ = nullptr;
  QLabel* choicesLabel_ = nullptr;
  QCheckBox* checksums_ = nullptr;  // on the plan panel
  bool panelOpen_ = false;
  QPointer<QWidget> focusBeforeSurvey_;  // the button that was clicked loses focus while it is off
  std::unique_ptr<EntryTableModel::RowsReset> rowsReset_;
};

}  // namespace discsplit
