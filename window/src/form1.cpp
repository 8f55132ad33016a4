#include "discsplit/window/form1.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"

namespace discsplit {

std::string ChosenDir;
std::vector<TPackItem> PackItems;

namespace {

// Paths named in the notice about unreadable entries; the rest are only counted.
constexpr size_t ProblemPathsShown = 2;

// A survey shorter than this shows no panel: the listing just appears.
constexpr std::chrono::milliseconds PanelDelay{250};

// PackItems lives only while one computation runs, whichever way it ends.
class PackItemsRelease {
 public:
  PackItemsRelease() = default;
  ~PackItemsRelease() { std::vector<TPackItem>().swap(PackItems); }
  PackItemsRelease(const PackItemsRelease&) = delete;
  PackItemsRelease& operator=(const PackItemsRelease&) = delete;
};

}  // namespace

std::string SurveyProblemText(const SurveyReport& report) {
  std::string text = SystemText("有 ") + IntToStr(report.unreadable) +
                     SystemText(" 项无法读取，按 0 KB 计入大小，所以列出的大小可能偏小：");
  const size_t shown = std::min(report.problems.size(), ProblemPathsShown);
  for (size_t i = 0; i < shown; ++i) {
    const SurveyReport::Problem& problem = report.problems[i];
    text += "\n" + problem.path;
    if (problem.error != 0) {
      text += SystemText("（") + SystemErrorMessage(problem.error) + SystemText("）");
    }
  }
  if (report.unreadable > static_cast<int64_t>(shown)) text += "\n" + SystemText("……");
  return text;
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), memo1_(ScriptLineEnd(NativeScriptFlavour())), surveyPanel_(nullptr) {
  ui.setupUi(this);
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  ui.ListView1->setModel(&model_);
  QHeaderView* columns = ui.ListView1->horizontalHeader();
  columns->setSectionsClickable(true);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setSectionResizeMode(QHeaderView::Interactive);
  for (int column = 0; column < ColumnCount; ++column) {
    columns->resizeSection(column, ListColumnWidths[column]);
  }
  // One fixed height for every row: the view then places a row by arithmetic, so a hundred
  // thousand rows scroll and re-sort without measuring any of them.
  QHeaderView* rows = ui.ListView1->verticalHeader();
  rows->setMinimumSectionSize(1);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 4);

  saveDialog1_.Filter = ScriptFilter(NativeScriptFlavour());
  saveDialog1_.DefaultExt = ScriptDefaultExt(NativeScriptFlavour());

  // Made after the stored form's controls, so it is none of theirs and paints above them.
  surveyPanel_ = new SurveyPanel(this);

  connect(ui.Button1, &QPushButton::clicked, this, [this] { Dispatch([this] { Button1Click(); }); });
  connect(ui.Button2, &QPushButton::clicked, this, [this] {
    if (!Surveying()) Dispatch([this] { Button2Click(); });
  });
  // A sort during a survey would reorder the rows the survey is about to replace, and a click
  // can still be queued when the header stops taking them.
  connect(columns, &QHeaderView::sectionClicked, this, [this](int column) {
    if (!Surveying()) Dispatch([this, column] { ListView1ColumnClick(column); });
  });
}

TForm1::~TForm1() {
  if (survey_ != nullptr) survey_->Abandon();
}

template <class Handler>
void TForm1::Dispatch(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& failure) {
    ShowException(failure);
  } catch (...) {
    ShowException(std::runtime_error("Unknown failure"));
  }
}

void TForm1::ShowException(const std::exception& failure) noexcept {
  try {
    ShowErrorBox(this, failure.what());
  } catch (...) {
    // Nothing is left to tell the user with; the window carries on.
  }
}

void TForm1::Button1Click() {
  if (Surveying()) return;
  std::string chosen;
  if (!SelectDirectory(chosen, this)) return;
  // The folder and its rows change together, once the whole folder is measured; a cancelled or
  // failed survey leaves both as they were.
  std::optional<SurveyResult> result = SurveyShowingProgress(chosen);
  if (!result) return;
  ChosenDir = std::move(chosen);
  {
    EntryTableModel::RowsReset reset(model_);
    table_ = std::move(result->table);
  }
  if (!result->report.Complete()) ShowMessage(this, SurveyProblemText(result->report));
}

std::optional<SurveyResult> TForm1::SurveyShowingProgress(const std::string& dir) {
  SurveyRun run(dir, surveySettings_);
  QEventLoop waiting;
  connect(&run, &SurveyRun::progressed, surveyPanel_, &SurveyPanel::ShowProgress);
  connect(&run, &SurveyRun::finished, &waiting, &QEventLoop::quit);
  connect(surveyPanel_, &SurveyPanel::cancelRequested, &run, &SurveyRun::RequestStop);

  // Whichever way the wait ends, the window is itself again afterwards.
  struct Busy {
    TForm1& form;
    QPointer<QWidget> focused;  // the button that was clicked loses focus while it is off
    explicit Busy(TForm1& busyForm, SurveyRun& run)
        : form(busyForm), focused(busyForm.focusWidget()) {
      form.survey_ = &run;
      form.SetActionsEnabled(false);
      form.surveyPanel_->Begin(form.ui.ListView1->geometry(), PanelDelay);
    }
    ~Busy() {
      form.surveyPanel_->End();
      form.SetActionsEnabled(true);
      form.survey_ = nullptr;
      if (focused != nullptr) focused->setFocus();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
  } busy(*this, run);

  run.Start();
  // Ends when the survey does; also when the program quits, which stops the survey below.
  waiting.exec();
  if (!run.Done()) run.RequestStop();
  return run.TakeResult();
}

void TForm1::SetActionsEnabled(bool enabled) {
  ui.Button1->setEnabled(enabled);
  ui.Button2->setEnabled(enabled);
  ui.ListView1->horizontalHeader()->setSectionsClickable(enabled);
  if (enabled) {
    unsetCursor();
  } else {
    setCursor(Qt::BusyCursor);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (survey_ != nullptr) {
    survey_->Abandon();
    surveyPanel_->End();
  }
  QWidget::closeEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (Surveying() && event->key() == Qt::Key_Escape) {
    surveyPanel_->Cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::ListView1ColumnClick(int column) {
  EntryTableModel::RowsReset reset(model_);
  table_.CustomSort(CompareColumnValues, static_cast<intptr_t>(column));
}

void TForm1::Button2Click() {
  memo1_.Clear();
  {
    PackItemsRelease release;
    // The plan sorts the rows and writes their discs; the views read them again however it ends.
    EntryTableModel::RowsReset reset(model_);
    memo1_.Assign(ComputeDiscPlan(table_, ChosenDir, PlanOptions{}, PackItems).scriptLines);
  }
  if (!saveDialog1_.Execute(this)) return;
  memo1_.SaveToFile(saveDialog1_.FileName, NativeScriptFlavour() == ScriptFlavour::Shell);
}

}  // namespace discsplit
