#pragma once
// The program's one window: the entry table, the choose-folder and compute buttons, the hidden
// script buffer and the save dialog.

#include <QWidget>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/window/entry_table_model.h"
#include "discsplit/window/survey_panel.h"
#include "discsplit/window/survey_run.h"
#include "discsplit/window/toolkit.h"
#include "ui_form1.h"

namespace discsplit {

// The folder chosen last, exactly as the chooser gave it; empty until a choice is confirmed.
extern std::string ChosenDir;
// One record a row while a computation runs; empty between computations.
extern std::vector<TPackItem> PackItems;

// Column widths of the entry table, in column order.
inline constexpr int ListColumnWidths[ColumnCount] = {60, 310, 140, 40};

// The notice after a listing that could not read everything: how much, what that means for the
// sizes, and the first paths. In the system's encoding.
[[nodiscard]] std::string SurveyProblemText(const SurveyReport& report);

class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The choose-folder action.
  void Button1Click();
  // The compute action: assign discs, build the script, offer to save it.
  void Button2Click();
  // Sorts the table by the numbers in `column`.
  void ListView1ColumnClick(int column);

  [[nodiscard]] const EntryTable& Table() const { return table_; }
  [[nodiscard]] const TMemoLines& Memo1() const { return memo1_; }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return saveDialog1_; }

  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return surveySettings_; }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return survey_ != nullptr; }

 protected:
  // Closing during a survey stops the walk and waits for it; nothing of it is kept.
  void closeEvent(QCloseEvent* event) override;
  // Escape cancels a survey wherever the focus is.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Surveys `dir` off the window's thread while the window goes on painting and shows the
  // progress; the other actions wait. Nothing when the user cancelled or the window closed.
  // A failure of the survey is thrown here.
  [[nodiscard]] std::optional<SurveyResult> SurveyShowingProgress(const std::string& dir);
  void SetActionsEnabled(bool enabled);

  // Runs an event's handler; a failure that leaves it is shown in the error box and the window
  // carries on. Every bound event goes through here.
  template <class Handler>
  void Dispatch(Handler&& handler) noexcept;
  void ShowException(const std::exception& failure) noexcept;

  Ui::Form1 ui;
  EntryTable table_;  // the rows ListView1 shows
  EntryTableModel model_{table_};
  TMemoLines memo1_;
  TOpenDialog openDialog1_;
  TSaveDialog saveDialog1_;
  SurveySettings surveySettings_;
  SurveyPanel* surveyPanel_;  // a child: the form owns it
  SurveyRun* survey_ = nullptr;  // the survey under way, owned by the action that waits for it
};

}  // namespace discsplit
