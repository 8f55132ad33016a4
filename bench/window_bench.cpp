// The window on big tables: listing, header sorts, scrolling and the compute action on a folder
// of 100,000 entries, and the view's refresh on a table of a million rows. Each step ends with
// a repaint of the visible rows, so the figures are what a user waits for.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <random>
#include <stdexcept>
#include <string>

#include "discsplit/platform/convert.h"
#include "discsplit/window/form1.h"

namespace {

using namespace discsplit;

// `entries` sparse files of random sizes directly in a new folder, named by random numbers so
// that the name column sorts too. Made once, removed at exit.
class FlatFolder {
 public:
  explicit FlatFolder(int entries) {
    char pattern[] = "/tmp/discsplit-window-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    std::mt19937 random(7);
    for (int i = 0; i < entries; ++i) {
      const uint64_t name = uint64_t{random()} * 1000000 + static_cast<uint64_t>(i);
      const std::string path = root_ + "/" + std::to_string(name);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("create " + path);
      if (::ftruncate(fd, static_cast<off_t>(random() % (1U << 30))) != 0) {
        throw std::runtime_error("size " + path);
      }
      ::close(fd);
    }
  }
  ~FlatFolder() {
    ::nftw(
        root_.c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
          return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  FlatFolder(const FlatFolder&) = delete;
  FlatFolder& operator=(const FlatFolder&) = delete;

  [[nodiscard]] const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

const FlatFolder& Folder100k() {
  static const FlatFolder folder(100000);
  return folder;
}

QTableView* View(TForm1& form) { return form.findChild<QTableView*>(QStringLiteral("ListView1")); }

// Lets the view carry out its delayed layout, then paints what is visible.
void Repaint(QTableView* view) {
  QApplication::processEvents();
  view->viewport()->repaint();
  view->horizontalHeader()->viewport()->repaint();
}

// A shown window that has listed `folder`; the dialogs answer themselves.
class ListedForm {
 public:
  explicit ListedForm(const std::string& folder) {
    Seams().selectDirectory = [folder](const std::string&) {
      return std::optional<std::string>(folder);
    };
    Seams().saveDialog = [](const TSaveDialog&) { return std::optional<std::string>(); };
    Seams().errorBox = [](const std::string& message) { throw std::runtime_error(message); };
    Seams().messageBox = [](const std::string&) {};
    form_.show();
    form_.Button1Click();
    QApplication::processEvents();
  }
  TForm1& Form() { return form_; }

 private:
  TForm1 form_;
};

void BM_ListFolder(benchmark::State& state) {
  const std::string& root = Folder100k().Root();
  ListedForm listed(root);
  for (auto _ : state) {
    listed.Form().Button1Click();
    Repaint(View(listed.Form()));
  }
  state.counters["rows"] = listed.Form().Table().Count();
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

// Name and size orders differ, so every click reorders the whole table.
void BM_HeaderClickSort(benchmark::State& state) {
  ListedForm listed(Folder100k().Root());
  int column = NameColumn;
  for (auto _ : state) {
    listed.Form().ListView1ColumnClick(column);
    Repaint(View(listed.Form()));
    column = column == NameColumn ? SizeColumn : NameColumn;
  }
  state.counters["rows"] = listed.Form().Table().Count();
}
BENCHMARK(BM_HeaderClickSort)->Unit(benchmark::kMillisecond);

void BM_ScrollJump(benchmark::State& state) {
  ListedForm listed(Folder100k().Root());
  QScrollBar* bar = View(listed.Form())->verticalScrollBar();
  std::mt19937 random(3);
  for (auto _ : state) {
    bar->setValue(static_cast<int>(random() % static_cast<unsigned>(bar->maximum() + 1)));
    Repaint(View(listed.Form()));
  }
}
BENCHMARK(BM_ScrollJump)->Unit(benchmark::kMicrosecond);

// Sort, assignment, script lines, then a cancelled save dialog.
void BM_Compute(benchmark::State& state) {
  ListedForm listed(Folder100k().Root());
  for (auto _ : state) {
    listed.Form().Button2Click();
    Repaint(View(listed.Form()));
  }
  state.counters["script lines"] = listed.Form().Memo1().Count();
}
BENCHMARK(BM_Compute)->Unit(benchmark::kMillisecond);

// The view's side of a change to a million rows: forgetting and re-reading them, and the disc
// column rewritten.
void BM_MillionRowsRefresh(benchmark::State& state) {
  EntryTable table;
  for (int i = 0; i < 1000000; ++i) {
    table.Append("文件", IntToStr(i), IntToStr((int64_t{i} * 7919) % 100003), "    ");
  }
  EntryTableModel model(table);
  QTableView view;
  view.setModel(&model);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.verticalHeader()->setDefaultSectionSize(17);
  view.resize(577, 270);
  view.show();
  QApplication::processEvents();
  const bool reset = state.range(0) == 0;
  for (auto _ : state) {
    if (reset) {
      EntryTableModel::RowsReset refresh(model);
    } else {
      model.DiscCellsChanged();
    }
    Repaint(&view);
  }
}
BENCHMARK(BM_MillionRowsRefresh)->Arg(0)->Arg(1)->ArgName("discCellsOnly")
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
