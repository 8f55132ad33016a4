#include "discsplit/planning/disc_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/survey/entry_table.h"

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
  const DiscPlan plan = ComputeDiscPlan(table, "", BatchPlan(), items);
  EXPECT_EQ(plan.discCount, 2);
  EXPECT_EQ(Column(table, NameColumn), (std::vector<std::string>{"tiny", "d", "b", "c", "a.iso"}));
  EXPECT_EQ(Column(table, DiscColumn), (std::vector<std::string>{"1", "2", "1", "2", "1"}));
  EXPECT_EQ(items.size(), 5U) << "the records are the caller's to release";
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
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"huge", "2147483648"}, {"small", "5"}, {"saturated", "9223372036854775807"}};

  EntryTable narrow = TableOf(rows);
  try {
    (void)ComputeDiscPlan(narrow, "", BatchPlan(SizeCellRead::Int32));
    ADD_FAILURE() << "no failure";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "'2147483648' is not a valid integer value");
  }
  EXPECT_EQ(Column(narrow, NameColumn),
            (std::vector<std::string>{"small", "huge", "saturated"}));
  EXPECT_EQ(Column(narrow, DiscColumn), std::vector<std::string>(3, "    "));

  EntryTable wide = TableOf(rows);
  const DiscPlan plan = ComputeDiscPlan(wide, "", BatchPlan(SizeCellRead::Int64));
  EXPECT_EQ(plan.discCount, 1);
  EXPECT_EQ(Column(wide, DiscColumn), (std::vector<std::string>{"1", "0", "0"}));
  EXPECT_EQ(plan.scriptLines.back(), "move \"\\small\" \"\\0001\"");
}

TEST(ComputeDiscPlan, ATakenDiscFolderFailsAfterTheDiscsAreShown) {
  EntryTable table = TableOf({{"0001", "7"}, {"a", "5"}});
  EXPECT_THROW((void)ComputeDiscPlan(table, "", BatchPlan()), PlanError);
  EXPECT_EQ(Column(table, DiscColumn), (std::vector<std::string>{"1", "1"}));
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
    PlanOptions options = BatchPlan();
    options.medium = MediumByName(c.medium);
    options.strategy = c.strategy;
    options.splitOversize = c.split;
    const DiscPlan plan = ComputeDiscPlan(table, "", options);
    EXPECT_EQ(plan.discCount, c.discs);
    EXPECT_EQ(plan.discs.size(), static_cast<size_t>(c.discs));
    EXPECT_TRUE(plan.proven);
    EXPECT_EQ(plan.tooBig.size(), c.rows.size());
    const bool makesAFolder = std::any_of(plan.scriptLines.begin(), plan.scriptLines.end(),
                                          [](const std::string& line) { return line.starts_with("md "); });
    EXPECT_EQ(makesAFolder, c.discs > 0);
  }
}

}  // namespace
}  // namespace discsplit
