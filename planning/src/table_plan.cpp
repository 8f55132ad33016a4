#include <utility>

#include "discsplit/platform/convert.h"
#include "discsplit/survey/folder_listing.h"
#include "plan_internal.h"

namespace discsplit {
namespace {

// The rows of the window's table as entries: the size cells read back as the window reads them
// (throws ConvertError), the kind from its cell.
std::vector<Entry> EntriesOf(const EntryTable& table, SizeCellRead read) {
  std::vector<Entry> entries(static_cast<size_t>(table.Count()));
  for (int row = 0; row < table.Count(); ++row) {
    Entry& entry = entries[static_cast<size_t>(row)];
    const std::string& size = table.Cell(row, SizeColumn);
    entry.sizeKB = read == SizeCellRead::Int32 ? StrToInt(size) : StrToInt64(size);
    entry.kind =
        table.Cell(row, KindColumn) == FolderKindText() ? EntryKind::Folder : EntryKind::File;
    entry.name = table.Cell(row, NameColumn);
  }
  return entries;
}

// Shows the plan in the table: each row's disc, or, where folders were split, the plan's rows.
void ShowPlan(EntryTable& table, const DiscPlan& plan, bool split) {
  if (split) {
    table = TableOf(plan.entries);
    return;
  }
  for (int row = 0; row < table.Count(); ++row) {
    table.SetCell(row, DiscColumn, IntToStr(plan.entries[static_cast<size_t>(row)].disc));
  }
}

}  // namespace

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options, std::vector<TPackItem>& packItems) {
  // The window's compute sorts by its size column as a click on that header does.
  table.CustomSort(CompareColumnValues, SizeColumn);
  std::vector<Entry> entries = EntriesOf(table, options.sizeRead);
  bool split = false;
  DiscPlan plan =
      plan_detail::IsClassicPlan(options)
          ? plan_detail::ClassicAssignment(std::move(entries), options, packItems)
          : plan_detail::PackedAssignment(std::move(entries), chosenDir, options, nullptr, split);
  ShowPlan(table, plan, split);
  plan_detail::AddScript(plan, chosenDir, options);
  return plan;
}

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options) {
  std::vector<TPackItem> packItems;
  return ComputeDiscPlan(table, chosenDir, options, packItems);
}

}  // namespace discsplit
