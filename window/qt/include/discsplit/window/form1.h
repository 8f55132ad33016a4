#pragma once
// The program's one window drawn with Qt: the entry table, the choose-folder and compute
// buttons, the hidden script buffer and the save dialog. What the handlers do is
// Form1Actions'; this face draws it and binds the events.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "discsplit/catalog/verify.h"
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
class QHBoxLayout;

namespace discsplit {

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
  [[nodiscard]] const TMemoLines& Memo1() const { return actions_.Memo1(); }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return actions_.SaveDialog1(); }

  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return actions_.Survey(); }
  [[nodiscard]] PlanPanel& Plans() { return *planPanel_; }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return actions_.Surveying(); }

 protected:
  // Closing during a survey stops the walk and waits for it; nothing of it is kept.
  void closeEvent(QCloseEvent* event) override;
  // Escape cancels a survey wherever the focus is.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // FormFace
  bool ChooseFolder(std::string& directory) override;
  bool ExecuteSaveDialog(TSaveDialog& dialog) override;
  void ShowErrorBox(const std::string& message) override;
  void ShowMessage(const std::string& message) override;
  void RowsChanging() override;
  void RowsChanged() override;
  void SurveyBegan() override;
  void SurveyEnded() override;
  void WaitForSurvey(SurveyJob& job) override;
  void PlanComputed(const DiscPlan& plan) override;
  void resizeEvent(QResizeEvent* event) override;

  // The compute action with the panel's choices; a search for the fewest discs shows its
  // progress and can be cut short, keeping the best plan found so far.
  void ComputeWithChoices();

  // The plan's actions (disc_actions.cpp): each works from the plan the compute action made.
  void AddDiscActions();
  void AddImageActions(QHBoxLayout& row);
  void SaveCatalogClick();
  void VerifyDiscClick();
  [[nodiscard]] const DiscPlan& PlanForActions();
  [[nodiscard]] std::optional<std::string> ChoosePath(const std::string& purpose,
                                                      const QString& title, const QString& filter,
                                                      bool save, bool folder);
  [[nodiscard]] std::optional<std::string> ChooseDiscToCheck();
  [[nodiscard]] static ImageReaderOpener ImageReaders();
  void SetActionsEnabled(bool enabled);

  Ui::Form1 ui;
  Form1Actions actions_{*this};
  EntryTableModel model_{actions_.Table()};
  SurveyPanel* surveyPanel_;  // a child: the form owns it
  PlanPanel* planPanel_;      // a child too; shown below the table once the window is taller
  QCheckBox* checksums_ = nullptr;  // on the plan panel
  QPointer<QWidget> focusBeforeSurvey_;  // the button that was clicked loses focus while it is off
  std::unique_ptr<EntryTableModel::RowsReset> rowsReset_;
};

}  // namespace discsplit
