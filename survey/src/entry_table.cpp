#include "discsplit/survey/entry_table.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "discsplit/platform/convert.h"

namespace discsplit {
namespace {

[[noreturn]] void ThrowOutOfBounds(int64_t index) {
  throw ListIndexError("List index out of bounds (" + IntToStr(index) + ")");
}

// Bottom-up merge sort of row indices. It only ever asks whether one row goes after another,
// takes each index exactly once per pass and runs a fixed number of passes, so it ends with a
// permutation whatever the answers are, even from a compare that contradicts itself. Rows that
// do not go after each other keep their order.
std::vector<int> SortedOrder(const std::vector<EntryRow>& rows, CompareRows compare,
                             intptr_t param) {
  const size_t count = rows.size();
  std::vector<int> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
  std::vector<int> merged(count);

  for (size_t width = 1; width < count; width *= 2) {
    for (size_t left = 0; left < count; left += 2 * width) {
      const size_t middle = std::min(left + width, count);
      const size_t right = std::min(left + 2 * width, count);
      size_t a = left;
      size_t b = middle;
      size_t out = left;
      while (a < middle && b < right) {
        if (compare(rows[static_cast<size_t>(order[a])], rows[static_cast<size_t>(order[b])],
                    param) > 0) {
          merged[out++] = order[b++];
        } else {
          merged[out++] = order[a++];
        }
      }
      while (a < middle) merged[out++] = order[a++];
      while (b < right) merged[out++] = order[b++];
    }
    order.swap(merged);
  }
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
  // The rows move only once the order is complete: a compare that throws leaves them as they
  // were, and each row's strings move once instead of at every step of the sort.
  const std::vector<int> order = SortedOrder(rows_, compare, param);
  std::vector<EntryRow> sorted;
  sorted.reserve(rows_.size());
  for (const int index : order) sorted.push_back(std::move(rows_[static_cast<size_t>(index)]));
  rows_.swap(sorted);
}

int32_t CompareColumnValues(const EntryRow& row1, const EntryRow& row2, intptr_t column) {
  // The column's sub-item is column - 1, so the caption column asks for sub-item -1 and fails.
  const int64_t subItem = static_cast<int64_t>(column) - 1;
  if (subItem < 0 || subItem >= ColumnCount - 1) ThrowOutOfBounds(subItem);
  const int index = static_cast<int>(subItem);
  const int64_t value1 = StrToInt64(row1.SubItem(index));
  const int64_t value2 = StrToInt64(row2.SubItem(index));
  return value1 > value2 ? 1 : -1;
}

}  // namespace discsplit
