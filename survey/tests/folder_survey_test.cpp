/*
 * Runs the folder survey over trees built on disk for each test and checks its rows, sizes,
 * problem reports, progress, stopping and folder visits. Most tests fill a TempTree and call
 * SurveyFolder, directly or through Survey, which also turns the entries into a table; Rows,
 * Problems and Describe flatten the outcome into values that can be compared. The one-thread walk
 * serves as the reference that runs on more threads must equal. Tests that need file permissions
 * to bite or few descriptors do the survey inside RunUnprivileged and bring the outcome back as
 * text. The callbacks write to locals of the test: progress ones without a lock, since they are
 * expected on the calling thread, and visitor ones under a mutex.
 */
#include "discsplit/survey/folder_survey.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <future>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/survey/folder_listing.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::RunUnprivileged;
using discsplit::testing::TempTree;
using Row = std::tuple<std::string, std::string, std::string, std::string>;

constexpr int64_t GiB = int64_t{1} << 30;

std::vector<Row> Rows(const EntryTable& table) {
  std::vector<Row> rows;
  for (int i = 0; i < table.Count(); ++i) {
    rows.emplace_back(table.Cell(i, KindColumn), table.Cell(i, NameColumn),
                      table.Cell(i, SizeColumn), table.Cell(i, DiscColumn));
  }
  return rows;
}

// A multiset makes the order in which threads came upon the problems irrelevant, yet still shows a
// problem reported twice.
std::multiset<std::pair<std::string, int>> Problems(const SurveyReport& report) {
  std::multiset<std::pair<std::string, int>> problems;
  for (const auto& problem : report.problems) problems.emplace(problem.path, problem.error);
  return problems;
}

// A survey's entries as the window's table shows them, and what could not be read.
struct Surveyed {
  EntryTable table;
  SurveyReport report;
};

// No stop token is set here, so an empty result can only be an error of the survey; throwing keeps
// it from passing for an empty folder.
Surveyed Survey(const std::string& dir, int threads, bool followLinks = false) {
  SurveyOptions options;
  options.threads = threads;
  options.followLinks = followLinks;
  std::optional<SurveyResult> result = SurveyFolder(dir, options);
  if (!result) throw std::logic_error("a survey nobody stopped gave no result");
  return {TableOf(result->entries), std::move(result->report)};
}

// A tree of `folders` nested folders and `files` files of random sizes, with links between
// folders (some leading back up) and to files: one a test could not work out by hand.
void RandomTree(const TempTree& tree, int folders, int files, unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
  // instead of library distributions, whose results may differ between implementations. A seed
  // therefore gives the same tree everywhere.
  std::mt19937 random(seed);
  std::vector<std::string> paths = {"t0", "t1", "t2"};
  for (int i = 0; i < folders; ++i) {
    // The parent is drawn from all paths made so far, so folders nest to uneven depths, and each
    // of them lies under t0, t1 or t2.
    paths.push_back(paths[random() % paths.size()] + "/d" + std::to_string(i));
  }
  for (const std::string& path : paths) tree.Folder(path);
  for (int i = 0; i < files; ++i) {
    // About one file in eight is a whole number of GiB from 0 to 4; the others stay below 10000
    // bytes, so a few blocks each.
    const int64_t size = random() % 8 == 0 ? static_cast<int64_t>(random() % 5) * GiB
                                           : static_cast<int64_t>(random() % 10000);
    tree.File(paths[random() % paths.size()] + "/f" + std::to_string(i), size);
  }
  // One link for every ten folders. Its target may be an ancestor of the folder it is in, or that
  // folder itself, which makes a loop once links are followed.
  for (int i = 0; i < folders / 10; ++i) {
    const std::string& from = paths[random() % paths.size()];
    const std::string& to = paths[random() % paths.size()];
    tree.Link(from + "/link" + std::to_string(i), tree.Path(to));
  }
  tree.File("top-file", 12345);
}

// Removes `name` in the folder `parent` with all beneath it, by descriptor: the tree's own
// clean-up goes by path, which a path longer than the system's limit defeats.
void RemoveByDescriptor(int parent, const std::string& name) {
  // O_NOFOLLOW makes the open fail on a link, so the link itself is unlinked and its target is
  // left alone. Plain files fail through O_DIRECTORY and take the same way out; for a name that
  // does not exist the unlink fails too and nothing happens.
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    ::unlinkat(parent, name.c_str(), 0);
    return;
  }
  // The stream takes over fd, so closedir closes it. The children are removed relative to fd and
  // must therefore be gone before that call.
  DIR* dir = ::fdopendir(fd);
  // The names are gathered before anything is removed, because what readdir returns for entries
  // that change while it reads is not specified.
  std::vector<std::string> names;
  while (const dirent* record = ::readdir(dir)) {
    const std::string child = record->d_name;
    if (child != "." && child != "..") names.push_back(child);
  }
  for (const std::string& child : names) RemoveByDescriptor(fd, child);
  ::closedir(dir);
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

