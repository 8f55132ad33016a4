#pragma once
// The entry table: the window's rows, one for each top-level entry of the chosen folder, four
// text cells a row, made from the survey's entries (TableOf). Its sizes and disc numbers are
// decimal text, read back as numbers where the window's own behaviour reads them: its header
// sort and its compute (ComputeDiscPlan).

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace discsplit {

// Message: "List index out of bounds (<index>)".
class ListIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum Column : int { KindColumn = 0, NameColumn = 1, SizeColumn = 2, DiscColumn = 3 };
inline constexpr int ColumnCount = 4;

// The header texts as stored, in column order (UTF-8). The window and the command line's listing
// show them through ColumnHeader, in the chosen language.
inline constexpr std::array<std::string_view, ColumnCount> ColumnHeaderSources = {
    "类型", "名称", "光盘中占用大小(单位KB)", "盘号"};
[[nodiscard]] std::string ColumnHeader(Column column);

// Column 0 is the row's caption; columns 1 to 3 are its sub-items 0 to 2.
class EntryRow {
 public:
  EntryRow() = default;
  EntryRow(std::string kind, std::string name, std::string size, std::string disc);

  [[nodiscard]] const std::string& Caption() const { return cells_[0]; }
  [[nodiscard]] const std::string& SubItem(int index) const;  // throws ListIndexError
  [[nodiscard]] const std::string& Cell(int column) const;    // throws ListIndexError
  void SetCell(int column, std::string text);                 // throws ListIndexError

 private:
  std::array<std::string, ColumnCount> cells_;
};

// Answers >0 when row1 goes after row2, otherwise row1 goes before row2; never needs 0.
using CompareRows = int32_t (*)(const EntryRow& row1, const EntryRow& row2, intptr_t param);

class EntryTable {
 public:
  void Append(std::string kind, std::string name, std::string size, std::string disc);
  void Clear();
  [[nodiscard]] int Count() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] const EntryRow& Row(int index) const;  // throws ListIndexError
  [[nodiscard]] const std::string& Cell(int row, int column) const { return Row(row).Cell(column); }
  void SetCell(int row, int column, std::string text);

  // Reorders whole rows by `compare`'s answers. Ends for any compare function, even one that
  // contradicts itself; if it throws, the rows keep the order they had before the sort.
  void CustomSort(CompareRows compare, intptr_t param);

 private:
  std::vector<EntryRow> rows_;
};

// Ascending numeric order of column `column` (the param), values read as 64-bit integers;
// equal values answer -1 both ways round. Throws ListIndexError or ConvertError.
int32_t CompareColumnValues(const EntryRow& row1, const EntryRow& row2, intptr_t column);

}  // namespace discsplit
