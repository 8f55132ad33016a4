#include "discsplit/planning/disc_plan.h"

namespace discsplit {

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options, std::vector<TPackItem>& packItems) {
  table.CustomSort(CompareColumnValues, SizeColumn);
  DiscPlan plan;
  plan.discCount = AssignTable(table, packItems, options.sizeRead);
  // An earlier split left disc folders here, listed or made since; moving into them could lose
  // data.
  CheckDiscFolders(table, plan.discCount, chosenDir);
  plan.scriptLines = BuildScriptLines(options.flavour, chosenDir, plan.discCount, table);
  return plan;
}

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options) {
  std::vector<TPackItem> packItems;
  return ComputeDiscPlan(table, chosenDir, options, packItems);
}

}  // namespace discsplit
