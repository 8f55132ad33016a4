/*
 * Checks how entries are spread over discs, from a single fill, through the assignment of a vector
 * of records, up to a table whose sizes and discs are text cells. AssignByScanning repeats the
 * single fill and serves as the reference: AssignDiscs has to give the same disc count and the
 * same disc for each record, on cases worked by hand and on random ones. The expected values rest
 * on one rule, that records are visited from last to first and taken when strictly smaller than
 * the space left. With sizes sorted ascending that means largest first, and the later of two equal
 * rows first.
 */
#include "discsplit/planning/disc_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/survey/entry_table.h"

namespace discsplit {
namespace {

// Each record's RowIndex is its position, and Placed and Disc keep their initial values, which the
// expectations below read as not placed and disc 0.
std::vector<TPackItem> ItemsOfSizes(const std::vector<int64_t>& sizes) {
  std::vector<TPackItem> items(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    items[i].RowIndex = static_cast<int32_t>(i);
    items[i].SizeKB = sizes[i];
  }
  return items;
}

// The plain procedure: fill a disc, then ask whether another one is needed.
int32_t AssignByScanning(std::vector<TPackItem>& items, int64_t capacityKB) {
  // The first fill runs before anything is asked, so the answer is at least 1 even for no records
  // or for records that fit no disc. The loop ends because another disc is opened only while some
  // unplaced record fits an empty one, and that fill then places at least one.
  int32_t disc = 1;
  bool more = true;
  while (more) {
    FillDisc(items, disc, capacityKB);
    more = AnyUnplacedFits(items, capacityKB);
    ++disc;
  }
  // The counter has already moved past the last disc filled.
  return disc - 1;
}

std::vector<int32_t> DiscsOf(const std::vector<TPackItem>& items) {
  std::vector<int32_t> discs;
  for (const TPackItem& item : items) discs.push_back(item.Disc);
  return discs;
}

// Sizes already sorted ascending, the way the table hands them over.
struct AssignmentCase {
  const char* what;
  std::vector<int64_t> sizes;
  // By row, like the sizes; 0 marks an entry that fits no disc. In the last case below, 4000000
  // leaves 589843 on disc 1, too little for 600000. Disc 2 takes 2600000, and the 1989843 left
  // refuses both 2000000s but takes 600000. Disc 3 gets the two 2000000s.
  std::vector<int32_t> discs;
  int32_t discCount;
};

const std::vector<AssignmentCase>& AssignmentCases() {
  static const std::vector<AssignmentCase> cases = {
      {"worked example", {100, 1000000, 1500000, 2000000, 3000000}, {1, 2, 1, 2, 1}, 2},
      {"empty table still opens disc 1", {}, {}, 1},
      {"one below capacity fits", {4589842}, {1}, 1},
      {"just below capacity, one a disc, later row first",
       {4589842, 4589842, 4589842}, {3, 2, 1}, 3},
      {"exactly the capacity fits nowhere", {4589843}, {0}, 1},
      {"over the capacity fits nowhere", {4589844}, {0}, 1},
      {"small entries fill disc 1, the oversized one stays", {5, 7, 4589844}, {1, 1, 0}, 1},
      {"two of 2294920 share a disc", {2294920, 2294920}, {1, 1}, 1},
      {"two of 2294922 need two discs", {2294922, 2294922}, {2, 1}, 2},
      {"equal sizes: the later row goes first", {2294922, 2294922, 2294922}, {3, 2, 1}, 3},
      {"a small entry tops up the first disc", {1, 2294922, 2294922}, {1, 2, 1}, 2},
      {"strict <: 1 left does not take 1", {1, 4589842}, {2, 1}, 2},
      {"a small entry waits for a later disc",
       {600000, 2000000, 2000000, 2600000, 4000000}, {2, 3, 3, 2, 1}, 3},
  };
  return cases;
}

TEST(AssignDiscs, MakesTheExpectedChoices) {
  for (const AssignmentCase& c : AssignmentCases()) {
    SCOPED_TRACE(c.what);
    std::vector<TPackItem> scanned = ItemsOfSizes(c.sizes);
    EXPECT_EQ(AssignByScanning(scanned, DiscCapacityKB), c.discCount);
    EXPECT_EQ(DiscsOf(scanned), c.discs);

    std::vector<TPackItem> fast = ItemsOfSizes(c.sizes);
    EXPECT_EQ(AssignDiscs(fast, DiscCapacityKB), c.discCount);
    EXPECT_EQ(DiscsOf(fast), c.discs);
    // The flag and the number have to agree: an entry that fits nowhere stays unplaced with disc
    // 0.
    for (const TPackItem& item : fast) EXPECT_EQ(item.Placed, item.Disc != 0);
  }
}

TEST(AssignDiscs, SameChoicesAsTheScanOnRandomTables) {
  // A fixed seed repeats the same tables on each run with the same standard library, so the round
  // named in a failure can be run again.
  std::mt19937_64 random(20260415);
  for (int round = 0; round < 400; ++round) {
    const size_t count = std::uniform_int_distribution<size_t>(0, 300)(random);
    const int64_t capacity = std::uniform_int_distribution<int64_t>(1, 1000)(random);
    // Sometimes many equal sizes, sometimes negative ones (a cell can hold any 32-bit number),
    // sometimes sizes that fit no disc.
    const int64_t low = round % 5 == 0 ? -50 : 0;
    // With capacity 1000 the sizes reach 251 in every third round, so that several share a disc,
    // and 1333 in the others, so that some fit nowhere.
    const int64_t high = round % 3 == 0 ? capacity / 4 + 1 : capacity + capacity / 3;
    std::uniform_int_distribution<int64_t> size(low, high);
    std::vector<int64_t> sizes(count);
    for (int64_t& s : sizes) s = size(random);
    std::sort(sizes.begin(), sizes.end());

    std::vector<TPackItem> scanned = ItemsOfSizes(sizes);
    // Records placed before the assignment stay untouched by both.
    if (round % 7 == 0) {
      for (TPackItem& item : scanned) {
        if (random() % 4 == 0) {
          item.Placed = true;
          item.Disc = 99;
        }
      }
    }
    // Copied only after the marking above, so that both procedures start from the same placed
    // records.
    std::vector<TPackItem> fast = scanned;

    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) +
                 " records, capacity " + std::to_string(capacity));
    // The two calls work on separate vectors, so the order in which the arguments are evaluated
    // does not matter.
    ASSERT_EQ(AssignDiscs(fast, capacity), AssignByScanning(scanned, capacity));
    ASSERT_EQ(DiscsOf(fast), DiscsOf(scanned));
  }
}

