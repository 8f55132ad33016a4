#include "discsplit/survey/entry_table.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/language.h"

namespace discsplit {

std::string ColumnHeader(Column column) {
  if (column < 0 || column >= ColumnCount) {
    throw ListIndexError("List index out of bounds (" + IntToStr(column) + ")");
  }
  return Tr("EntryTable", ColumnHeaderSources[static_cast<size_t>(column)]);
}
namespace {

[[noreturn]] void ThrowOutOfBounds(int64_t index) {
  throw ListIndexError("List index out of bounds (" + IntToStr(index) + ")");
}

// Bottom-up merge sort. It only ever asks whether one item goes after another, takes each item
// exactly once per pass and runs a fixed number of passes, so it ends with a permutation whatever
// the answers are, even from a compare that contradicts itself. Items that do not go after each
// other keep their order.
template <typename Item, typename GoesAfter>
void MergeSort(std::vector<Item>& items, GoesAfter goesAfter) {
  const size_t count = items.size();
  std::vector<Item> merged(count);
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t left = 0; left < count; left += 2 * width) {
      const size_t middle = std::min(left + width, count);
      const size_t right = std::min(left + 2 * width, count);
      size_t a = left;
      size_t b = middle;
      size_t out = left;
      while (a < middle && b < right) {
        if (goesAfter(items[a], items[b])) {
          merged[out++] = items[b++];
        } else {
          merged[out++] = items[a++];
        }
      }
      while (a < middle) merged[out++] = items[a++];
      while (b < right) merged[out++] = items[b++];
    }
    items.swap(merged);
  }
}

int SubItemOfColumn(intptr_t column) {
  // The caption column asks for sub-item -1, which fails.
  const int64_t subItem = static_cast<int64_t>(column) - 1;
  if (subItem < 0 || subItem >= ColumnCount - 1) ThrowOutOfBounds(subItem);
  return static_cast<int>(subItem);
}

std::vector<int> SortedOrder(const std::vector<EntryRow>& rows, CompareRows compare,
                             intptr_t param) {
  std::vector<int> order(rows.size());
  if (compare == CompareColumnValues) {
    // The same answers as the compare gives, from each cell read once rather than at every
    // comparison: a million rows sort in a blink instead of seconds.
    struct Keyed {
      int64_t value;
      int row;
    };
    const int subItem = SubItemOfColumn(param);
    std::vector<Keyed> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      keyed[i] = Keyed{StrToInt64(rows[i].SubItem(subItem)), static_cast<int>(i)};
    }
    // Integers are a proper order, so the library's stable sort is safe here and gives exactly
    // the merge sort's result: ascending, equal values in their old order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.value < b.value; });
    for (size_t i = 0; i < rows.size(); ++i) order[i] = keyed[i].row;
    return order;
  }
  for (size_t i = 0; i < rows.size(); ++i) order[i] = static_cast<int>(i);
  MergeSort(order, [&](int a, int b) {
    return compare(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)], param) > 0;
  });
  return order;
}

}  // namespace

EntryRow::EntryRow(std::string kind, std::string name, std::string size, std::string disc)
    : cells_{std::move(kind), std::move(name), std::move(size), std::move(disc)} {}

const std::string& EntryRow::SubItem(int index) const {
  if (index < 0 || index >= ColumnCount - 1) ThrowOutOfBounds(index);
  return cells_[static_cast<size_t>(index) + 1];
}

const std::string& EntryRow::Cell(int column) const {
  if (column == 0) return cells_[0];
  return SubItem(column - 1);
}

void EntryRow::SetCell(int column, std::string text) {
  if (column < 0 || column >= ColumnCount) ThrowOutOfBounds(int64_t{column} - 1);
  cells_[static_cast<size_t>(column)] = std::move(text);
}

void EntryTable::Append(std::string kind, std::string name, std::string size, std::string disc) {
  rows_.emplace_back(std::move(kind), std::move(name), std::move(size), std::move(disc));
}

void EntryTable::Clear() { rows_.clear(); }

const EntryRow& EntryTable::Row(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) ThrowOutOfBounds(index);
  return rows_[static_cast<size_t>(index)];
}

void EntryTable::SetCell(int row, int column, std::string text) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) ThrowOutOfBounds(row);
  rows_[static_cast<size_t>(row)].SetCell(column, std::move(text));
}

void EntryTable::CustomSort(CompareRows compare, intptr_t param) {
  if (rows_.size() < 2) return;
  // The rows move only once the order is complete, so a compare that throws leaves them as they
  // were. Then each row moves once, in place, following the cycles of the permutation: no second
  // table of a million rows is built.
  std::vector<int> order = SortedOrder(rows_, compare, param);
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == static_cast<int>(start)) continue;
    EntryRow held = std::move(rows_[start]);
    size_t to = start;
    for (;;) {
      const auto from = static_cast<size_t>(order[to]);
      order[to] = static_cast<int>(to);
      if (from == start) {
        rows_[to] = std::move(held);
        break;
      }
      rows_[to] = std::move(rows_[from]);
      to = from;
    }
  }
}

int32_t CompareColumnValues(const EntryRow& row1, const EntryRow& row2, intptr_t column) {
  const int index = SubItemOfColumn(column);
  const int64_t value1 = StrToInt64(row1.SubItem(index));
  const int64_t value2 = StrToInt64(row2.SubItem(index));
  return value1 > value2 ? 1 : -1;
}

}  // namespace discsplit
