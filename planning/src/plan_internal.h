#pragma once
// The steps of a plan, shared by the typed entries' plan and the window's table.

#include <string>
#include <vector>

#include "discsplit/planning/disc_plan.h"

namespace discsplit::plan_detail {

// The window's own plan: `dvd`, largest first, nothing split.
[[nodiscard]] bool IsClassicPlan(const PlanOptions& options);

// Entries smallest first, equal sizes in their order: the order the table's size column sorts in.
void SortBySize(std::vector<Entry>& entries);

// The discs of `entries` (sorted by size) by the classic fill, one record of `packItems` an
// entry; the plan without its script.
[[nodiscard]] DiscPlan ClassicAssignment(std::vector<Entry> entries, const PlanOptions& options,
                                         std::vector<TPackItem>& packItems);

// The discs of `entries` (sorted by size) packed as `options` say, on a real medium by what
// each adds to its disc's image; the plan without its script. The shapes come from `tree`, else
// from the folder. `split` tells whether folders were split, the plan's entries then being
// their parts.
[[nodiscard]] DiscPlan PackedAssignment(std::vector<Entry> entries, const std::string& chosenDir,
                                        const PlanOptions& options, const FolderTree* tree,
                                        bool& split);

// Checks the disc folders of a plan made and adds its script.
void AddScript(DiscPlan& plan, const std::string& chosenDir, const PlanOptions& options);

}  // namespace discsplit::plan_detail
