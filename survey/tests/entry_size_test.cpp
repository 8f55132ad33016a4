/*
 * Checks how many fixed-size blocks a path takes and what is reported when parts of it cannot be
 * read. A table of small trees drives the main test: each is built in a temporary folder and
 * measured by path, then again from the listing of its parent, first with links taken as links and
 * then followed, and both routes must agree. Cases about missing permissions run the survey as an
 * unprivileged user, whose result comes back as text and is decoded before anything is compared.
 * Those cases set the modes after filling the tree, since an ordinary user could not fill a locked
 * folder.
 */
#include "discsplit/survey/entry_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "discsplit/platform/files.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::RunUnprivileged;
using discsplit::testing::TempTree;

constexpr int64_t GiB = int64_t{1} << 30;
constexpr int64_t TiB = int64_t{1} << 40;

TEST(BlocksFor, RoundsEveryByteUpToAWholeBlock) {
  struct Case {
    int64_t bytes;
    int32_t blockSize;
    int64_t blocks;
  };
  // Zero and negative sizes take nothing, and an exact multiple gains no extra block: 2048 gives
  // 1, 2049 gives 2. The INT64_MAX row expects 2^63 / 2^11 = 2^52, which rounding by first adding
  // blockSize - 1 would miss, because that sum overflows.
  const Case cases[] = {
      {0, 2048, 0},
      {-1, 2048, 0},
      {1, 2048, 1},
      {2047, 2048, 1},
      {2048, 2048, 1},
      {2049, 2048, 2},
      {4096, 2048, 2},
      {5 * GiB + 1, 2048, 2621441},
      {4 * TiB, 2048, 2147483648},  // one more than a 32-bit count holds
      {4 * TiB + 1, 2048, 2147483649},
      {INT64_MAX, 2048, 4503599627370496},
      {10, 1, 10},
      {10, 3, 4},
      {9, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlocksFor(c.bytes, c.blockSize), c.blocks) << c.bytes << " / " << c.blockSize;
  }
  // A zero block size has to end in an exception, not in a division by zero.
  EXPECT_THROW((void)BlocksFor(1, 0), std::invalid_argument);
}

// One tree and its expected size. While `followed` stays -1, `blocks` is expected in both link
// modes; 0 or more replaces it when links are followed.
struct SizeCase {
  const char* name;
  std::function<void(const TempTree&)> build;
  const char* measured;  // relative to the tree's root
  int64_t blocks;
  int64_t followed = -1;  // with links followed, where that differs
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class EntrySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(EntrySize, MeasuresWholeTree) {
  const SizeCase& c = GetParam();
  TempTree tree;
  c.build(tree);
  const std::string path = tree.Path(c.measured);
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "links followed" : "links as links");
    const int64_t expected = follow && c.followed >= 0 ? c.followed : c.blocks;
    SurveyReport report;
    EXPECT_EQ(GetEntrySize(path, BlockSize, &report, follow), expected);
    EXPECT_TRUE(report.Complete()) << report.problems.front().path;

    // Measured from its folder's listing, the entry takes the same room.
    const size_t slash = path.rfind('/');
    // Everything before the last slash is the folder to list, and the rest is the name to look for
    // in it.
    FolderSearch folder(path.substr(0, slash));
    DirEntry entry;
    bool listed = false;
    while (folder.Next(entry)) {
      if (entry.name != path.substr(slash + 1)) continue;
      listed = true;
      // Shares the report with the measurement by path, so a problem on either route fails the
      // final check.
      EXPECT_EQ(GetListedEntrySize(folder, entry, BlockSize, &report, follow), expected);
    }
    struct stat st {};
    // lstat finds a dangling link as an entry of its own, where stat would fail on it. Only the
    // case with the missing path expects `listed` to stay false.
    EXPECT_EQ(listed, ::lstat(path.c_str(), &st) == 0);
    EXPECT_TRUE(report.Complete());
  }
}

// Folders f0 to f<levels>, each holding two links to the next; the last holds a file of 5
// bytes. Followed, the file is reached by 2^levels roads.
void DoublingLadder(const TempTree& t, int levels) {
  // With 2 levels the file is f2/five, and the roads to it are x/x, x/y, y/x and y/y: four blocks.
  for (int i = 0; i < levels; ++i) {
    const std::string next = "../f" + std::to_string(i + 1);
    t.Link("f" + std::to_string(i) + "/x", next);
    t.Link("f" + std::to_string(i) + "/y", next);
  }
  // Five bytes fill one block, so the total equals the number of roads. 26 levels give 2^26
  // blocks; 70 levels would give 2^70, more than int64_t holds, so that case expects the cap
  // MaxBlocks.
  t.File("f" + std::to_string(levels) + "/five", 5);
}

