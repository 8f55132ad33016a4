#include "discsplit/planning/disc_plan.h"

#include "discsplit/platform/files.h"

namespace discsplit {

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options, std::vector<TPackItem>& packItems) {
  table.CustomSort(CompareColumnValues, SizeColumn);
  DiscPlan plan;
  plan.discCount = AssignTable(table, packItems, options.sizeRead);
  // An earlier split left disc folders here, listed or made since; moving into them could lose
  // data.
  CheckDiscFolders(table, plan.discCount, chosenDir);
  // The script names the folder the listing read, by the full path the system resolves, with
  // no link left for the script to follow if it is replaced later.
  const std::string scriptDir = chosenDir.empty() ? chosenDir : ResolveFolderPath(chosenDir);
  plan.scriptLines = BuildScriptLines(options.flavour, scriptDir, plan.discCount, table);
  return plan;
}

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options) {
  std::vector<TPackItem> packItems;
  return ComputeDiscPlan(table, chosenDir, options, packItems);
}

}  // namespace discsplit