struct TreeCase {
  const char* name;
  std::function<void(const TempTree&)> build;
};

// GoogleTest finds this by its name and uses it to show the parameter; otherwise it would print
// the bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

const TreeCase kTrees[] = {
    {"an empty folder", [](const TempTree&) {}},
    {"only empty folders", [](const TempTree& t) { t.Folder("a/b/c"); t.Folder("d"); }},
    {"files only", [](const TempTree& t) {
       t.File("a", 1);
       // 2049 bytes are one more than a block, so this file takes two blocks where the 1-byte file
       // takes one.
       t.File("b", 2049);
       t.File("empty", 0);
     }},
    {"hidden entries", [](const TempTree& t) {
       t.File(".hidden", 2049);
       t.File(".config/x", 5000);
       t.File("d/.inner", 1);
     }},
    {"links everywhere", [](const TempTree& t) {
       t.File("elsewhere/x", 3000);
       t.File("target", 4097);
       t.Link("to-file", "target");
       t.Link("to-folder", "elsewhere");
       // Leads nowhere, but the test still expects a complete report with links followed, so a
       // dangling link must not count as unreadable.
       t.Link("dangling", "missing");
       t.Link("d/one", "../elsewhere");
       t.Link("d/two", "../elsewhere");
       t.Link("d/file", "../target");
     }},
    {"loops", [](const TempTree& t) {
       t.File("d/own", 1);
       t.File("d/e/f/x", 2049);
       // With links followed, d leads to itself here, to itself again from two levels down, and up
       // to the root through "top". A walk that did not recognise a folder it had already met
       // would go round these.
       t.Link("d/self", ".");
       t.Link("d/e/f/up", "../..");
       t.Link("d/e/f/loop", "../../e");
       t.Link("d/top", "..");
       t.Link("self", ".");
       t.File("a/x", 1);
       t.File("b/y", 2049);
       t.Link("a/to-b", "../b");
       t.Link("b/to-a", "../a");
       // p and q name each other, so neither can ever be resolved to a file or folder.
       t.Link("p", "q");
       t.Link("q", "p");
     }},
    {"links that double at every level", [](const TempTree& t) {
       for (int i = 0; i < 22; ++i) {
         const std::string next = "../f" + std::to_string(i + 1);
         // Both links of a folder lead to the next one, so there are 2^22, about four million,
         // roads from f0 to f22 but only 23 folders. A walk that took each road separately would
         // hardly finish.
         t.Link("f" + std::to_string(i) + "/x", next);
         t.Link("f" + std::to_string(i) + "/y", next);
         t.File("f" + std::to_string(i) + "/own", 1);
       }
       t.File("f22/five", 5);
     }},
    {"a tangle of links between folders", [](const TempTree& t) {
       const char* names[] = {"a", "b", "c", "d", "e"};
       for (const char* from : names) {
         t.File(std::string(from) + "/x", 2049);
         for (const char* to : names) {
           // Twenty links join the five folders, each to the four others, so every folder is on
           // many loops and can be reached in many orders.
           if (from != to) t.Link(std::string(from) + "/to-" + to, std::string("../") + to);
         }
       }
     }},
    {"odd names", [](const TempTree& t) {
       t.File("with space/100%", 1);
       // The bytes in this file's name are not valid UTF-8; names have to come through as plain
       // bytes.
       t.File("it's \"quoted\"/\xff\xfe", 3000);
       t.File("line\nbreak/\\", 1);
       t.File("\xe9t\xe9", 5000);
       t.File("目录/文件", 7000);
     }},
    {"sparse files over 4 GiB", [](const TempTree& t) {
       t.File("big", 5 * GiB + 1);
       t.File("d/big", 5 * GiB + 1);
       // 2^42 bytes are 2^31 blocks, one more than a signed 32-bit count can hold, so the number
       // of blocks needs 64 bits as well as the number of bytes.
       t.File("d/e/huge", int64_t{1} << 42);
     }},
    {"a path longer than the system's limit", [](const TempTree& t) {
       std::string path = "deep";
       // 45 parts of 100 letters, each with its slash, after "deep" make 4549 bytes, more than the
       // 4096 that Linux takes in one path. So the folders are made one at a time, each relative
       // to the descriptor of its parent.
       for (int i = 0; i < 45; ++i) path += "/" + std::string(100, static_cast<char>('a' + i % 26));
       int fd = ::open(t.Root().c_str(), O_RDONLY | O_DIRECTORY);
       for (size_t start = 0; start < path.size();) {
         // After the last slash find gives npos, which min turns into the end of the path; start
         // then moves past the end and the loop stops.
         const size_t slash = std::min(path.find('/', start), path.size());
         const std::string part = path.substr(start, slash - start);
         ::mkdirat(fd, part.c_str(), 0755);
         const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
         ::close(fd);
         fd = next;
         start = slash + 1;
       }
       const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
       // 6145 bytes are three blocks and one byte, so the file takes four blocks.
       if (file < 0 || ::ftruncate(file, 3 * 2048 + 1) != 0) throw std::runtime_error("deep file");
       ::close(file);
       ::close(fd);
     }},
    {"a generated tree", [](const TempTree& t) { RandomTree(t, 300, 3000, 7); }},
};