// The counts hold for blocks of 2048 bytes. Every case must also leave the report complete, so
// dangling links, circles and missing paths are not problems to report.
const SizeCase kSizeCases[] = {
    {"two small files take three blocks",
     [](const TempTree& t) {
       // 2049 bytes need 2 blocks and 1 byte needs another. Adding the bytes first would give 2050
       // and only 2 blocks.
       t.File("d/a", 2049);
       t.File("d/b", 1);
     },
     "d", 3},
    {"hidden files count",
     [](const TempTree& t) {
       t.File("d/.hidden", 1);
       t.File("d/.config/x", 5000);
     },
     "d", 4},
    {"an empty folder takes nothing", [](const TempTree& t) { t.Folder("d"); }, "d", 0},
    {"empty files and nested empty folders take nothing",
     [](const TempTree& t) {
       t.File("d/empty", 0);
       t.File("d/e/f/g/empty", 0);
       t.Folder("d/h/i/j");
     },
     "d", 0},
    {"every file is rounded up on its own",
     [](const TempTree& t) {
       for (int i = 0; i < 5; ++i) t.File("d/s" + std::to_string(i) + "/f", 1);
     },
     "d", 5},
    {"a file over 4 GiB at the top", [](const TempTree& t) { t.File("big", 5 * GiB + 1); }, "big",
     2621441},
    {"a file over 4 GiB one folder deeper",
     [](const TempTree& t) { t.File("d/big", 5 * GiB + 1); }, "d", 2621441},
    {"a file of 4 TiB at the top", [](const TempTree& t) { t.File("huge", 4 * TiB + 1); }, "huge",
     2147483649},
    {"a file of 4 TiB deeper", [](const TempTree& t) { t.File("d/e/huge", 4 * TiB); }, "d",
     2147483648},
    {"an empty file", [](const TempTree& t) { t.File("empty", 0); }, "empty", 0},
    {"a file of 2049 bytes", [](const TempTree& t) { t.File("f", 2049); }, "f", 2},
    {"a missing path", [](const TempTree& t) { t.Folder("d"); }, "missing", 0},
    {"a link that leads nowhere", [](const TempTree& t) { t.Link("dangling", "missing"); },
     "dangling", 0},
    {"a link to a file takes no room, followed the file's",
     [](const TempTree& t) {
       // 4097 bytes are two full blocks and one byte more, hence 3 once the link is followed.
       t.File("target", 4097);
       t.Link("link", "target");
     },
     "link", 0, 3},
    {"a link to a file inside a folder",
     [](const TempTree& t) {
       t.File("target", 4097);
       t.Link("d/link", "../target");
       t.Link("d/dangling", "../missing");
     },
     "d", 0, 3},
    {"a link to a folder elsewhere is walked only when followed",
     [](const TempTree& t) {
       t.File("elsewhere/x", 3000);
       t.File("d/own", 1);
       t.Link("d/ext", "../elsewhere");
     },
     "d", 1, 3},
    {"a link to a folder at the top is walked only when followed",
     [](const TempTree& t) {
       t.File("elsewhere/x", 3000);
       t.Link("ext", "elsewhere");
     },
     "ext", 0, 2},
    {"a folder reached by two roads counts twice",
     [](const TempTree& t) {
       // 3000 bytes take 2 blocks, and each link is a road of its own, so 4 when followed. Only a
       // folder the walk is currently inside may be skipped, not one it has already finished.
       t.File("elsewhere/x", 3000);
       t.Link("d/one", "../elsewhere");
       t.Link("d/two", "../elsewhere");
     },
     "d", 0, 4},
    {"a link back to the folder itself ends",
     [](const TempTree& t) {
       t.File("d/own", 1);
       t.Link("d/self", ".");
     },
     "d", 1},
    {"a link back to an ancestor deeper down ends",
     [](const TempTree& t) {
       t.File("d/own", 1);
       t.File("d/e/f/x", 2049);
       // `up` leads to d and `loop` to d/e, and the walk is inside both when it meets the links.
       // Neither is entered again, which leaves 1 + 2 blocks in both modes.
       t.Link("d/e/f/up", "../..");
       t.Link("d/e/f/loop", "../../e");
     },
     "d", 3},
    {"a link back into the folder holding the entry is not walked",
     [](const TempTree& t) {
       t.File("sibling", 10 * 2048);
       t.File("d/own", 1);
       // This leads to the tree's root, the folder that holds d. It counts as being walked
       // although the measurement starts beneath it; entering it would add the 10 blocks of
       // `sibling`.
       t.Link("d/up", "..");
     },
     "d", 1},
    {"a link to the folder holding it measures nothing",
     [](const TempTree& t) {
       t.File("sibling", 10 * 2048);
       // Here the measured entry itself is the link to its parent, so the rule must hold at the
       // very first step too.
       t.Link("self", ".");
     },
     "self", 0},
    {"two folders linking to each other end",
     [](const TempTree& t) {
       t.File("a/x", 1);
       t.File("b/y", 2049);
       // Starting in a, the walk enters b for 2 more blocks and stops at b/to-a, because a is
       // still being walked: 3 in all.
       t.Link("a/to-b", "../b");
       t.Link("b/to-a", "../a");
     },
     "a", 1, 3},
    {"links round in circles count every road that does not lead back once",
     [](const TempTree& t) {
       // Four folders, each linking to the other three: 16 roads from one of them.
       const char* names[] = {"a", "b", "c", "d"};
       // From a there is 1 road without a step, 3 with one, 3 * 2 with two and 3 * 2 * 1 with
       // three. That makes 16, each ending at a file of one block.
       for (const char* from : names) {
         t.File(std::string(from) + "/x", 1);
         for (const char* to : names) {
           if (from != to) t.Link(std::string(from) + "/to-" + to, std::string("../") + to);
         }
       }
     },
     "a", 1, 16},
    {"links that double at every level take time by the folders, not the roads",
     [](const TempTree& t) { DoublingLadder(t, 26); }, "f0", 0, int64_t{1} << 26},
    {"roads past any count stop at the largest count",
     [](const TempTree& t) { DoublingLadder(t, 70); }, "f0", 0, MaxBlocks},
    {"a circle of links is a link to nothing",
     [](const TempTree& t) {
       t.File("d/own", 1);
       // Resolving p leads to q and back without end, so the system gives up on it. Followed or
       // not, such a link adds no blocks.
       t.Link("d/p", "q");
       t.Link("d/q", "p");
     },
     "d", 1},
    {"names no tool should trip on",
     [](const TempTree& t) {
       t.File("d/with space/100%", 1);
       // These bytes are not valid UTF-8, so names have to be handled as plain bytes all the way.
       t.File("d/it's \"quoted\"/\xff\xfe", 1);
       t.File("d/line\nbreak/\\", 1);
     },
     "d", 3},
};

