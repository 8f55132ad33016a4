// Listing a generated tree, and sorting a table of a million rows by size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/survey/folder_survey.h"

namespace {

using namespace discsplit;

// A tree of `files` sparse files in `folders` nested folders under 8 top-level folders, made
// once and removed at exit.
class GeneratedTree {
 public:
  GeneratedTree(int files, int folders) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/discsplit-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    std::mt19937 random(1);
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back(root_ + "/top" + std::to_string(i));
    for (int i = 0; i < folders; ++i) {
      // The parent is drawn from the paths collected so far, earlier nested folders included: d0
      // has 8 candidates, d1 has 9. A parent therefore stands before its children in the list.
      paths.push_back(paths[random() % paths.size()] + "/d" + std::to_string(i));
    }
    // Creating in list order relies on that, since mkdir makes one level only and fails when the
    // parent does not exist.
    for (const std::string& path : paths) ::mkdir(path.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
      const std::string path = paths[random() % paths.size()] + "/f" + std::to_string(i);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("create " + path);
      // Setting the length writes no data, so even large files cost little to create. Lengths run
      // from 0 to 2^24 - 1 bytes, just under 16 MiB.
      if (::ftruncate(fd, static_cast<off_t>(random() % (1U << 24))) != 0) {
        throw std::runtime_error("size " + path);
      }
      ::close(fd);
    }
  }
  ~GeneratedTree() {
    ::nftw(
        root_.c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
          // FTW_DEPTH reports a folder after its contents, as FTW_DP, so it is empty when rmdir
          // reaches it. FTW_PHYS keeps the walk from following links out of the tree. A nonzero
          // result ends the walk.
          return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  // A copy would share the path, and the first of the two destroyed would delete the tree under
  // the other.
  GeneratedTree(const GeneratedTree&) = delete;
  GeneratedTree& operator=(const GeneratedTree&) = delete;

  [[nodiscard]] const std::string& Root() const { return root_; }

 private:
  std::string root_;
};

void BM_ListFolder(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  // The library may call this function several times while it settles the iteration count, and
  // static keeps the tree across those calls. It also keeps the size of the first call, so a
  // second Arg would still list the first tree. 40,000 files give 1,000 nested folders.
  static GeneratedTree tree(files, files / 40);
  EntryTable table;
  for (auto _ : state) {
    SurveyReport report;
    ListFolder(tree.Root(), table, report);
    benchmark::DoNotOptimize(table.Count());
  }
  state.SetItemsProcessed(state.iterations() * files);
}
// Real time: the walk runs on other threads than the one timed for processor time.
BENCHMARK(BM_ListFolder)->Arg(40000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same listing on 1, 2, 4 and 8 threads: what more walkers buy with a warm cache.
void BM_SurveyThreads(benchmark::State& state) {
  // The file count is a constant here because the benchmark's argument is the number of threads.
  // Seed and counts equal those of BM_ListFolder, so both trees have the same shape.
  constexpr int Files = 40000;
  static GeneratedTree tree(Files, Files / 40);
  SurveyOptions options;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const std::optional<SurveyResult> result = SurveyFolder(tree.Root(), options);
    benchmark::DoNotOptimize(result->entries.size());
  }
  state.SetItemsProcessed(state.iterations() * Files);
}
BENCHMARK(BM_SurveyThreads)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

EntryTable RandomTable(int rows) {
  std::mt19937_64 random(static_cast<uint64_t>(rows));
  EntryTable table;
  for (int i = 0; i < rows; ++i) {
    // Sizes are even numbers from 0 to 17,999,998, stored as text of varying length. A million
    // draws from nine million values also give some equal sizes, so the sort meets ties.
    table.Append(FileKindText(), "entry number " + std::to_string(i) + " with a longish name.iso",
                 IntToStr(static_cast<int64_t>(random() % 9000000) * 2), NoDiscYet);
  }
  return table;
}

void BM_SortBySize(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const EntryTable original = RandomTable(rows);
  for (auto _ : state) {
    state.PauseTiming();
    // CustomSort reorders the table in place, so each iteration sorts a new copy. Without it, all
    // but the first would time an already sorted table, which is what BM_SortSorted measures.
    EntryTable table = original;
    state.ResumeTiming();
    table.CustomSort(CompareColumnValues, SizeColumn);
    benchmark::DoNotOptimize(table.Count());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SortBySize)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SortSorted(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  EntryTable table = RandomTable(rows);
  // This uses the same comparison and column as the timed call, so the first timed sort meets the
  // same order as the later ones and no copy is needed.
  table.CustomSort(CompareColumnValues, SizeColumn);
  for (auto _ : state) {
    table.CustomSort(CompareColumnValues, SizeColumn);
    benchmark::DoNotOptimize(table.Count());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SortSorted)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