TEST(AssignDiscs, UnsortedSizesGetTheScansChoices) {
  const std::vector<int64_t> sizes = {3000000, 100, 2000000, 1500000, 2000000, 1000000, 4589843};
  std::vector<TPackItem> scanned = ItemsOfSizes(sizes);
  std::vector<TPackItem> fast = ItemsOfSizes(sizes);
  const int32_t discCount = AssignByScanning(scanned, DiscCapacityKB);
  EXPECT_EQ(AssignDiscs(fast, DiscCapacityKB), discCount);
  EXPECT_EQ(DiscsOf(fast), DiscsOf(scanned));
  // The walk goes by position, not by size. Disc 1 takes 1000000, the later 2000000, 1500000 and
  // 100, leaving 89743; disc 2 takes the other 2000000, and the 2589843 left refuses 3000000,
  // which opens disc 3. 4589843 equals the capacity and stays at 0.
  EXPECT_EQ(DiscsOf(fast), (std::vector<int32_t>{3, 1, 2, 1, 1, 1, 0}));

  std::mt19937_64 random(7);
  for (int round = 0; round < 100; ++round) {
    std::vector<int64_t> shuffled(50);
    // Sizes from 300 up fit no disc of 300, so unplaceable records turn up among the others.
    for (int64_t& s : shuffled) s = std::uniform_int_distribution<int64_t>(0, 400)(random);
    std::vector<TPackItem> a = ItemsOfSizes(shuffled);
    std::vector<TPackItem> b = a;
    ASSERT_EQ(AssignDiscs(a, 300), AssignByScanning(b, 300));
    ASSERT_EQ(DiscsOf(a), DiscsOf(b));
  }
}

TEST(FillDisc, TakesOnlyWhatIsStrictlySmallerThanWhatIsLeft) {
  std::vector<TPackItem> items = ItemsOfSizes({3, 4, 6});
  FillDisc(items, 5, 10);  // 6 leaves 4, so 4 does not fit, 3 does
  EXPECT_EQ(DiscsOf(items), (std::vector<int32_t>{5, 0, 5}));
  // Only the 4 is still unplaced, and it must be strictly below the capacity asked about.
  EXPECT_TRUE(AnyUnplacedFits(items, 5));
  EXPECT_FALSE(AnyUnplacedFits(items, 4));
}

