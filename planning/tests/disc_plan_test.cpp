/*
 * Checks disc plans from two kinds of input: made-up tables of names and size cells, and temporary
 * folders that are listed or surveyed first. ComputeDiscPlan works on the caller's table in place,
 * sorting its rows and filling its disc column, while the count, script and oversize names come
 * back in the plan, so the tests read both. Two tests make it throw and then look at the table,
 * which pins the order of its steps: sort, read the sizes, write the discs, check the folder
 * names. PlanDiscs takes survey entries instead and can reuse the tree the survey kept.
 */
#include "discsplit/planning/disc_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "discsplit/planning/iso_accounting.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/survey/folder_survey.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

// Rows of (name, size cell) in the order given; every disc cell blank.
EntryTable TableOf(const std::vector<std::pair<std::string, std::string>>& rows) {
  EntryTable table;
  for (const auto& [name, size] : rows) table.Append("文件", name, size, "    ");
  return table;
}

std::vector<std::string> Column(const EntryTable& table, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < table.Count(); ++row) cells.push_back(table.Cell(row, column));
  return cells;
}

// Fixes the script flavour so that expected lines such as "md 0001" do not depend on the default
// one. The 32-bit size read is the default here, so a test with sizes above 2147483647 has to ask
// for Int64.
PlanOptions BatchPlan(SizeCellRead read = SizeCellRead::Int32) {
  PlanOptions options;
  options.flavour = ScriptFlavour::Batch;
  options.sizeRead = read;
  return options;
}

TEST(ComputeDiscPlan, SortsAssignsAndBuildsTheScriptInOneStep) {
  EntryTable table = TableOf({{"c", "2000000"}, {"a.iso", "3000000"}, {"tiny", "0"},
                              {"b", "1500000"}, {"d", "1000000"}});
  std::vector<TPackItem> items;
  // The fill takes the largest first: a.iso opens disc 1 and c, which would make 5000000 there,
  // opens disc 2. Then b brings disc 1 to 4500000 and still fits, d would make 5500000 there and
  // goes to disc 2, and tiny, of size 0, returns to disc 1.
  const DiscPlan plan = ComputeDiscPlan(table, "", BatchPlan(), items);
  EXPECT_EQ(plan.discCount, 2);
  EXPECT_EQ(Column(table, NameColumn), (std::vector<std::string>{"tiny", "d", "b", "c", "a.iso"}));
  EXPECT_EQ(Column(table, DiscColumn), (std::vector<std::string>{"1", "2", "1", "2", "1"}));
  EXPECT_EQ(items.size(), 5U) << "the records are the caller's to release";
  // The moves close the script, one for each of the five rows and in the table's sorted order, so
  // counting back from the end skips the head and the folder commands.
  const std::vector<std::string> moves(plan.scriptLines.end() - 5, plan.scriptLines.end());
  EXPECT_EQ(moves, (std::vector<std::string>{
                       "move \"\\tiny\" \"\\0001\"",
                       "move \"\\d\" \"\\0002\"",
                       "move \"\\b\" \"\\0001\"",
                       "move \"\\c\" \"\\0002\"",
                       "move \"\\a.iso\" \"\\0001\"",
                   }));
  EXPECT_EQ(plan.scriptLines.front(), "md 0001");
}

TEST(ComputeDiscPlan, ASizeBeyond32BitsFailsTheWindowsReadAndGoesOnNoDiscWith64Bits) {
  // 2147483648 is 2^31, one more than a signed 32-bit integer holds; 9223372036854775807 is the
  // largest signed 64-bit value, so adding anything to it would overflow.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"huge", "2147483648"}, {"small", "5"}, {"saturated", "9223372036854775807"}};

  EntryTable narrow = TableOf(rows);
  try {
    (void)ComputeDiscPlan(narrow, "", BatchPlan(SizeCellRead::Int32));
    ADD_FAILURE() << "no failure";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "'2147483648' is not a valid integer value");
  }
  // The rows are already sorted by size when the read fails, so the sort must cope with values
  // that the 32-bit read rejects. The disc cells are still blank because no disc is assigned
  // before the sizes are read.
  EXPECT_EQ(Column(narrow, NameColumn),
            (std::vector<std::string>{"small", "huge", "saturated"}));
  EXPECT_EQ(Column(narrow, DiscColumn), std::vector<std::string>(3, "    "));

  EntryTable wide = TableOf(rows);
  const DiscPlan plan = ComputeDiscPlan(wide, "", BatchPlan(SizeCellRead::Int64));
  EXPECT_EQ(plan.discCount, 1);
  // With the 64-bit read a size too big for the medium is no error: its row gets disc 0 and the
  // script has no move for it.
  EXPECT_EQ(Column(wide, DiscColumn), (std::vector<std::string>{"1", "0", "0"}));
  EXPECT_EQ(plan.scriptLines.back(), "move \"\\small\" \"\\0001\"");
}

