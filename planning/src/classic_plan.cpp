/*
 * Gives each entry a pack item, lets AssignDiscs number the discs, then carries those numbers back
 * through RowIndex while gathering each disc's use, the entries too big for any disc and the sizes
 * for the lower bound.
 */
#include <algorithm>
#include <utility>

#include "plan_internal.h"

namespace discsplit::plan_detail {

DiscPlan ClassicAssignment(std::vector<Entry> entries, const PlanOptions& options,
                           std::vector<TPackItem>& packItems) {
  packItems.assign(entries.size(), TPackItem{});
  for (size_t i = 0; i < entries.size(); ++i) {
    TPackItem& item = packItems[i];
    item.RowIndex = static_cast<int32_t>(i);
    // An entry of 0 KB packs as 1 KB, but disc.used still adds its real 0.
    item.SizeKB = entries[i].sizeKB == 0 ? 1 : entries[i].sizeKB;
  }
  DiscPlan plan;
  plan.discCount = AssignDiscs(packItems, DiscCapacityKB);
  plan.medium = options.medium;
  plan.capacity = DiscCapacityKB;
  plan.discs.resize(static_cast<size_t>(plan.discCount));
  std::vector<int64_t> placed;
  for (const TPackItem& item : packItems) {
    Entry& entry = entries[static_cast<size_t>(item.RowIndex)];
    entry.disc = item.Disc;
    if (item.Disc < 1) {
      plan.tooBig.push_back(entry.name);
      continue;
    }
    DiscUse& disc = plan.discs[static_cast<size_t>(item.Disc - 1)];
    ++disc.entries;
    disc.used += entry.sizeKB;
    placed.push_back(item.SizeKB);
  }
  // The rule places an entry only when it is strictly smaller than what is left.
  plan.lowerBound = BestLowerBound(placed, DiscCapacityKB - 1);
  // AssignDiscs returns 1 even when nothing was placed, so a bound of 0 counts as 1 here.
  plan.proven = plan.discCount == std::max(plan.lowerBound, 1);
  plan.entries = std::move(entries);
  return plan;
}

}  // namespace discsplit::plan_detail