class SameOnAnyThreads : public ::testing::TestWithParam<TreeCase> {};

// Holds three ways of measuring against each other: the walk on one thread, the walk on several,
// and GetEntrySize on each entry by itself. Expected sizes are thus not written down for the
// trees, which lets a generated one be tested too.
TEST_P(SameOnAnyThreads, TablesAndReportsMatchTheOneThreadWalk) {
  TempTree tree;
  GetParam().build(tree);
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "links followed" : "links as links");
    const Surveyed single = Survey(tree.Root(), 1, follow);
    EXPECT_TRUE(single.report.Complete());

    // Each size is also what measuring the entry's own path gives.
    for (int i = 0; i < single.table.Count(); ++i) {
      const std::string path = JoinPath(tree.Root(), single.table.Cell(i, NameColumn));
      // GetEntrySize gives blocks of 2048 bytes and the table shows KB, hence the factor of two.
      EXPECT_EQ(single.table.Cell(i, SizeColumn),
                IntToStr(2 * GetEntrySize(path, BlockSize, nullptr, follow)))
          << path;
    }
    for (const int threads : {2, 3, 8, 64}) {
      SCOPED_TRACE(threads);
      const Surveyed parallel = Survey(tree.Root(), threads, follow);
      EXPECT_EQ(Rows(parallel.table), Rows(single.table));
      // The one-thread report was found complete above, so this expects no thread count to report
      // anything unreadable.
      EXPECT_EQ(parallel.report.unreadable, single.report.unreadable);
    }
  }
  const Surveyed single = Survey(tree.Root(), 1);
  // ListFolder takes no options, and its table must equal that of a survey that leaves links as
  // links.
  EntryTable listed;
  SurveyReport report;
  ListFolder(tree.Root(), listed, report);
  EXPECT_EQ(Rows(listed), Rows(single.table));

  const int root = ::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
  // Has to come before the TempTree is destroyed, whose removal by path cannot reach the bottom of
  // the long tree. The other trees have no "deep" at the top, and there the call does nothing. The
  // checks above are EXPECTs, so a failed one does not skip this.
  RemoveByDescriptor(root, "deep");
  ::close(root);
}

INSTANTIATE_TEST_SUITE_P(Trees, SameOnAnyThreads, ::testing::ValuesIn(kTrees));

// The rows and the problems of a survey as text, problems sorted.
std::string Describe(const Surveyed& result) {
  std::string text;
  for (const Row& row : Rows(result.table)) {
    text += std::get<0>(row) + "|" + std::get<1>(row) + "|" + std::get<2>(row) + "\n";
  }
  text += "unreadable " + std::to_string(result.report.unreadable) + "\n";
  for (const auto& [path, error] : Problems(result.report)) {
    text += path + " " + std::to_string(error) + "\n";
  }
  return text;
}

