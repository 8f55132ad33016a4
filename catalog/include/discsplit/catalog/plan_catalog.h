#pragma once
// A computed plan as the catalogue takes it.

#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/entry_table.h"

namespace discsplit {

// Each row of a planned table (a top-level entry, or a part of a split folder named by its
// path) with the disc its disc cell names.
[[nodiscard]] std::vector<CatalogRoot> CatalogRootsOf(const EntryTable& table);

// The plan's figures of each disc, in its own unit (KB, or sectors of the disc's image).
[[nodiscard]] std::vector<CatalogDisc> CatalogDiscsOf(const DiscPlan& plan);

}  // namespace discsplit
