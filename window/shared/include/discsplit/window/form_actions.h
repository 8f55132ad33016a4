#pragma once
// The form's behaviour apart from any window toolkit: its three handlers, its state, the
// one dispatch that turns a failure leaving a handler into the error box, the plan on show and
// the actions that act on it, and the long work that runs while the window shows its progress.
// A face (Qt, Win32) draws the form, binds its events to these handlers and answers the
// questions of FormFace.

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/window/background_job.h"
#include "discsplit/window/form_toolkit.h"
#include "discsplit/window/plan_choices.h"
#include "discsplit/window/plan_view.h"
#include "discsplit/window/survey_job.h"

namespace discsplit {

// Long work other than the survey: its reports are what its box shows.
using WorkJob = BackgroundJob<WorkStatus>;

// The actions that work from the plan on show, as the panel offers them.
enum class PlanAction { SaveCatalog, MakeImages, WritePathLists, VerifyDisc, BurnDiscs };
struct PlanActionButton {
  PlanAction action;
  std::string_view name;  // one word, to find the button by: "SaveCatalog"
  std::string caption;    // UTF-8, in the chosen language
};
// The buttons in their order; images and path lists only where the build makes them, burning
// only where it burns.
[[nodiscard]] std::vector<PlanActionButton> PlanActionButtons();

// The folder a drop on the window chooses: the one thing dropped, when it is a folder; nothing
// for a file or for several things.
[[nodiscard]] std::optional<std::string> DroppedFolder(const std::vector<std::string>& dropped);

// What the handlers ask of the window that shows them.
class FormFace {
 public:
  // The folder chooser (Button1): sets `directory` and answers true on confirmation.
  [[nodiscard]] virtual bool ChooseFolder(std::string& directory) = 0;
  // Shows the save dialog; answers whether a name was confirmed (then in dialog.FileName).
  [[nodiscard]] virtual bool ExecuteSaveDialog(TSaveDialog& dialog) = 0;
  virtual void ShowErrorBox(const std::string& message) = 0;
  // A notice that is not a failure but asks for attention (a listing that missed parts).
  virtual void ShowMessage(const std::string& message) = 0;
  // What went well (a catalogue saved, images made, a disc that matches).
  virtual void ShowInformation(const std::string& message) { ShowMessage(message); }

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

  // Starts `job` and runs the window's events until it has ended or the program is quitting:
  // the other actions wait meanwhile, and a box titled as `box` says how far the work has come
  // once it takes longer than a moment; its button asks the job to stop. The box is gone when
  // this returns. A face without a box waits for the job without running events.
  virtual void WaitForWork(WorkJob& job, const WorkBox& box);

  // The plan on show changed: a new one, one saved, or none (`plan` null).
  virtual void PlanShown(const ShownPlan* plan) { (void)plan; }
  // The plan's actions ask for a file or a folder (`question` says which, and where to start);
  // nothing for cancel. A face without the plan's actions has none to give.
  [[nodiscard]] virtual std::optional<std::string> AskPath(const PathQuestion& question);
  // Which disc a disc (image or folder) to check is, when its name does not say; nothing for
  // cancel.
  [[nodiscard]] virtual std::optional<int32_t> AskDiscNumber(int32_t most);
  // Shows what disc `contents.disc` holds (0: what fits on no disc).
  virtual void ShowDiscContents(const DiscContents& contents) { (void)contents; }
  // The burn dialog, proposing `proposed`; nothing for cancel. A face without it burns nothing.
  [[nodiscard]] virtual std::optional<BurnChoice> AskBurn(const BurnChoice& proposed);
  // Asks for the next disc (the user may change the drive); the drive, or nothing to stop.
  [[nodiscard]] virtual std::optional<std::string> AskNextDisc(const DiscPrompt& prompt);

 protected:
  ~FormFace() = default;
};

class Form1Actions {
 public:
  // `settings` (may be null: nothing is remembered) must outlive the actions.
  explicit Form1Actions(FormFace& face, SettingsStore* settings = nullptr);
  // Work still under way is abandoned.
  ~Form1Actions();
  Form1Actions(const Form1Actions&) = delete;
  Form1Actions& operator=(const Form1Actions&) = delete;

  // The choose-folder action.
  void Button1Click();
  // The same for a folder given otherwise (dropped on the window): the survey and the table as
  // if the chooser had given it.
  void ChooseGivenFolder(const std::string& folder);
  // The compute action: assign discs, build the script, offer to save it. With no folder
  // chosen there is nothing to plan, and no script can name a folder: it says so.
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

