#include "discsplit/window/form1.h"

#include <QHeaderView>
#include <QPushButton>
#include <algorithm>

#include "discsplit/planning/move_script.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/survey/folder_listing.h"

namespace discsplit {

std::string ChosenDir;
std::vector<TPackItem> PackItems;

namespace {

// Paths named in the notice about unreadable entries; the rest are only counted.
constexpr size_t ProblemPathsShown = 2;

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
    : QWidget(parent), memo1_(ScriptLineEnd(NativeScriptFlavour())) {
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

  connect(ui.Button1, &QPushButton::clicked, this, [this] { Dispatch([this] { Button1Click(); }); });
  connect(ui.Button2, &QPushButton::clicked, this, [this] { Dispatch([this] { Button2Click(); }); });
  connect(columns, &QHeaderView::sectionClicked, this,
          [this](int column) { Dispatch([this, column] { ListView1ColumnClick(column); }); });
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
  std::string chosen;
  if (!SelectDirectory(chosen, this)) return;
  ChosenDir = std::move(chosen);
  SurveyReport report;
  {
    EntryTableModel::RowsReset reset(model_);
    ListFolder(ChosenDir, table_, report);
  }
  if (!report.Complete()) ShowMessage(this, SurveyProblemText(report));
}

void TForm1::ListView1ColumnClick(int column) {
  EntryTableModel::RowsReset reset(model_);
  table_.CustomSort(CompareColumnValues, static_cast<intptr_t>(column));
}

void TForm1::Button2Click() {
  memo1_.Clear();
  ListView1ColumnClick(SizeColumn);
  {
    PackItemsRelease release;
    int32_t discCount = 0;
    try {
      discCount = AssignTable(table_, PackItems);
    } catch (...) {
      model_.DiscCellsChanged();
      throw;
    }
    model_.DiscCellsChanged();
    // An earlier split left disc folders here; moving into them could lose data.
    CheckDiscFolders(table_, discCount);
    memo1_.Assign(BuildScriptLines(NativeScriptFlavour(), ChosenDir, discCount, table_));
  }
  if (!saveDialog1_.Execute(this)) return;
  memo1_.SaveToFile(saveDialog1_.FileName, NativeScriptFlavour() == ScriptFlavour::Shell);
}

}  // namespace discsplit
