#include "discsplit/window/form1.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <chrono>
#include <stop_token>

#include "discsplit/platform/language.h"
#include "discsplit/window/survey_run.h"
#include "discsplit/window/work_progress.h"

namespace discsplit {

namespace {

// A survey shorter than this shows no panel: the listing just appears.
constexpr std::chrono::milliseconds PanelDelay{250};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), surveyPanel_(nullptr), planPanel_(nullptr) {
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

  // Made after the stored form's controls, so it is none of theirs and paints above them.
  surveyPanel_ = new SurveyPanel(this);
  planPanel_ = new PlanPanel(this);
  planPanel_->hide();
  AddDiscActions();
  connect(surveyPanel_, &SurveyPanel::cancelRequested, this, [this] { actions_.CancelSurvey(); });

  connect(ui.Button1, &QPushButton::clicked, this,
          [this] { actions_.Dispatch([this] { Button1Click(); }); });
  connect(ui.Button2, &QPushButton::clicked, this, [this] {
    if (!Surveying()) actions_.Dispatch([this] { ComputeWithChoices(); });
  });
  // A sort during a survey would reorder the rows the survey is about to replace, and a click
  // can still be queued when the header stops taking them.
  connect(columns, &QHeaderView::sectionClicked, this, [this](int column) {
    if (!Surveying()) actions_.Dispatch([this, column] { ListView1ColumnClick(column); });
  });
}

TForm1::~TForm1() { actions_.AbandonSurvey(); }

void TForm1::ComputeWithChoices() {
  PlanOptions& options = actions_.Plan();
  planPanel_->ApplyChoices(options);
  WorkProgress progress(this, QString(), QString::fromStdString(Tr("PlanPanel", "够了，用目前最好的")));
  const QString searching = QString::fromStdString(Tr("PlanPanel", "正在寻找更少的盘数……"));
  options.stop = progress.Token();
  options.progress = [&](const PackProgress& report) {
    progress.Show(searching, std::min(report.elapsed, report.budget).count(), report.budget.count());
  };
  // The handler's events run while the search does; nothing else may start meanwhile.
  struct Busy {
    TForm1& form;
    explicit Busy(TForm1& busyForm) : form(busyForm) { form.SetActionsEnabled(false); }
    ~Busy() {
      form.actions_.Plan().progress = nullptr;
      form.actions_.Plan().stop = {};
      form.SetActionsEnabled(true);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
  } busy(*this);
  Button2Click();
}

void TForm1::PlanComputed(const DiscPlan& plan) { planPanel_->ShowPlan(plan); }

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The stored form keeps its place; what the window grows by below it holds the plan panel.
  constexpr int FormHeight = 287;
  constexpr int Margin = 8;
  constexpr int LeastPanel = 60;
  const int room = height() - FormHeight - Margin;
  planPanel_->setVisible(room >= LeastPanel);
  planPanel_->setGeometry(Margin, FormHeight, width() - 2 * Margin, std::max(room, 0));
}

bool TForm1::ChooseFolder(std::string& directory) { return SelectDirectory(directory, this); }

bool TForm1::ExecuteSaveDialog(TSaveDialog& dialog) { return Execute(dialog, this); }

void TForm1::ShowErrorBox(const std::string& message) { discsplit::ShowErrorBox(this, message); }

void TForm1::ShowMessage(const std::string& message) { discsplit::ShowMessage(this, message); }

void TForm1::RowsChanging() { rowsReset_ = std::make_unique<EntryTableModel::RowsReset>(model_); }

void TForm1::RowsChanged() { rowsReset_.reset(); }

void TForm1::SurveyBegan() {
  focusBeforeSurvey_ = focusWidget();
  SetActionsEnabled(false);
  surveyPanel_->Begin(ui.ListView1->geometry(), PanelDelay);
}

void TForm1::SurveyEnded() {
  surveyPanel_->End();
  SetActionsEnabled(true);
  if (focusBeforeSurvey_ != nullptr) focusBeforeSurvey_->setFocus();
  focusBeforeSurvey_ = nullptr;
}

void TForm1::WaitForSurvey(SurveyJob& job) {
  SurveyRun run(job);
  QEventLoop waiting;
  connect(&run, &SurveyRun::progressed, surveyPanel_, &SurveyPanel::ShowProgress);
  connect(&run, &SurveyRun::finished, &waiting, &QEventLoop::quit);
  run.Start();
  // Ends when the survey does; also when the program quits.
  waiting.exec();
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
  if (Surveying()) {
    actions_.AbandonSurvey();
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

}  // namespace discsplit