  // The folder chosen last, exactly as the chooser gave it; empty until a choice is confirmed.
  [[nodiscard]] const std::string& ChosenDir() const { return chosenDir_; }
  // One record a row while the classic computation runs; empty between computations.
  [[nodiscard]] const std::vector<TPackItem>& PackItems() const { return packItems_; }
  // The rows ListView1 shows: the survey's entries, or the plan's, as text cells.
  [[nodiscard]] const EntryTable& Table() const { return table_; }
  // The disc the plan on show gives the entry of row `row` (whatever order the rows are in);
  // nothing without a plan.
  [[nodiscard]] std::optional<int32_t> PlannedDiscOfRow(int row) const;
  [[nodiscard]] const TMemoLines& Memo1() const { return memo1_; }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return saveDialog1_; }
  // How plans are made apart from the choices (the search's budget, the size read).
  [[nodiscard]] PlanOptions& Plan() { return planOptions_; }
  // A capacity of one's own (the command line's --capacity), which the panel does not offer:
  // replaces the chosen medium while set.
  [[nodiscard]] std::optional<Medium>& OwnMedium() { return ownMedium_; }
  // The plan on show: made for the folder chosen now with the choices made now, or nothing.
  [[nodiscard]] const std::optional<ShownPlan>& Shown() const { return shown_; }
  [[nodiscard]] const PlanChoices& Choices() const { return choices_; }
  // New choices, remembered; a plan on show is made again for them at once.
  void SetChoices(const PlanChoices& choices);

  // Asks for the catalogues of the discs the archive has (files or a folder of them) and plans
  // only what they do not hold; a cancel changes nothing.
  void ChooseCataloguesClick();

  // The plan's actions; each acts on the plan on show and throws when there is none.
  void SaveCatalogClick(bool checksums);
  void MakeImagesClick();
  void PathListsClick();
  void VerifyDiscClick();
  // Burns the plan's discs one after another, each asked for, checked, written and read back.
  void BurnDiscsClick();
  // Runs `action` (the catalogue with checksums when `checksums`).
  void RunPlanAction(PlanAction action, bool checksums);
  // Shows disc `disc` of the plan on show (0: what fits on no disc).
  void ShowDiscContents(int32_t disc);
  // Shows the disc that row `row` of the table is on, when a plan is on show and the row has
  // a disc; nothing otherwise.
  void ShowRowContents(int row);
  // Whether this build makes images (libisofs).
  [[nodiscard]] static bool MakesImages();

  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return surveySettings_; }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return survey_ != nullptr; }
  // True while any long work runs (the survey included).
  [[nodiscard]] bool Busy() const { return survey_ != nullptr || work_ != nullptr; }
  // Asks the survey under way to stop (its cancel button, the Escape key); the action then ends
  // with nothing changed.
  void CancelSurvey();
  // Asks the work under way to stop (its box's button).
  void CancelWork();
  // The window is closing: stops the survey or other work under way and waits for it; nothing
  // of it is kept.
  void AbandonSurvey();

 private:
  // Surveys `dir` off the window's thread while the window shows the progress; the other
  // actions wait. Nothing when the user cancelled or the window closed. A failure of the survey
  // is thrown here.
  [[nodiscard]] std::optional<SurveyResult> SurveyShowingProgress(const std::string& dir);
  void ListFolder(std::string chosen);
  // Runs `job` while the window shows `box`; false when the window closed meanwhile.
  template <class Job>
  [[nodiscard]] bool RunWork(Job& job, const WorkBox& box);
  // A plan of the table for `choices`, shown; nothing when the work was cancelled or the window
  // closed. The classic plan runs here; the others run off the window's thread on a copy of the
  // table, which replaces the table when they are done.
  [[nodiscard]] bool MakePlan(const PlanChoices& choices);
  // The plan of what the catalogues `choices.after` do not hold, numbered on after them: the
  // folder surveyed again for its files, set against those discs and planned off the window's
  // thread; the table then shows what is planned.
  [[nodiscard]] bool MakeArchivePlan(const PlanChoices& choices, PlanOptions options);
  // With the disc index chosen, the plan on show made again, once, keeping the index's room on
  // every disc and shown in its place: the discs that images, path lists and burns make. False
  // when the work was cancelled or the window closed. `walked` gets the folder's tree when the
  // folder was walked for it.
  [[nodiscard]] bool KeepDiscIndexRoom(std::shared_ptr<const FolderTree>* walked = nullptr);
  void ClearShownPlan();
  void BlankDiscCells();
  [[nodiscard]] const ShownPlan& PlanForActions() const;
  // The catalogue of the plan on show, made once for it.
  [[nodiscard]] const Catalog* PlanCatalog();
  [[nodiscard]] std::optional<std::string> Ask(PathQuestion question);
  void Remember(FolderUse use, const std::string& folder);
  [[nodiscard]] std::optional<std::string> Remembered(FolderUse use) const;
  void ShowException(const std::exception& failure) noexcept;

  FormFace& face_;
  SettingsStore* settings_;
  std::string chosenDir_;
  std::vector<TPackItem> packItems_;
  EntryTable table_;  // the rows ListView1 shows
  std::vector<Entry> surveyed_;  // the entries as the survey gave them, for plans after a split
  bool tableSplit_ = false;  // the table holds the parts of a split plan
  TMemoLines memo1_;
  TOpenDialog openDialog1_;
  TSaveDialog saveDialog1_;
  SurveySettings surveySettings_;
  PlanOptions planOptions_;
  std::optional<Medium> ownMedium_;
  PlanChoices choices_;
  std::optional<ShownPlan> shown_;
  std::optional<Catalog> shownCatalog_;  // of the plan on show, once a disc's contents were asked
  SurveyJob* survey_ = nullptr;  // the survey under way, owned by the action that waits for it
  JobControl* work_ = nullptr;   // the other work under way, owned likewise
};

}  // namespace discsplit
