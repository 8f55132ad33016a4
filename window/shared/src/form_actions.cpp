#include "discsplit/window/form_actions.h"

#include <chrono>
#include <utility>

#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/window/form_text.h"

namespace discsplit {

std::string ChosenDir;
std::vector<TPackItem> PackItems;

namespace {

// PackItems lives only while one computation runs, whichever way it ends.
class PackItemsRelease {
 public:
  PackItemsRelease() = default;
  ~PackItemsRelease() { std::vector<TPackItem>().swap(PackItems); }
  PackItemsRelease(const PackItemsRelease&) = delete;
  PackItemsRelease& operator=(const PackItemsRelease&) = delete;
};

// Brackets a change of the rows' number or order for the face's views.
class RowsReset {
 public:
  explicit RowsReset(FormFace& face) : face_(face) { face_.RowsChanging(); }
  ~RowsReset() { face_.RowsChanged(); }
  RowsReset(const RowsReset&) = delete;
  RowsReset& operator=(const RowsReset&) = delete;

 private:
  FormFace& face_;
};

}  // namespace

Form1Actions::Form1Actions(FormFace& face)
    : face_(face), memo1_(ScriptLineEnd(NativeScriptFlavour())) {
  saveDialog1_.Filter = ScriptFilter(NativeScriptFlavour());
  saveDialog1_.DefaultExt = ScriptDefaultExt(NativeScriptFlavour());
}

Form1Actions::~Form1Actions() { AbandonSurvey(); }

void Form1Actions::ShowException(const std::exception& failure) noexcept {
  try {
    face_.ShowErrorBox(failure.what());
  } catch (...) {
    // Nothing is left to tell the user with; the window carries on.
  }
}

void Form1Actions::CancelSurvey() {
  if (survey_ != nullptr) survey_->RequestStop();
}

void Form1Actions::AbandonSurvey() {
  if (survey_ != nullptr) survey_->Abandon();
}

void Form1Actions::Button1Click() {
  if (Surveying()) return;
  std::string chosen;
  if (!face_.ChooseFolder(chosen)) return;
  // The folder and its rows change together, once the whole folder is measured; a cancelled or
  // failed survey leaves both as they were.
  std::optional<SurveyResult> result = SurveyShowingProgress(chosen);
  if (!result) return;
  ChosenDir = std::move(chosen);
  lastPlan_.reset();
  {
    RowsReset reset(face_);
    table_ = TableOf(result->entries);
  }
  if (!result->report.Complete()) face_.ShowMessage(SurveyProblemText(result->report));
}

std::optional<SurveyResult> Form1Actions::SurveyShowingProgress(const std::string& dir) {
  SurveyJob job(dir, surveySettings_);
  // Whichever way the wait ends, the window is itself again afterwards.
  struct Busy {
    Form1Actions& actions;
    Busy(Form1Actions& busyActions, SurveyJob& busyJob) : actions(busyActions) {
      actions.survey_ = &busyJob;
      actions.face_.SurveyBegan();
    }
    ~Busy() {
      actions.face_.SurveyEnded();
      actions.survey_ = nullptr;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
  } busy(*this, job);

  // Ends when the survey does; also when the program quits, which stops the survey below.
  face_.WaitForSurvey(job);
  if (!job.Done()) job.RequestStop();
  return job.TakeResult();
}

void Form1Actions::ListView1ColumnClick(int column) {
  RowsReset reset(face_);
  table_.CustomSort(CompareColumnValues, static_cast<intptr_t>(column));
}

void Form1Actions::Button2Click() {
  memo1_.Clear();
  {
    PackItemsRelease release;
    // The plan sorts the rows and writes their discs; the views read them again however it ends.
    RowsReset reset(face_);
    lastPlan_.reset();
    DiscPlan plan = ComputeDiscPlan(table_, ChosenDir, planOptions_, PackItems);
    memo1_.Assign(plan.scriptLines);
    face_.PlanComputed(plan);
    lastPlan_ = std::move(plan);
  }
  if (!face_.ExecuteSaveDialog(saveDialog1_)) return;
  memo1_.SaveToFile(saveDialog1_.FileName, NativeScriptFlavour() == ScriptFlavour::Shell);
}

}  // namespace discsplit