// The largest capacity a medium may have is one the packers take, whatever the strategy.
TEST(ComputeDiscPlan, TheLargestCustomMediumIsPlanned) {
  for (const PackStrategy strategy :
       {PackStrategy::LargestFirst, PackStrategy::Fewest, PackStrategy::InOrder}) {
    // 1 TiB is 1073741824 KiB, or 2^30. The first two rows add up to 1073740912, which is 912
    // below that and must share disc 1, while the third equals the whole figure and must get disc
    // 0.
    EntryTable table = TableOf({{"half", "536870912"}, {"rest", "536870000"}, {"over", "1073741824"}});
    PlanOptions options = BatchPlan(SizeCellRead::Int64);
    options.medium = CustomMedium("1TiB");
    options.strategy = strategy;
    const DiscPlan plan = ComputeDiscPlan(table, "", options);
    EXPECT_EQ(plan.discCount, 1);
    EXPECT_EQ(Column(table, DiscColumn), (std::vector<std::string>{"1", "1", "0"}));
  }
}

TEST(ComputeDiscPlan, ATakenDiscFolderFailsAfterTheDiscsAreShown) {
  // An entry already called 0001 collides with the folder the script would make for disc 1. The
  // error comes after the assignment, so both rows show their disc although no plan is returned.
  EntryTable table = TableOf({{"0001", "7"}, {"a", "5"}});
  EXPECT_THROW((void)ComputeDiscPlan(table, "", BatchPlan()), PlanError);
  EXPECT_EQ(Column(table, DiscColumn), (std::vector<std::string>{"1", "1"}));
}

// The script's head names the medium and how each disc is imaged, in the run's language.
TEST(ComputeDiscPlan, TheScriptsHeadFollowsTheLanguage) {
  const testing::TempTree tree;
  tree.Write("small.txt", "s");
  // 5 GiB is above the 4 GiB mark, so disc 1 needs the level three options and the head gains the
  // note that names it.
  tree.File("big.iso", int64_t{5} << 30);  // sparse
  struct Case {
    Language language;
    const char* medium;  // %1 for the sectors
    const char* level;   // %1 for the options
  };
  const std::vector<Case> cases = {
      {Language::Chinese,
       "介质：bd25，%1 个 2048 字节的扇区；每个光盘目录的映像按以下方式制作时都能放下：",
       "光盘 0001 含有 4 GiB 或更大的文件：%1"},
      {Language::English,
       "Medium: bd25, %1 sectors of 2048 bytes; each disc folder's image fits it when made as",
       "Disc 0001 holds a file of 4 GiB or more: %1"},
  };
  PlanOptions options;
  options.medium = MediumByName("bd25");
  const std::string comment = options.flavour == ScriptFlavour::Batch ? "rem " : "# ";
  // The language is shared by the whole process, so the test puts the earlier one back at the end;
  // otherwise later tests would see messages in the last case's language.
  const Language before = CurrentLanguage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language == Language::English ? "English" : "Chinese");
    UseLanguage(c.language);
    // A fresh table for each language, because planning reorders the rows and fills the disc cells
    // of the one it is given.
    EntryTable table;
    SurveyReport report;
    ListFolder(tree.Root(), table, report);
    const std::vector<std::string> lines = ComputeDiscPlan(table, tree.Root(), options).scriptLines;
    for (const std::string& note :
         {Arg(c.medium, {std::to_string(options.medium.Sectors())}),
          Arg(c.level, {ImageOptions(IsoLevel::Three)})}) {
      // The notes are sought anywhere in the script, with the flavour's comment sign in front and
      // the text converted as the script's own lines are.
      EXPECT_NE(std::find(lines.begin(), lines.end(), comment + SystemText(note)), lines.end())
          << note;
    }
  }
  UseLanguage(before);
}

