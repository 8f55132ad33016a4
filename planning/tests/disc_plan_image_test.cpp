// Plans for real media made end to end: the folder surveyed, the plan computed, the saved script
// run on the folder, and every disc folder it made imaged by xorriso with the options the
// script's head names. No disc may be over its medium, and the accounting never below xorriso.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/survey/folder_survey.h"
#include "image_tree.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

constexpr uint64_t MiB = 1 << 20;

struct Planned {
  DiscPlan plan;
  EntryTable table;
};

// Surveys `root`, plans it, saves the script and runs it there.
Planned PlanAndRun(const TempTree& tree, PlanOptions options) {
  options.flavour = ScriptFlavour::Shell;
  Planned planned;
  SurveyReport report;
  ListFolder(tree.Root(), planned.table, report);
  planned.plan = ComputeDiscPlan(planned.table, tree.Root(), options);
  const std::string script = tree.Root() + ".sh";
  {
    std::ofstream file(script, std::ios::binary);
    file << ScriptText(ScriptFlavour::Shell, planned.plan.scriptLines);
  }
  const int status = std::system(("/bin/sh '" + script + "' >/dev/null 2>&1").c_str());
  fs::remove(script);
  EXPECT_EQ(status, 0) << "the script failed";
  return planned;
}

// Every disc folder imaged by xorriso: within the medium, and the plan's count no lower.
void ExpectEveryDiscFits(const TempTree& tree, const DiscPlan& plan) {
  ASSERT_TRUE(plan.inSectors);
  for (int32_t d = 1; d <= plan.discCount; ++d) {
    const DiscUse& disc = plan.discs[static_cast<size_t>(d - 1)];
    const std::string folder = tree.Path(DiscFolderName(d));
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    const std::optional<SectorCount> real =
        testing::XorrisoSectors(folder, ImageOptions(disc.level));
    ASSERT_TRUE(real.has_value()) << folder;
    EXPECT_LE(*real, plan.medium.Sectors()) << "disc " << d << " of " << plan.medium.name;
    EXPECT_LE(*real, disc.used) << "disc " << d << ": the accounting is below the image";
  }
}

// Paths of every file below `dir`, relative to it.
std::set<std::string> FilesBelow(const std::string& dir) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), dir).string());
  }
  return files;
}

class DiscPlanImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  }
  TempTree tree_;
};

// Small media keep the trees small; the names and counts are the ones that make the records
// and path tables grow.
struct SmallCase {
  const char* label;
  const char* capacity;
  PackStrategy strategy;
  std::function<void(const TempTree&)> make;
};

void ManySmallFiles(const TempTree& tree) {
  for (int folder = 0; folder < 12; ++folder) {
    const std::string name = "album " + std::to_string(folder);
    tree.Folder(name);
    for (int file = 0; file < 25; ++file) {
      tree.Write(name + "/track " + std::to_string(file) + ".flac",
                std::string(static_cast<size_t>(1000 + 373 * ((file * 7 + folder) % 11)), 'x'));
    }
  }
}

void LongDeepAndNonAsciiNames(const TempTree& tree) {
  for (int top = 0; top < 9; ++top) {
    std::string path = "照片 " + std::to_string(top) + " " + std::string(70, 'n');
    for (int depth = 0; depth < 6; ++depth) {
      path += "/Ünterordner " + std::to_string(depth);
      tree.Folder(path);
      tree.Write(path + "/Ä file with a rather long name " + std::to_string(depth) + ".txt",
                std::string(static_cast<size_t>(3000 * (depth + 1)), 'y'));
    }
  }
  for (int file = 0; file < 40; ++file) {
    tree.Write("loose " + std::to_string(file) + " ' quote %.bin",
              std::string(static_cast<size_t>(2047 + 100 * file), 'z'));
  }
}

TEST_F(DiscPlanImage, SmallMediaEveryStrategy) {
  const SmallCase cases[] = {
      {"small files, largest-first", "700K", PackStrategy::LargestFirst, ManySmallFiles},
      {"small files, fewest", "700K", PackStrategy::Fewest, ManySmallFiles},
      {"small files, in-order", "700K", PackStrategy::InOrder, ManySmallFiles},
      {"long deep names, largest-first", "600K", PackStrategy::LargestFirst,
       LongDeepAndNonAsciiNames},
      {"long deep names, fewest", "600K", PackStrategy::Fewest, LongDeepAndNonAsciiNames},
  };
  for (const SmallCase& c : cases) {
    SCOPED_TRACE(c.label);
    const TempTree tree;
    c.make(tree);
    const std::set<std::string> before = FilesBelow(tree.Root());
    PlanOptions options;
    options.medium = CustomMedium(c.capacity);
    options.strategy = c.strategy;
    options.budget = std::chrono::milliseconds(200);
    const Planned planned = PlanAndRun(tree, options);
    EXPECT_GT(planned.plan.discCount, 1);
    EXPECT_TRUE(planned.plan.tooBig.empty());
    ExpectEveryDiscFits(tree, planned.plan);
    // Every file is on some disc, under its own path.
    std::set<std::string> after;
    for (const std::string& file : FilesBelow(tree.Root())) after.insert(file.substr(5));
    EXPECT_EQ(after, before);
  }
}

