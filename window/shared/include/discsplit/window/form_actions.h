#pragma once
// The form's behaviour apart from any window toolkit: its three handlers, its module state, the
// one dispatch that turns a failure leaving a handler into the error box, and the survey that
// runs while the window shows its progress. A face (Qt, Win32) draws the form, binds its events
// to these handlers and answers the questions of FormFace.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/window/form_toolkit.h"
#include "discsplit/window/survey_job.h"

namespace discsplit {

// The folder chosen last, exactly as the chooser gave it; empty until a choice is confirmed.
extern std::string ChosenDir;
// One record a row while a computation runs; empty between computations.
extern std::vector<TPackItem> PackItems;

// What the handlers ask of the window that shows them.
class FormFace {
 public:
  // The folder chooser (Button1): sets `directory` and answers true on confirmation.
  [[nodiscard]] virtual bool ChooseFolder(std::string& directory) = 0;
  // Shows the save dialog; answers whether a name was confirmed (then in dialog.FileName).
  [[nodiscard]] virtual bool ExecuteSaveDialog(TSaveDialog& dialog) = 0;
  virtual void ShowErrorBox(const std::string& message) = 0;
  // A notice that is not a failure.
  virtual void ShowMessage(const std::string& message) = 0;

  // The table's rows are about to change (in number, order or cells), and have changed, also
  // when the change failed part-way.
  virtual void RowsChanging() = 0;
  virtual void RowsChanged() = 0;

  // A survey begins: the other actions wait, the progress panel is on its way. SurveyEnded
  // undoes it whichever way the survey ended.
  virtual void SurveyBegan() = 0;
  virtual void SurveyEnded() = 0;
  // Starts `job` and runs the window's events, showing its reports, until the survey has ended
  // or the program is quitting.
  virtual void WaitForSurvey(SurveyJob& job) = 0;
  // A plan was computed (before the save dialog); a face without a summary ignores it.
  virtual void PlanComputed(const DiscPlan& plan) { (void)plan; }

 protected:
  ~FormFace() = default;
};

class Form1Actions {
 public:
  explicit Form1Actions(FormFace& face);
  // A survey still under way is abandoned.
  ~Form1Actions();
  Form1Actions(const Form1Actions&) = delete;
  Form1Actions& operator=(const Form1Actions&) = delete;

  // The choose-folder action.
  void Button1Click();
  // The compute action: assign discs, build the script, offer to save it.
  void Button2Click();
  // Sorts the table by the numbers in `column`.
  void ListView1ColumnClick(int column);

  // Runs an event's handler; a failure that leaves it is shown in the error box and the window
  // carries on. Every bound event goes through here.
  template <class Handler>
  void Dispatch(Handler&& handler) noexcept {
    try {
      handler();
    } catch (const std::exception& failure) {
      ShowException(failure);
    } catch (...) {
      ShowException(std::runtime_error("Unknown failure"));
    }
  }

  [[nodiscard]] const EntryTable& Table() const { return table_; }
  [[nodiscard]] const TMemoLines& Memo1() const { return memo1_; }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return saveDialog1_; }
  // How the compute action plans: the classic plan unless the user chose otherwise.
  [[nodiscard]] PlanOptions& Plan() { return planOptions_; }
  // The plan the compute action made for the folder listed now, if it made one.
  [[nodiscard]] const std::optional<DiscPlan>& LastPlan() const { return lastPlan_; }
  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return surveySettings_; }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return survey_ != nullptr; }
  // Asks the survey under way to stop (its cancel button, the Escape key); the action then ends
  // with nothing changed.
  void CancelSurvey();
  // The window is closing: stops the survey under way and waits for it; nothing of it is kept.
  void AbandonSurvey();

 private:
  // Surveys `dir` off the window's thread while the window shows the progress; the other
  // actions wait. Nothing when the user cancelled or the window closed. A failure of the survey
  // is thrown here.
  [[nodiscard]] std::optional<SurveyResult> SurveyShowingProgress(const std::string& dir);
  void ShowException(const std::exception& failure) noexcept;

  FormFace& face_;
  EntryTable table_;  // the rows ListView1 shows
  TMemoLines memo1_;
  TOpenDialog openDialog1_;
  TSaveDialog saveDialog1_;
  SurveySettings surveySettings_;
  PlanOptions planOptions_;
  std::optional<DiscPlan> lastPlan_;
  SurveyJob* survey_ = nullptr;  // the survey under way, owned by the action that waits for it
};

}  // namespace discsplit
