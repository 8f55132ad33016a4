#pragma once
// The compute action, once for every front end: sort the entry table by size, assign the discs,
// check the chosen folder's disc folders and build the script's lines.

#include <cstdint>
#include <string>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/survey/entry_table.h"

namespace discsplit {

// How a plan is made. Each member has the window's behaviour as its default; a choice added
// later comes as a member with a default too, so a caller that does not make it stays as it is.
struct PlanOptions {
  SizeCellRead sizeRead = SizeCellRead::Int32;
  ScriptFlavour flavour = NativeScriptFlavour();
};

struct DiscPlan {
  int32_t discCount = 0;
  std::vector<std::string> scriptLines;  // without line ends; ScriptText makes the file's bytes
};

// Sorts `table` by size, writes every row's disc into it and builds the script that makes the
// disc folders in `chosenDir` (empty: none was chosen) and moves the entries into them.
// `packItems` holds one record a row while this runs and is left for the caller to empty.
// Throws ConvertError for a size cell the read refuses (the table is sorted, no disc cell is
// written) and PlanError as BuildScriptPlan does or when a disc folder is taken
// (CheckDiscFolders); the disc cells are written then.
[[nodiscard]] DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                                       const PlanOptions& options,
                                       std::vector<TPackItem>& packItems);
[[nodiscard]] DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                                       const PlanOptions& options = {});

}  // namespace discsplit