INSTANTIATE_TEST_SUITE_P(Trees, EntrySize, ::testing::ValuesIn(kSizeCases));

TEST(EntrySize, APathLongerThanTheSystemsLimitStillCounts) {
  TempTree tree;
  tree.Folder("d");
  const std::string part(100, 'n');
  constexpr int Depth = 60;  // about 6000 bytes of path
  int fd = ::open(tree.Path("d").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // 60 names of 100 bytes, each with a slash, make 6060 bytes, beyond the 4096 Linux allows for
  // one path. Each folder is therefore made and opened relative to its parent's descriptor; a full
  // path would be refused.
  for (int i = 0; i < Depth; ++i) {
    ASSERT_EQ(::mkdirat(fd, part.c_str(), 0755), 0);
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  const int file = ::openat(fd, "deep", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "xyz", 3), 3);
  ::close(file);
  ::close(fd);

  SurveyReport report;
  EXPECT_EQ(GetEntrySize(tree.Path("d"), BlockSize, &report), 1);
  EXPECT_TRUE(report.Complete());

  // The tree's own clean-up goes by path; take the deep part down by descriptor first.
  std::function<void(int, int)> removeChain = [&](int parent, int level) {
    // `level` counts the folders entered so far, so at Depth `parent` is the deepest one, which
    // holds only the file.
    if (level == Depth) {
      ::unlinkat(parent, "deep", 0);
      return;
    }
    const int child = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder must be empty before AT_REMOVEDIR can take it, so the removal happens on the way
    // back up. Until then each level keeps a descriptor open, about 60 at the deepest point.
    removeChain(child, level + 1);
    ::close(child);
    ::unlinkat(parent, part.c_str(), AT_REMOVEDIR);
  };
  const int top = ::open(tree.Path("d").c_str(), O_RDONLY | O_DIRECTORY);
  removeChain(top, 0);
  ::close(top);
}

TEST(GetSingleFileSize, LooksTheFileUpOrAnswersMinusOne) {
  TempTree tree;
  tree.File("f", 2049);
  tree.File("big", 5 * GiB);
  tree.Link("dangling", "missing");
  EXPECT_EQ(GetSingleFileSize(tree.Path("f")), 2049);
  EXPECT_EQ(GetSingleFileSize(tree.Path("big")), 5 * GiB);
  // A dangling link exists and answers 0, while -1 means that the look-up failed. The path f/x
  // fails because f is a file, not a folder.
  EXPECT_EQ(GetSingleFileSize(tree.Path("dangling")), 0);
  EXPECT_EQ(GetSingleFileSize(tree.Path("missing")), -1);
  EXPECT_EQ(GetSingleFileSize(tree.Path("f/x")), -1);
}

// What a survey saw, passed back from another process as text.
struct Outcome {
  int64_t blocks = 0;
  SurveyReport report;
};

// Writes the blocks, the number of problems, then one line per problem. The path comes last so
// that blanks in it survive; a line break in a path would split its line.
std::string Encode(int64_t blocks, const SurveyReport& report) {
  std::ostringstream out;
  out << blocks << '\n' << report.unreadable << '\n';
  for (const auto& problem : report.problems) out << problem.error << ' ' << problem.path << '\n';
  return out.str();
}

Outcome Decode(const std::string& text) {
  Outcome outcome;
  std::istringstream in(text);
  in >> outcome.blocks >> outcome.report.unreadable;
  // The extraction stops before the line break that follows the count. Left in place, it would
  // give getline an empty first line, on which std::stoi throws.
  in.ignore(1);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    outcome.report.problems.push_back({line.substr(space + 1), std::stoi(line.substr(0, space))});
  }
  return outcome;
}

