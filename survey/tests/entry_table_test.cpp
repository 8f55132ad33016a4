/*
 * Checks a table that holds kind, name, size and disc as text, and above all how it sorts. Rows
 * get names that record their starting position, are sorted through a compare function with a free
 * integer parameter, and are read back by column. The sort has to keep rows whole, leave equal
 * values in their order and put nothing out of place when the compare throws. It must also finish
 * with every row present when the compare's answers contradict each other.
 */
#include "discsplit/survey/entry_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "discsplit/platform/convert.h"

namespace discsplit {
namespace {

// Row i is named n<i>, so after a sort the name column tells where each row came from.
EntryTable TableOfSizes(const std::vector<std::string>& sizes) {
  EntryTable table;
  for (size_t i = 0; i < sizes.size(); ++i) {
    table.Append("文件", "n" + std::to_string(i), sizes[i], "    ");
  }
  return table;
}

std::vector<std::string> Column(const EntryTable& table, int column) {
  std::vector<std::string> cells;
  for (int i = 0; i < table.Count(); ++i) cells.push_back(table.Cell(i, column));
  return cells;
}

// The column number reaches CompareColumnValues as the sort's free parameter.
void SortBy(EntryTable& table, int column) { table.CustomSort(CompareColumnValues, column); }

// The caller has to name Error, since it cannot be deduced from the arguments. An exception of an
// unrelated type passes through and fails the test, and an action that throws nothing yields a
// text that matches none of the expected messages.
template <typename Error>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(EntryTable, HoldsRowsInTheOrderAppended) {
  EntryTable table;
  EXPECT_EQ(table.Count(), 0);
  table.Append("目录", "a", "6", "    ");
  table.Append("文件", "b c", "0", "    ");
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Row(0).Caption(), "目录");
  EXPECT_EQ(table.Cell(1, NameColumn), "b c");
  // Cell counts the caption as column 0, while SubItem starts after it: the name is column 1 but
  // sub-item 0.
  EXPECT_EQ(table.Row(1).SubItem(0), "b c");
  EXPECT_EQ(table.Row(1).SubItem(2), "    ");
  table.SetCell(1, DiscColumn, "3");
  table.SetCell(0, KindColumn, "x");
  EXPECT_EQ(table.Cell(1, DiscColumn), "3");
  EXPECT_EQ(table.Cell(0, KindColumn), "x");
  EXPECT_EQ(table.Cell(0, SizeColumn), "6");
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
}

TEST(EntryTable, IndexFailuresNameTheIndex) {
  EntryTable table;
  table.Append("文件", "a", "1", "    ");
  const EntryRow& row = table.Row(0);
  struct Case {
    std::function<void()> action;
    const char* message;
  };
  // A column is looked up as sub-item column - 1, so asking for column 4 is reported as index 3. A
  // bad row is reported with its own number.
  const Case cases[] = {
      {[&] { (void)row.SubItem(-1); }, "List index out of bounds (-1)"},
      {[&] { (void)row.SubItem(3); }, "List index out of bounds (3)"},
      {[&] { (void)row.Cell(4); }, "List index out of bounds (3)"},
      {[&] { (void)table.Row(1); }, "List index out of bounds (1)"},
      {[&] { (void)table.Row(-1); }, "List index out of bounds (-1)"},
      {[&] { table.SetCell(5, DiscColumn, "1"); }, "List index out of bounds (5)"},
      {[&] { table.SetCell(0, 4, "1"); }, "List index out of bounds (3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf<ListIndexError>(c.action), c.message);
  // The refused writes must not have touched the last column.
  EXPECT_EQ(table.Cell(0, DiscColumn), "    ");
}

TEST(CompareColumnValues, EachFailingColumnHasItsMessage) {
  EntryTable table;
  table.Append("文件", "name", "6", "    ");
  table.Append("目录", "other", "4", "    ");
  struct Case {
    int column;
    const char* message;
  };
  // The kind column turns into sub-item -1 and fails as an index. For the name column the message
  // quotes 'name' and not 'other', so the first row's cell has to be the one that fails.
  const Case cases[] = {
      {KindColumn, "List index out of bounds (-1)"},
      {NameColumn, "'name' is not a valid integer value"},
      {DiscColumn, "'    ' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const auto compare = [&] { (void)CompareColumnValues(table.Row(0), table.Row(1), c.column); };
    const auto sort = [&] { SortBy(table, c.column); };
    if (c.column == KindColumn) {
      EXPECT_EQ(MessageOf<ListIndexError>(compare), c.message);
      EXPECT_EQ(MessageOf<ListIndexError>(sort), c.message);
    } else {
      EXPECT_EQ(MessageOf<ConvertError>(compare), c.message);
      EXPECT_EQ(MessageOf<ConvertError>(sort), c.message);
    }
    // Two rows are enough to make the sort call the compare, and its failure must leave them in
    // their old order.
    EXPECT_EQ(Column(table, NameColumn), (std::vector<std::string>{"name", "other"}));
  }
}

TEST(CompareColumnValues, AnswersByNumericValueNeverZero) {
  struct Case {
    const char* value1;
    const char* value2;
    int32_t answer;
  };
  // Equal values answer -1, which leaves the first row in front. "$10" is read as hexadecimal 16
  // and so exceeds 15, and a leading blank is skipped, so " 7" ties with "7". The last pair lies
  // further apart than int64_t can hold, so the sign cannot come from a subtraction.
  const Case cases[] = {
      {"10", "9", 1},         {"9", "10", -1},      {"5", "5", -1},
      {"-1", "0", -1},        {"0", "-1", 1},       {"$10", "15", 1},
      {" 7", "7", -1},        {"4294967296", "4294967295", 1},
      {"9223372036854775807", "-9223372036854775808", 1},
  };
  for (const Case& c : cases) {
    // The value stands in both the size and the disc cell, so one pair of rows covers both
    // columns.
    const EntryRow row1("文件", "a", c.value1, c.value1);
    const EntryRow row2("文件", "b", c.value2, c.value2);
    EXPECT_EQ(CompareColumnValues(row1, row2, SizeColumn), c.answer) << c.value1 << " vs " << c.value2;
    EXPECT_EQ(CompareColumnValues(row1, row2, DiscColumn), c.answer) << c.value1 << " vs " << c.value2;
  }
}

TEST(CustomSort, OrdersNumbersNotText) {
  struct Case {
    std::vector<std::string> sizes;
    std::vector<std::string> sorted;
  };
  // As text, "10" would come before "9" and "100" before "20". The third case needs 64 bits: cut
  // to 32, 8589934592 would become 0.
  const Case cases[] = {
      {{"10", "9"}, {"9", "10"}},
      {{"100", "20", "3"}, {"3", "20", "100"}},
      {{"6", "0", "2147483648", "-4", "8589934592"}, {"-4", "0", "6", "2147483648", "8589934592"}},
      {{"2", "1"}, {"1", "2"}},
      {{"7"}, {"7"}},
  };
  for (const Case& c : cases) {
    EntryTable table = TableOfSizes(c.sizes);
    SortBy(table, SizeColumn);
    EXPECT_EQ(Column(table, SizeColumn), c.sorted);
  }
}

TEST(CustomSort, EqualValuesKeepBothRowsInTheirOrder) {
  EntryTable table = TableOfSizes({"5", "5", "1", "5", "1"});
  SortBy(table, SizeColumn);
  // The ones come first as n2, n4 and the fives follow as n0, n1, n3, both groups in the order
  // they were appended.
  EXPECT_EQ(Column(table, NameColumn), (std::vector<std::string>{"n2", "n4", "n0", "n1", "n3"}));
}

TEST(CustomSort, SortsRowsWholeAndMatchesAStableReference) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int64_t> size(0, 40);  // few values: many ties
  std::vector<std::string> sizes;
  for (int i = 0; i < 3000; ++i) sizes.push_back(std::to_string(size(random) * 2));
  EntryTable table = TableOfSizes(sizes);
  // The disc cell repeats the size of its row, so a sort that moved only some of the cells would
  // show below.
  for (int i = 0; i < table.Count(); ++i) table.SetCell(i, DiscColumn, "d" + sizes[static_cast<size_t>(i)]);

  std::vector<std::pair<int64_t, std::string>> reference;
  for (size_t i = 0; i < sizes.size(); ++i) reference.emplace_back(StrToInt64(sizes[i]), "n" + std::to_string(i));
  // Compares the numbers alone, so ties keep their append order. Comparing whole pairs would order
  // ties by name and put n10 before n2.
  std::stable_sort(reference.begin(), reference.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  SortBy(table, SizeColumn);
  ASSERT_EQ(table.Count(), static_cast<int>(reference.size()));
  for (int i = 0; i < table.Count(); ++i) {
    const auto& [value, name] = reference[static_cast<size_t>(i)];
    ASSERT_EQ(table.Cell(i, NameColumn), name) << i;
    ASSERT_EQ(table.Cell(i, SizeColumn), IntToStr(value)) << i;
    ASSERT_EQ(table.Cell(i, DiscColumn), "d" + IntToStr(value)) << i;
  }
}

// Gives the same answers from a different address, so CustomSort cannot recognise it as
// CompareColumnValues.
int32_t ThroughAnotherFunction(const EntryRow& a, const EntryRow& b, intptr_t column) {
  return CompareColumnValues(a, b, column);
}

TEST(CustomSort, ColumnValuesSortLikeAnyOtherCompareWithTheSameAnswers) {
  std::mt19937 random(99);
  for (const int count : {2, 3, 10, 1000, 4097}) {
    std::vector<std::string> sizes;
    // Only seven different values occur, so the larger tables are full of ties, and a difference
    // in how these are placed shows in the names.
    for (int i = 0; i < count; ++i) sizes.push_back(std::to_string(random() % 7));
    EntryTable direct = TableOfSizes(sizes);
    EntryTable wrapped = TableOfSizes(sizes);
    SortBy(direct, SizeColumn);
    wrapped.CustomSort(ThroughAnotherFunction, SizeColumn);
    EXPECT_EQ(Column(direct, NameColumn), Column(wrapped, NameColumn)) << count;
  }
}

// CountingCompare ignores its parameter, so the count lives out here and has to be reset before
// each use.
int compareCalls = 0;
int32_t CountingCompare(const EntryRow&, const EntryRow&, intptr_t) {
  ++compareCalls;
  return 1;
}

TEST(CustomSort, EmptyTableNeverAsksTheCompare) {
  EntryTable table;
  compareCalls = 0;
  table.CustomSort(CountingCompare, 0);
  EXPECT_EQ(compareCalls, 0);
  EXPECT_EQ(table.Count(), 0);
}

// These answers describe no order: AlwaysAfter puts a after b and also b after a. std::sort has
// undefined behaviour with such a compare, so CustomSort must not depend on consistent answers to
// stay within its rows.
int32_t AlwaysAfter(const EntryRow&, const EntryRow&, intptr_t) { return 1; }
int32_t AlwaysBefore(const EntryRow&, const EntryRow&, intptr_t) { return -1; }
int32_t AlwaysZero(const EntryRow&, const EntryRow&, intptr_t) { return 0; }
int32_t CoinToss(const EntryRow&, const EntryRow&, intptr_t param) {
  // The parameter carries the generator's address, so the generator must outlive the sort.
  auto& random = *reinterpret_cast<std::mt19937*>(param);
  return random() % 2 == 0 ? 1 : -1;
}

TEST(CustomSort, EndsWithEveryRowOnceWhateverTheCompareSays) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    CompareRows compare;
    intptr_t param;
  };
  const Case cases[] = {
      {"always after", AlwaysAfter, 0},
      {"always before", AlwaysBefore, 0},
      {"always zero", AlwaysZero, 0},
      {"coin toss", CoinToss, reinterpret_cast<intptr_t>(&random)},
  };
  for (const int count : {2, 3, 17, 1000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " over " + std::to_string(count));
      std::vector<std::string> sizes;
      for (int i = 0; i < count; ++i) sizes.push_back(std::to_string(i));
      EntryTable table = TableOfSizes(sizes);
      table.CustomSort(c.compare, c.param);
      std::vector<std::string> names = Column(table, NameColumn);
      std::vector<std::string> before = Column(TableOfSizes(sizes), NameColumn);
      // Where a row ends up does not matter here, so both lists are put in text order. A lost or
      // doubled row would still make them differ.
      std::sort(names.begin(), names.end());
      std::sort(before.begin(), before.end());
      EXPECT_EQ(names, before);
      for (int i = 0; i < table.Count(); ++i) {
        // Rows move whole: each name still sits with its own size.
        EXPECT_EQ("n" + table.Cell(i, SizeColumn), table.Cell(i, NameColumn));
      }
    }
  }
}

struct ThrowAfter {
  // Calls that may still succeed: 0 fails at the first call, 5 at the sixth.
  int remaining;
};
int32_t ThrowingCompare(const EntryRow& a, const EntryRow& b, intptr_t param) {
  auto& budget = *reinterpret_cast<ThrowAfter*>(param);
  if (budget.remaining-- == 0) throw std::runtime_error("compare failed");
  return CompareColumnValues(a, b, SizeColumn);
}

TEST(CustomSort, AFailingCompareLeavesTheRowsAsTheyWere) {
  const std::vector<std::string> sizes = {"9", "3", "7", "1", "8", "2", "6", "4", "5", "0"};
  // The last value only works if sorting these ten rows takes at least thirteen compares; with
  // fewer, nothing would be thrown.
  for (const int calls : {0, 1, 5, 12}) {
    EntryTable table = TableOfSizes(sizes);
    ThrowAfter budget{calls};
    EXPECT_THROW(table.CustomSort(ThrowingCompare, reinterpret_cast<intptr_t>(&budget)),
                 std::runtime_error);
    EXPECT_EQ(Column(table, SizeColumn), sizes) << "failing at call " << calls;
  }

  // A cell that does not convert, met in the middle of a sort.
  std::vector<std::string> withBadCell = sizes;
  // A trailing blank makes the text invalid, while a leading one is accepted.
  withBadCell[6] = "6 ";
  EntryTable table = TableOfSizes(withBadCell);
  EXPECT_EQ(MessageOf<ConvertError>([&] { SortBy(table, SizeColumn); }),
            "'6 ' is not a valid integer value");
  EXPECT_EQ(Column(table, SizeColumn), withBadCell);
}

}  // namespace
}  // namespace discsplit