TEST(SurveyFolder, UnreadablePartsAreTheSameOnAnyThreads) {
  TempTree tree;
  tree.File("open/x", 2049);
  tree.File("open/locked/secret", 100000);
  tree.File("open/locked/deeper/more", 5000);
  tree.File("open/unsearchable/a", 100);
  tree.Folder("open/unsearchable/sub");
  tree.File("plain", 1);
  tree.Folder("closed/inside");
  tree.Mode("open/locked", 0000);
  // Without the search bit the names in this folder can be listed, but nothing can be looked up or
  // opened through it. So "a" and "sub" each count as unreadable, while the folder itself is read.
  tree.Mode("open/unsearchable", 0644);
  tree.Mode("closed", 0000);

  // Permission bits do not hold back root, so under a privileged account nothing here would be
  // unreadable.
  const std::string single = RunUnprivileged([&] { return Describe(Survey(tree.Root(), 1)); });
  // The four are open/locked, closed, and the two entries in open/unsearchable. What lies below
  // the locked folders is never seen and so cannot be counted.
  EXPECT_NE(single.find("unreadable 4\n"), std::string::npos) << single;
  EXPECT_NE(single.find(tree.Path("open/locked") + " " + std::to_string(EACCES)),
            std::string::npos)
      << single;
  for (const int threads : {2, 8}) {
    EXPECT_EQ(RunUnprivileged([&] { return Describe(Survey(tree.Root(), threads)); }), single)
        << threads;
  }
}

// A comb `depth` folders deep: every folder holds a file and `Sides` folders with a file each,
// and one more folder that goes on down. That one is the folder listed last, which a walk takes
// first, so that at every level the others wait and a walk that keeps each waiting folder's
// parent open needs a descriptor a level. Blocks: (1 + Sides) a level.
constexpr int Sides = 6;