// The entries' shapes come from the survey's tree when it kept one: the folder is walked once.
// A file removed after the survey is still counted from the tree, and not from a second walk.
TEST(PlanDiscs, ARealMediumPlansFromTheSurveysTreeWithoutWalkingAgain) {
  const testing::TempTree tree;
  tree.File("Album/a.flac", 600'000);
  tree.File("Album/b.flac", 600'000);
  tree.File("single.iso", 100'000);
  SurveyOptions survey;
  survey.keepTree = true;
  const SurveyResult surveyed = SurveyFolder(tree.Root(), survey).value();
  // Removing the file is what tells the two plans apart. The tree still holds 1,200,000 bytes for
  // Album, more than the 1,048,576 of the medium, while a new walk finds 600,000, which fits
  // beside single.iso.
  ASSERT_TRUE(std::filesystem::remove(tree.Path("Album/b.flac")));

  PlanOptions options;
  options.medium = CustomMedium("1MiB");
  const DiscPlan fromTree = PlanDiscs(surveyed.entries, tree.Root(), options, &*surveyed.tree);
  const DiscPlan walkedAgain = PlanDiscs(surveyed.entries, tree.Root(), options);
  EXPECT_EQ(fromTree.discCount, 1);
  EXPECT_EQ(fromTree.tooBig, std::vector<std::string>{"Album"});
  EXPECT_EQ(walkedAgain.tooBig, std::vector<std::string>());
  for (const Entry& entry : fromTree.entries) {
    EXPECT_EQ(entry.disc, entry.name == "Album" ? 0 : 1) << entry.name;
  }
}

// The classic fill always opens disc 1; any other plan of nothing (or of entries all too big)
// needs no disc at all, and its script makes no folder.
TEST(ComputeDiscPlan, NothingToPlaceOpensADiscOnlyInTheClassicPlan) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> rows;
    const char* medium;
    PackStrategy strategy;
    bool split;
    int32_t discs;
  };
  const Case cases[] = {
      {"classic, empty", {}, "dvd", PackStrategy::LargestFirst, false, 1},
      {"classic, all too big", {{"big", "4589844"}}, "dvd", PackStrategy::LargestFirst, false, 1},
      {"fewest, empty", {}, "dvd", PackStrategy::Fewest, false, 0},
      {"in order, empty", {}, "dvd", PackStrategy::InOrder, false, 0},
      {"split, empty", {}, "dvd", PackStrategy::LargestFirst, true, 0},
      {"a CD, empty", {}, "cd80", PackStrategy::LargestFirst, false, 0},
      {"fewest, all too big", {{"big", "4589844"}}, "dvd", PackStrategy::Fewest, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryTable table = TableOf(c.rows);
    // The batch flavour matters below, where a folder command is recognised by its "md " prefix.
    PlanOptions options = BatchPlan();
    options.medium = MediumByName(c.medium);
    options.strategy = c.strategy;
    options.splitOversize = c.split;
    const DiscPlan plan = ComputeDiscPlan(table, "", options);
    EXPECT_EQ(plan.discCount, c.discs);
    EXPECT_EQ(plan.discs.size(), static_cast<size_t>(c.discs));
    EXPECT_TRUE(plan.proven);
    // Each case has either no rows or a single one too big for its medium, so the oversize list
    // must be as long as the table.
    EXPECT_EQ(plan.tooBig.size(), c.rows.size());
    const bool makesAFolder = std::any_of(plan.scriptLines.begin(), plan.scriptLines.end(),
                                          [](const std::string& line) { return line.starts_with("md "); });
    EXPECT_EQ(makesAFolder, c.discs > 0);
  }
}

}  // namespace
}  // namespace discsplit