TEST_F(DiscPlanImage, PresetsWithSparseFiles) {
  struct PresetCase {
    const char* medium;
    std::vector<uint64_t> filesMiB;
  };
  const PresetCase cases[] = {
      {"cd74", {300, 300, 300, 200, 150, 100}},
      {"cd80", {350, 350, 2, 1}},
      {"dvd+r", {2000, 2000, 2000, 480, 400}},
      {"dvd-r", {4483, 4480}},  // each within a few MiB of the disc's own room
      {"dvd+r-dl", {4200, 3900, 4096 + 10}},  // a file over 4 GiB: that disc at level three
      {"dvd-r-dl", {4070, 4000, 100}},
      {"bd25", {12000, 11000, 11000}},
      {"bd50", {23800, 23000, 900}},
      {"bd100", {47600, 46000, 1500}},
      {"bd128", {61000, 60000, 1000}},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.medium);
    const TempTree tree;
    for (size_t i = 0; i < c.filesMiB.size(); ++i) {
      tree.Folder("set " + std::to_string(i));
      tree.SparseFile("set " + std::to_string(i) + "/data.bin", c.filesMiB[i] * MiB);
    }
    PlanOptions options;
    options.medium = MediumByName(c.medium);
    const Planned planned = PlanAndRun(tree, options);
    EXPECT_TRUE(planned.plan.tooBig.empty());
    ExpectEveryDiscFits(tree, planned.plan);
  }
}

TEST_F(DiscPlanImage, InOrderDiscsHoldRunsOfNames) {
  for (int month = 1; month <= 12; ++month) {
    const std::string name = std::string("2019-") + (month < 10 ? "0" : "") + std::to_string(month);
    tree_.Folder(name);
    tree_.Write(name + "/a.jpg", std::string(static_cast<size_t>(20000 + 9000 * (month % 5)), 'p'));
  }
  PlanOptions options;
  options.medium = CustomMedium("600K");
  options.strategy = PackStrategy::InOrder;
  const Planned planned = PlanAndRun(tree_, options);
  ExpectEveryDiscFits(tree_, planned.plan);
  // Reading the discs one after another gives the months in order.
  std::vector<std::string> read;
  for (int32_t d = 1; d <= planned.plan.discCount; ++d) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(tree_.Path(DiscFolderName(d))))
      names.insert(entry.path().filename().string());
    read.insert(read.end(), names.begin(), names.end());
  }
  ASSERT_EQ(read.size(), 12U);
  EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
  EXPECT_GT(planned.plan.discCount, 2);
}

TEST_F(DiscPlanImage, SplitFoldersKeepTheirPathsOnTheDiscs) {
  for (const char* year : {"2019", "2020"}) {
    for (int month = 1; month <= 4; ++month) {
      const std::string folder = std::string("Photos/") + year + "/" + std::to_string(month);
      tree_.Folder(folder);
      tree_.Write(folder + "/img 'x'.jpg", std::string(90000, 'q'));
    }
  }
  tree_.Write("Photos/cover.jpg", std::string(60000, 'c'));
  tree_.Write("huge.iso", std::string(700000, 'h'));  // a file bigger than a disc stays
  tree_.Folder("notes");
  tree_.Write("notes/a.txt", "hello");
  const std::set<std::string> before = FilesBelow(tree_.Root());

  PlanOptions options;
  options.medium = CustomMedium("600K");
  options.splitOversize = true;
  const Planned planned = PlanAndRun(tree_, options);
  ExpectEveryDiscFits(tree_, planned.plan);
  EXPECT_EQ(planned.plan.tooBig, std::vector<std::string>{"huge.iso"});
  EXPECT_TRUE(fs::exists(tree_.Path("huge.iso")));

  std::set<std::string> after;
  for (const std::string& file : FilesBelow(tree_.Root())) {
    after.insert(file == "huge.iso" ? file : file.substr(5));
  }
  EXPECT_EQ(after, before) << "every file is on a disc at its own path";
  EXPECT_FALSE(fs::exists(tree_.Path("Photos"))) << "the split folder, emptied, is left behind";
  // The table names the parts by their paths.
  bool partNamed = false;
  for (int row = 0; row < planned.table.Count(); ++row) {
    partNamed = partNamed || planned.table.Cell(row, NameColumn).starts_with("Photos/20");
  }
  EXPECT_TRUE(partNamed);
}