// Runs `survey` as a user without privileges: root reads every folder, whatever its mode.
Outcome SurveyUnprivileged(const std::function<std::string()>& survey) {
  return Decode(RunUnprivileged(survey));
}

TEST(EntrySize, WhatCannotBeReadMeasuresNothingButIsReported) {
  TempTree tree;
  tree.File("d/ok", 3000);
  tree.File("d/locked/hidden", 5000);
  tree.File("d/locked/deeper/more", 5000);
  tree.File("d/unsearchable/a", 100);
  tree.File("d/unsearchable/b", 100);
  tree.Folder("d/unsearchable/sub");
  tree.Mode("d/locked", 0000);
  tree.Mode("d/unsearchable", 0644);  // names can be read, nothing can be looked up

  const Outcome outcome = SurveyUnprivileged([&] {
    SurveyReport report;
    const int64_t blocks = GetEntrySize(tree.Path("d"), BlockSize, &report);
    return Encode(blocks, report);
  });
  EXPECT_EQ(outcome.blocks, 2);
  // The locked folder is one problem, whatever lies beneath it. The unsearchable one still lists
  // its three names, and each fails on its own: 1 + 3.
  EXPECT_EQ(outcome.report.unreadable, 4);
  std::map<std::string, int> problems;
  // Keyed by path, so the comparison does not depend on the order of the report.
  for (const auto& p : outcome.report.problems) problems[p.path] = p.error;
  const std::map<std::string, int> expected = {
      {tree.Path("d/locked"), EACCES},
      {tree.Path("d/unsearchable/a"), EACCES},
      {tree.Path("d/unsearchable/b"), EACCES},
      {tree.Path("d/unsearchable/sub"), EACCES},
  };
  EXPECT_EQ(problems, expected);

  // Whoever may read it all measures it all, and nothing is missing.
  SurveyReport full;
  if (::geteuid() == 0) {
    // 3000 bytes take 2 blocks, the two files of 5000 take 3 each and the two of 100 take 1 each;
    // the empty folder adds nothing.
    EXPECT_EQ(GetEntrySize(tree.Path("d"), BlockSize, &full), 2 + 3 + 3 + 1 + 1);
    EXPECT_TRUE(full.Complete());
  }
}

TEST(EntrySize, AnUnreadableStartIsReported) {
  TempTree tree;
  tree.File("d/x", 1);
  tree.Mode("d", 0000);
  const Outcome outcome = SurveyUnprivileged([&] {
    SurveyReport report;
    const int64_t blocks = GetEntrySize(tree.Path("d"), BlockSize, &report);
    return Encode(blocks, report);
  });
  EXPECT_EQ(outcome.blocks, 0);
  ASSERT_EQ(outcome.report.unreadable, 1);
  EXPECT_EQ(outcome.report.problems.at(0).path, tree.Path("d"));
  EXPECT_EQ(outcome.report.problems.at(0).error, EACCES);
}

TEST(SurveyReport, CountsEveryProblemAndKeepsTheFirstFew) {
  TempTree tree;
  // Ten more than a report keeps, so the full count and the length of the kept list must differ.
  constexpr int Files = static_cast<int>(SurveyReport::MaxKept) + 10;
  for (int i = 0; i < Files; ++i) tree.File("d/f" + std::to_string(i), 1);
  // The names stay readable but no look-up succeeds, so every file becomes a problem. Mode 0000
  // would give a single one, for the folder.
  tree.Mode("d", 0644);
  const Outcome outcome = SurveyUnprivileged([&] {
    SurveyReport report;
    const int64_t blocks = GetEntrySize(tree.Path("d"), BlockSize, &report);
    return Encode(blocks, report);
  });
  EXPECT_EQ(outcome.blocks, 0);
  EXPECT_EQ(outcome.report.unreadable, Files);
  EXPECT_EQ(outcome.report.problems.size(), SurveyReport::MaxKept);
  EXPECT_FALSE(outcome.report.Complete());
}

}  // namespace
}  // namespace discsplit