// Sizes go in as text, so the tests cover their conversion too. The disc cell starts as four
// blanks, which shows later whether it was written.
EntryTable TableOfSizes(const std::vector<std::string>& sizes) {
  EntryTable table;
  for (size_t i = 0; i < sizes.size(); ++i) {
    table.Append("文件", "entry" + std::to_string(i), sizes[i], "    ");
  }
  return table;
}

std::vector<std::string> DiscCells(const EntryTable& table) {
  std::vector<std::string> cells;
  for (int row = 0; row < table.Count(); ++row) cells.push_back(table.Cell(row, DiscColumn));
  return cells;
}

TEST(AssignTable, WritesEachRowsDiscAsDecimal) {
  EntryTable table = TableOfSizes({"0", "100", "1000000", "1500000", "2000000", "3000000",
                                   "4589842", "2147483647"});
  std::vector<TPackItem> items;
  // 4589842 fills disc 1 but for 1 KB, which the first row, counted as 1, cannot use. Disc 2 takes
  // 3000000, 1500000, 100 and that row; disc 3 takes 2000000 and 1000000. The last row is the
  // largest 32-bit size: it is read without failing, fits nowhere and gets "0", not blanks.
  EXPECT_EQ(AssignTable(table, items), 3);
  EXPECT_EQ(DiscCells(table),
            (std::vector<std::string>{"2", "2", "3", "2", "3", "2", "1", "0"}));
  ASSERT_EQ(items.size(), 8U);
  EXPECT_EQ(items[0].SizeKB, 1);
  EXPECT_EQ(items[7].SizeKB, 2147483647);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].RowIndex, static_cast<int>(i));
}

TEST(AssignTable, ZeroCountsOneKB) {
  // Counted as 0 it would squeeze in beside 4589842; as 1 it needs a disc of its own.
  EntryTable table = TableOfSizes({"0", "4589842"});
  std::vector<TPackItem> items;
  EXPECT_EQ(AssignTable(table, items), 2);
  EXPECT_EQ(DiscCells(table), (std::vector<std::string>{"2", "1"}));
}

TEST(AssignTable, TwelveDiscsAreNumberedInDecimal) {
  // One entry leaves 589843, too little for a second, so each needs its own disc and the first row
  // gets the last number.
  EntryTable table = TableOfSizes(std::vector<std::string>(12, "4000000"));
  std::vector<TPackItem> items;
  EXPECT_EQ(AssignTable(table, items), 12);
  EXPECT_EQ(DiscCells(table), (std::vector<std::string>{"12", "11", "10", "9", "8", "7", "6",
                                                        "5", "4", "3", "2", "1"}));
}

TEST(AssignTable, EmptyTableGivesOneDiscAndWritesNothing) {
  EntryTable table;
  // Records left from an earlier use must be dropped, not kept beside the table's own.
  std::vector<TPackItem> items(3);
  EXPECT_EQ(AssignTable(table, items), 1);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_TRUE(items.empty());
}

TEST(AssignTable, SizeBeyond32BitsStopsBeforeAnyDiscIsWritten) {
  struct Case {
    std::vector<std::string> sizes;
    const char* message;
  };
  // The bad cell comes after readable rows or before them; where two are bad, the message names
  // the first by row.
  const std::vector<Case> cases = {
      {{"5", "100", "2147483648"}, "'2147483648' is not a valid integer value"},
      {{"2147483648", "2147483649"}, "'2147483648' is not a valid integer value"},
      {{"-2147483649", "5"}, "'-2147483649' is not a valid integer value"},
      {{"7", "    "}, "'    ' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EntryTable table = TableOfSizes(c.sizes);
    std::vector<TPackItem> items;
    try {
      (void)AssignTable(table, items);
      ADD_FAILURE() << "no failure";
    } catch (const ConvertError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // The rows before the bad cell keep their blanks too, so all sizes have to be read before the
    // first disc is written.
    EXPECT_EQ(DiscCells(table), std::vector<std::string>(c.sizes.size(), "    "));
  }
}

}  // namespace
}  // namespace discsplit