// Works down by descriptor, holding only the current level open. It throws when a file cannot be
// made, since a comb with gaps would have another size than the test works out.
void Comb(const std::string& root, int depth) {
  const auto file = [](int folder, const char* name) {
    const int made = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (made < 0 || ::write(made, "x", 1) != 1) throw std::runtime_error("comb file");
    ::close(made);
  };
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < depth; ++level) {
    for (int i = 0; i <= Sides; ++i) ::mkdirat(fd, ("s" + std::to_string(i)).c_str(), 0755);
    std::string last;
    // The stream gets a duplicate because closedir closes what it was given, and fd is still
    // needed for making the files and going down.
    DIR* dir = ::fdopendir(::dup(fd));
    while (const dirent* record = ::readdir(dir)) {
      // The last in the order the directory is read, which the file system decides and need not
      // follow the names. All the folders of the level already exist at this point, so the order
      // found is that of the full set.
      if (record->d_name[0] == 's') last = record->d_name;
    }
    ::closedir(dir);
    for (int i = 0; i <= Sides; ++i) {
      const std::string name = "s" + std::to_string(i);
      // This folder becomes the next level and gets its file "f" there, so an "x" in it as well
      // would add a block to the level.
      if (name == last) continue;
      const int side = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      file(side, "x");
      ::close(side);
    }
    file(fd, "f");
    const int next = ::openat(fd, last.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
}

TEST(SurveyFolder, ATreeDeeperThanTheDescriptorLimitIsWalkedWhole) {
  constexpr int Depth = 100;
  constexpr rlim_t Limit = 64;
  TempTree tree;
  tree.Folder("comb");
  Comb(tree.Path("comb"), Depth);
  tree.File("beside", 1);
  // The KB of the comb and what could not be read, for each number of threads.
  const std::string text = RunUnprivileged(
      [&] {
        std::string out;
        for (const int threads : {1, 2, 4}) {
          const Surveyed result = Survey(tree.Root(), threads);
          for (int i = 0; i < result.table.Count(); ++i) {
            // Only the comb's row is kept; "beside" is a second entry at the top, and the table's
            // order is not relied on.
            if (result.table.Cell(i, NameColumn) == "comb") out += result.table.Cell(i, SizeColumn);
          }
          out += " " + std::to_string(result.report.unreadable) + "\n";
        }
        return out;
      },
      Limit);
  // Each level has six side files and its own "f", one block each: 2 * 7 * 100 = 1400 KB, so each
  // thread count must give "1400 0".
  const std::string each = std::to_string(2 * (1 + Sides) * Depth) + " 0\n";
  EXPECT_EQ(text, each + each + each);
}

// A folder that does not exist is not a failure of the call: the survey still gives a result, with
// no entries and the folder itself as the single problem.
TEST(SurveyFolder, AFolderThatCannotBeOpenedIsReported) {
  TempTree tree;
  tree.File("a", 1);
  for (const int threads : {1, 4}) {
    const Surveyed result = Survey(tree.Path("missing"), threads);
    EXPECT_EQ(result.table.Count(), 0);
    ASSERT_EQ(result.report.unreadable, 1);
    EXPECT_EQ(result.report.problems.at(0).path, tree.Path("missing"));
    EXPECT_EQ(result.report.problems.at(0).error, ENOENT);
  }
}

// Many threads on hardly any work: most of them find nothing to do and must still notice that the
// walk is over. A walk that misses its end would hang here, not fail a check, and the rounds
// repeat it because that depends on timing.
TEST(SurveyFolder, TheWalkEndsWhateverTheThreadsFind) {
  struct Case {
    const char* name;
    std::function<void(const TempTree&)> build;
    int rows;
  };
  const Case cases[] = {
      {"nothing at all", [](const TempTree&) {}, 0},
      {"one empty folder", [](const TempTree& t) { t.Folder("a"); }, 1},
      {"one file", [](const TempTree& t) { t.File("a", 1); }, 1},
      {"a chain of single folders", [](const TempTree& t) { t.File("a/b/c/d/e/f/g", 1); }, 1},
      {"many empty folders",
       [](const TempTree& t) {
         for (int i = 0; i < 50; ++i) t.Folder("a/" + std::to_string(i));
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    c.build(tree);
    for (int round = 0; round < 10; ++round) {
      for (const int threads : {2, 16, 64}) {
        EXPECT_EQ(Survey(tree.Root(), threads).table.Count(), c.rows);
      }
    }
  }
}

TEST(SurveyFolder, ProgressComesOnTheCallingThreadAndAddsUp) {
  TempTree tree;
  constexpr int Folders = 40;
  int64_t files = 0;
  int64_t bytes = 0;
  for (int i = 0; i < Folders; ++i) {
    // Folder number i gets i % 7 + 1 files, from one to seven, so the entries differ in how much
    // work they hold.
    for (int j = 0; j <= i % 7; ++j) {
      // For example i = 0, j = 0 gives 3 GiB and i = 1, j = 0 gives 1000 bytes. Two of the large
      // files already take the sum past 32 bits.
      const int64_t size = (i * 7 + j) % 3 == 0 ? 3 * GiB : 1000 * i + j;
      tree.File("top" + std::to_string(i % 5) + "/d" + std::to_string(i) + "/f" + std::to_string(j),
                size);
      ++files;
      bytes += size;
    }
  }
  tree.File("loose", 4096);
  tree.Link("link", "loose");  // a file of 0 bytes
  files += 2;
  bytes += 4096;
  // The five "top" folders, "loose" and "link". Entries are counted at the top level only, whereas
  // files are counted at every depth.
  constexpr int64_t Entries = 5 + 2;

  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    std::vector<SurveyProgress> seen;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    SurveyOptions options;
    options.threads = threads;
    options.interval = std::chrono::milliseconds(0);
    options.progress = [&](const SurveyProgress& progress) {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      seen.push_back(progress);
    };
    const std::optional<SurveyResult> result = SurveyFolder(tree.Root(), options);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(elsewhere);
    // The checks below read seen.back(), which needs at least one report.
    ASSERT_FALSE(seen.empty());
    const SurveyProgress& last = seen.back();
    EXPECT_EQ(last.entriesDone, Entries);
    EXPECT_EQ(last.entriesTotal, Entries);
    EXPECT_EQ(last.files, files);
    EXPECT_EQ(last.bytes, bytes);
    EXPECT_EQ(last.entry, "");
    EXPECT_TRUE(last.finished);
    // Reports may repeat a count but never go back, and only the last one may be marked finished.
    for (size_t i = 1; i < seen.size(); ++i) {
      EXPECT_FALSE(seen[i - 1].finished);
      EXPECT_LE(seen[i - 1].files, seen[i].files);
      EXPECT_LE(seen[i - 1].bytes, seen[i].bytes);
      EXPECT_LE(seen[i - 1].entriesDone, seen[i].entriesDone);
      EXPECT_LE(seen[i].entriesDone, seen[i].entriesTotal);
    }
  }
}

TEST(SurveyFolder, ProgressNamesTheEntryBeingMeasured) {
  TempTree tree;
  RandomTree(tree, 200, 4000, 3);
  for (const int threads : {1, 4}) {
    std::set<std::string> named;
    SurveyOptions options;
    options.threads = threads;
    options.interval = std::chrono::milliseconds(0);
    options.progress = [&](const SurveyProgress& progress) {
      // The name is empty when no entry is being measured, as in the final report.
      if (!progress.entry.empty()) named.insert(progress.entry);
    };
    ASSERT_TRUE(SurveyFolder(tree.Root(), options).has_value());
    EXPECT_FALSE(named.empty()) << threads;
    for (const std::string& name : named) {
      // However deep the walk is, the name is that of the entry at the top: work in t1/d5 is
      // reported as "t1". The plain file "top-file" is not expected among the names.
      EXPECT_TRUE(name == "t0" || name == "t1" || name == "t2") << name;
    }
  }
}

TEST(SurveyFolder, AStoppedSurveyGivesNothing) {
  TempTree tree;
  RandomTree(tree, 200, 4000, 11);
  // When to stop; the final report always comes, so each of these happens.
  enum class When { BeforeStart, FirstReport, HalfTheFiles };
  struct Case {
    const char* name;
    int threads;
    When when;
  };
  const Case cases[] = {
      {"before it starts, one thread", 1, When::BeforeStart},
      {"before it starts, several threads", 4, When::BeforeStart},
      {"at the first report, one thread", 1, When::FirstReport},
      {"at the first report, several threads", 4, When::FirstReport},
      {"half way, one thread", 1, When::HalfTheFiles},
      {"half way, several threads", 8, When::HalfTheFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::stop_source stop;
    int callsAfterStop = 0;
    SurveyOptions options;
    options.threads = c.threads;
    options.stop = stop.get_token();
    options.interval = std::chrono::milliseconds(0);
    options.progress = [&](const SurveyProgress& progress) {
      // Looked at before this report asks for the stop, so the asking report is not counted and
      // only later ones are.
      if (stop.stop_requested()) ++callsAfterStop;
      // The tree holds 4000 files besides its links and "top-file", so 2000 is about half. Should
      // the count first get there in the final report, the survey must still give nothing.
      if (c.when == When::FirstReport || (c.when == When::HalfTheFiles && progress.files >= 2000)) {
        stop.request_stop();
      }
    };
    if (c.when == When::BeforeStart) stop.request_stop();
    EXPECT_FALSE(SurveyFolder(tree.Root(), options).has_value());
    EXPECT_EQ(callsAfterStop, 0);
  }
}

TEST(SurveyFolder, AStopFromAnotherThreadEndsTheWalk) {
  TempTree tree;
  RandomTree(tree, 200, 4000, 5);
  for (const int threads : {1, 4}) {
    std::stop_source stop;
    std::promise<void> reporting;
    SurveyOptions options;
    options.threads = threads;
    options.stop = stop.get_token();
    options.interval = std::chrono::milliseconds(0);
    bool first = true;
    // The first report holds the survey's thread until the stop has come from elsewhere.
    options.progress = [&](const SurveyProgress&) {
      // Only the first report passes; setting the promise a second time would throw.
      if (!std::exchange(first, false)) return;
      reporting.set_value();
      while (!stop.stop_requested()) std::this_thread::yield();
    };
    std::optional<SurveyResult> result;
    std::thread survey([&] { result = SurveyFolder(tree.Root(), options); });
    // Waiting for the first report makes sure that the survey is under way before the stop is
    // asked for, and that the callback is the one waiting for it.
    reporting.get_future().wait();
    stop.request_stop();
    // The other thread writes result, so it may be read only after the join.
    survey.join();
    EXPECT_FALSE(result.has_value()) << threads;
  }
}

TEST(SurveyFolder, AFailingProgressReportEndsTheSurveyWithItsFailure) {
  TempTree tree;
  RandomTree(tree, 100, 2000, 9);
  for (const int threads : {1, 4}) {
    SurveyOptions options;
    options.threads = threads;
    options.interval = std::chrono::milliseconds(0);
    // The exception has to come out of SurveyFolder on the caller's side unchanged, whether the
    // walk has one thread or several.
    options.progress = [](const SurveyProgress&) { throw std::runtime_error("no room to show"); };
    EXPECT_THROW((void)SurveyFolder(tree.Root(), options), std::runtime_error) << threads;
  }
}

TEST(SurveyReport, MergeAddsCountsAndKeepsTheFirstFewNamed) {
  SurveyReport first;
  // Leaves exactly two free places, so that the merge has to cut the five problems of the second
  // report short.
  for (size_t i = 0; i < SurveyReport::MaxKept - 2; ++i) first.Add("a" + std::to_string(i), 1);
  SurveyReport second;
  for (int i = 0; i < 5; ++i) second.Add("b" + std::to_string(i), 2);
  second.unreadable += 10;  // counted, not all named
  first.Merge(second);
  // All of the second report counts, its 5 named and 10 unnamed problems, although only b0 and b1
  // still find room by name.
  EXPECT_EQ(first.unreadable, static_cast<int64_t>(SurveyReport::MaxKept) - 2 + 15);
  ASSERT_EQ(first.problems.size(), SurveyReport::MaxKept);
  EXPECT_EQ(first.problems[SurveyReport::MaxKept - 3].path,
            "a" + std::to_string(SurveyReport::MaxKept - 3));
  EXPECT_EQ(first.problems[SurveyReport::MaxKept - 2].path, "b0");
  EXPECT_EQ(first.problems.back().path, "b1");

  SurveyReport empty;
  empty.Merge(SurveyReport());
  EXPECT_TRUE(empty.Complete());
  EXPECT_TRUE(empty.problems.empty());
}

// What a visitor saw of one folder: its entry and each child as "name kind size".
struct Seen {
  // The row of the top-level entry the folder belongs to, which is the same for a folder and
  // everything beneath it.
  int32_t entryIndex = -1;
  std::set<std::string> children;
  // Part of the comparison, so a folder read twice makes the maps differ even if both visits saw
  // the same children.
  int visits = 0;
  bool operator==(const Seen&) const = default;
};

// The folders read, by path; `furtherRoads` receives the folder of each road into a folder read
// at another path.
std::map<std::string, Seen> Visits(const std::string& dir, int threads, bool followLinks,
                                   int64_t* fileTime = nullptr,
                                   std::vector<FileId>* furtherRoads = nullptr) {
  // Visits may come from several threads at once; the lock guards the map and the list of further
  // roads.
  std::mutex mutex;
  std::map<std::string, Seen> seen;
  SurveyOptions options;
  options.threads = threads;
  options.followLinks = followLinks;
  options.visitFolder = [&](const FolderVisit& visit) {
    // A visit of this kind tells only that another road leads to a folder read under some other
    // path. It brings no children and must not add to the visits counted.
    if (visit.readElsewhere) {
      EXPECT_TRUE(visit.children.empty());
      const std::lock_guard lock(mutex);
      if (furtherRoads != nullptr) furtherRoads->push_back(visit.folder);
      return;
    }
    std::set<std::string> children;
    for (const DirEntry& child : visit.children) {
      children.insert(child.name + (child.isDirectory ? " d " : " f ") + std::to_string(child.size));
      if (fileTime != nullptr && child.name == "timed") *fileTime = child.mtime;
    }
    const std::lock_guard lock(mutex);
    Seen& folder = seen[std::string(visit.relativePath)];
    folder.entryIndex = visit.entryIndex;
    folder.children = std::move(children);
    ++folder.visits;
  };
  if (!SurveyFolder(dir, options)) throw std::logic_error("a survey nobody stopped gave no result");
  return seen;
}

TEST(SurveyFolder, TheVisitorSeesEveryFolderOnceWithWhatIsInside) {
  TempTree tree;
  tree.File("loose", 10);
  tree.File("photos/2019/a.jpg", 3000);
  tree.File("photos/2019/b.jpg", 0);
  tree.Folder("photos/2020");
  tree.File("photos/timed", 1);
  tree.Folder("empty");
  tree.File("music/x/y/z.mp3", 5);
  tree.Link("music/to-photos", "../photos");
  tree.Link("music/x/y/to-2019", "../../../photos/2019");
  // The first time is that of last access and the second that of last change. They differ so that
  // the check on fileTime shows which one the visitor gets.
  const timespec times[2] = {{1'000'000'000, 0}, {1'500'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("photos/timed").c_str(), times, 0), 0);

  // The row each top-level folder has, as the survey lists them.
  std::map<std::string, int32_t> rows;
  const Surveyed listed = Survey(tree.Root(), 1);
  for (int i = 0; i < listed.table.Count(); ++i) rows[listed.table.Cell(i, NameColumn)] = i;

  // Folders nested deeper carry the row of their top-level entry: photos/2019 has that of photos.
  // A subfolder's size is 0 among the children, and so is a link's.
  const std::map<std::string, Seen> asLinks = {
      {"photos", {rows["photos"], {"2019 d 0", "2020 d 0", "timed f 1"}, 1}},
      {"photos/2019", {rows["photos"], {"a.jpg f 3000", "b.jpg f 0"}, 1}},
      {"photos/2020", {rows["photos"], {}, 1}},
      {"empty", {rows["empty"], {}, 1}},
      {"music", {rows["music"], {"to-photos f 0", "x d 0"}, 1}},
      {"music/x", {rows["music"], {"y d 0"}, 1}},
      {"music/x/y", {rows["music"], {"to-2019 f 0", "z.mp3 f 5"}, 1}},
  };
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    int64_t fileTime = 0;
    EXPECT_EQ(Visits(tree.Root(), threads, false, &fileTime), asLinks);
    EXPECT_EQ(fileTime, 1'500'000'000);

    // Followed, the links are folders, and a folder two roads lead to is still read once; the
    // other road is visited as leading into it.
    std::vector<FileId> furtherRoads;
    const std::map<std::string, Seen> followed =
        Visits(tree.Root(), threads, true, nullptr, &furtherRoads);
    // Still seven folders: following the two links adds roads, not folders to read.
    ASSERT_EQ(followed.size(), asLinks.size());
    const auto idOf = [&](const char* path) { return FolderSearch(tree.Path(path)).Id(); };
    const auto byInode = [](const FileId& a, const FileId& b) { return a.inode < b.inode; };
    // photos is reached from the top and from music/to-photos, photos/2019 from photos and from
    // to-2019, so each has one further road. Comparing identities keeps this independent of which
    // road a thread took first.
    std::vector<FileId> expected = {idOf("photos"), idOf("photos/2019")};
    std::sort(expected.begin(), expected.end(), byInode);
    // The roads are recorded in whatever order the threads meet them, so both lists are sorted.
    // The inode alone is enough because the folders are all in one tree.
    std::sort(furtherRoads.begin(), furtherRoads.end(), byInode);
    EXPECT_EQ(furtherRoads, expected);
    EXPECT_EQ(followed.at("music").children, (std::set<std::string>{"to-photos d 0", "x d 0"}));
    EXPECT_EQ(followed.at("music/x/y").children,
              (std::set<std::string>{"to-2019 d 0", "z.mp3 f 5"}));
    for (const auto& [path, folder] : followed) EXPECT_EQ(folder.visits, 1) << path;
  }
}

// Files of the largest size a file system allows add up past any count: each sum stops at its
// largest value, and the entry is too big for any disc rather than negative.
TEST(SurveyFolder, SizesPastAnyCountStopAtTheLargest) {
  // Memory-backed file systems take a file of the largest size at no cost; a disk's file
  // system would need hundreds of thousands of files.
  std::string base = "/dev/shm/discsplit-sums-XXXXXX";
  if (::mkdtemp(base.data()) == nullptr) GTEST_SKIP() << "no /dev/shm here";
  const auto removeAll = [&] { std::filesystem::remove_all(base); };
  // Runs on every way out of the test, including the return inside GTEST_SKIP and a failed ASSERT.
  // It is declared after base, so base still exists when the removal uses it.
  struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
  } cleanup{removeAll};
  constexpr int64_t Largest = std::numeric_limits<int64_t>::max();
  // Returns false instead of failing the test, because the first call is the one that finds out
  // whether the file system takes such a file at all.
  const auto sparse = [&](const std::string& relative) {
    const int fd = ::open((base + "/" + relative).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, Largest) == 0;
    if (fd >= 0) ::close(fd);
    return made;
  };
  if (!sparse("top")) GTEST_SKIP() << "files of 2^63 - 1 bytes are refused in /dev/shm";
  ASSERT_TRUE(sparse("top2"));
  ASSERT_EQ(::mkdir((base + "/d").c_str(), 0755), 0);
  // 2^52 blocks each: 1025 of them pass 2^62 blocks, whose KB would pass 2^63.
  for (int i = 0; i < 1025; ++i) ASSERT_TRUE(sparse("d/f" + std::to_string(i)));

  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SurveyProgress last;
    SurveyOptions options;
    options.threads = threads;
    options.progress = [&](const SurveyProgress& progress) { last = progress; };
    const std::optional<SurveyResult> result = SurveyFolder(base, options);
    ASSERT_TRUE(result.has_value());
    std::map<std::string, std::string> sizes;
    for (const Entry& entry : result->entries) {
      sizes[entry.name] = IntToStr(entry.sizeKB);
    }
    // A single file is still exact: 2^63 - 1 bytes round up to 2^52 blocks, or 2^53 KB.
    EXPECT_EQ(sizes.at("top"), IntToStr(2 * BlocksFor(Largest, BlockSize)));
    // The sum is held at MaxBlocks, and doubling that to KB must still fit in 64 bits; the next
    // check would catch a value that had turned negative.
    EXPECT_EQ(sizes.at("d"), IntToStr(2 * MaxBlocks));
    EXPECT_GT(StrToInt64(sizes.at("d")), 1000 * int64_t{4589843});
    EXPECT_TRUE(last.finished);
    // The 1025 files in d and the two at the top. The number of files stays exact while the bytes,
    // past the limit after two files, stay at the largest value.
    EXPECT_EQ(last.files, 1027);
    EXPECT_EQ(last.bytes, Largest);
    // Measuring the folder by its own path must stop at the same limit as the survey.
    EXPECT_EQ(GetEntrySize(base + "/d", BlockSize), MaxBlocks);
  }
}

}  // namespace
}  // namespace discsplit