TEST_F(DiscPlanImage, WithoutSplittingAFolderTooBigStaysOnNoDisc) {
  tree_.Folder("Photos");
  for (int i = 0; i < 8; ++i) tree_.Write("Photos/" + std::to_string(i), std::string(90000, 'q'));
  tree_.Write("small", "s");
  PlanOptions options;
  options.medium = CustomMedium("600K");
  const Planned planned = PlanAndRun(tree_, options);
  EXPECT_EQ(planned.plan.tooBig, std::vector<std::string>{"Photos"});
  EXPECT_EQ(planned.plan.discCount, 1);
  EXPECT_TRUE(fs::is_directory(tree_.Path("Photos")));
}

// Files larger than a disc, cut into parts: around the sizes where the count of parts changes,
// a part over 4 GiB (ISO level 3), a file deep in a folder too big. Each disc is made again as
// a folder (parts as sparse files of their sizes, the join files as written) beside the other
// entries the plan put there, and xorriso's image of it is never above the plan's count.
TEST_F(DiscPlanImage, FilesLargerThanADiscAreCutIntoPartsThatFillDiscs) {
  constexpr uint64_t MB = 1'000'000;
  const struct {
    const char* label;
    const char* capacity;
    const char* path;
    uint64_t bytes;
  } cases[] = {
      {"just over one disc", "2M", "big.bin", 2 * MB},
      {"two discs and a bit", "2M", "big.bin", 4 * MB + 100},
      {"many parts", "700K", "Films/2019/film.mkv", 9 * MB + 1},
      {"parts over 4 GiB", "bd25", "vm.img", 60'000 * MB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const TempTree tree;
    tree.SparseFile(c.path, c.bytes);
    tree.Write("notes.txt", "notes\n");
    const std::string path(c.path);
    if (path.find('/') != std::string::npos) tree.Write(path.substr(0, path.find('/')) + "/a.txt", "a\n");
    PlanOptions options;
    options.medium = std::string_view(c.capacity).ends_with("K") || std::string_view(c.capacity).ends_with("M")
                         ? CustomMedium(c.capacity)
                         : MediumByName(c.capacity);
    options.splitFiles = true;
    SurveyOptions survey;
    survey.keepTree = true;
    const std::optional<SurveyResult> read = SurveyFolder(tree.Root(), survey);
    ASSERT_TRUE(read.has_value());
    const DiscPlan plan = PlanDiscs(read->entries, tree.Root(), options, &*read->tree);
    ASSERT_EQ(plan.spans.size(), 1u);
    const SpannedFile& span = plan.spans.front();
    EXPECT_EQ(span.path, path);
    EXPECT_GE(span.parts.size(), 2u);
    int64_t next = 0;
    for (const FilePart& part : span.parts) {
      EXPECT_EQ(part.offset, next);
      EXPECT_GT(part.bytes, 0);
      EXPECT_GE(part.disc, 1);
      next += part.bytes;
    }
    EXPECT_EQ(next, static_cast<int64_t>(c.bytes));
    EXPECT_TRUE(plan.tooBig.empty());
    EXPECT_TRUE(plan.scriptLines.empty()) << "no script moves a part of a file";
    // No more discs than the file's bytes over what a disc holds, and one for the rest.
    EXPECT_LE(plan.discCount, static_cast<int32_t>(c.bytes / static_cast<uint64_t>(span.parts.front().bytes)) + 2);

    const TempTree discs;
    for (int32_t d = 1; d <= plan.discCount; ++d) discs.Folder(DiscFolderName(d));
    for (size_t i = 0; i < span.parts.size(); ++i) {
      discs.SparseFile(DiscFolderName(span.parts[i].disc) + "/" + PartPath(span, i),
                       static_cast<uint64_t>(span.parts[i].bytes));
    }
    for (const JoinFile& join : JoinFiles(span, std::string(64, '0')))
      discs.Write(DiscFolderName(span.parts.back().disc) + "/" + join.path, join.content);
    for (const Entry& entry : plan.entries) {
      if (entry.name.find(".part") != std::string::npos) continue;
      const fs::path target = discs.Path(DiscFolderName(entry.disc) + "/" + entry.name);
      fs::create_directories(target.parent_path());
      fs::copy(tree.Path(entry.name), target, fs::copy_options::recursive);
    }
    for (int32_t d = 1; d <= plan.discCount; ++d) {
      SCOPED_TRACE(d);
      const DiscUse& disc = plan.discs[static_cast<size_t>(d - 1)];
      const std::optional<SectorCount> real =
          testing::XorrisoSectors(discs.Path(DiscFolderName(d)), ImageOptions(disc.level));
      ASSERT_TRUE(real.has_value());
      EXPECT_LE(*real, disc.used) << "the accounting is below the image";
      EXPECT_LE(disc.used, plan.medium.Sectors());
    }
  }
}

}  // namespace
}  // namespace discsplit
