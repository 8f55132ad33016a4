#include "discsplit/planning/packing.h"

#include "discsplit/platform/language.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "packing_internal.h"

namespace discsplit {

namespace {

using packing_detail::Assignment;

// Up to this many entries the exact search gets what the moves leave of the budget; beyond, it
// rarely closes in a second and the moves make better use of the time.
constexpr size_t ExactSearchItems = 60;
// Bins the moves may fail to empty in a row before the LP bound is computed, and before a small
// instance goes to the exact search.
constexpr int32_t MovesBeforeBound = 1;
constexpr int32_t MovesBeforeExact = 20;
// The LP bound's simplex and knapsack grow with the square of the entries over 1/20 of a disc;
// with more of them it rarely closes within a second and the moves get the time instead.
constexpr std::ptrdiff_t LpRowsWithinBudget = 400;
// From this many on, the LP first runs on sizes rounded down to 1/CoarseGrid of a disc: at most
// that many rows, a tenth of a second for 1,000 movies, at the real LP bound or a disc below it;
// the real one may take seconds to close from 200 rows on.
constexpr std::ptrdiff_t CoarseLpRows = 150;
constexpr int64_t CoarseGrid = 500;

void Validate(const PackRequest& request) {
  if (request.capacity < 1 || request.capacity > MaxPackCapacity) {
    throw std::invalid_argument("disc capacity out of range: " + std::to_string(request.capacity));
  }
  if (std::any_of(request.sizes.begin(), request.sizes.end(), [](int64_t s) { return s < 0; })) {
    throw std::invalid_argument("negative entry size");
  }
  if (request.strategy == PackStrategy::InOrder && request.names.size() != request.sizes.size()) {
    throw std::invalid_argument("in-order packing needs one name an entry");
  }
}

// The classic fill: entries ascending by cost (ties by index), as the sorted table hands them
// over. Room one larger turns its "strictly smaller than what is left" into "fits".
void PackLargestFirst(std::span<const int64_t> costs, int64_t capacity, std::vector<int32_t>& disc) {
  std::vector<size_t> order(costs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&costs](size_t a, size_t b) { return costs[a] < costs[b]; });
  std::vector<int64_t> ascending(costs.size());
  for (size_t i = 0; i < order.size(); ++i) ascending[i] = costs[order[i]];
  std::vector<int32_t> filled(costs.size());
  static_cast<void>(FillLargestFirst(ascending, capacity + 1, filled));
  for (size_t i = 0; i < order.size(); ++i) disc[order[i]] = filled[i];
}

// Greedy runs: each disc takes entries in name order until the next one no longer fits.
// It needs the fewest discs any split into runs can: let g_k and o_k be the last entry on disc k
// of the greedy split and of any other. g_1 >= o_1, as the greedy disc 1 is the longest run from
// the start that fits. If g_k >= o_k, the other disc k+1 holds o_k+1..o_{k+1}, so the shorter run
// g_k+1..o_{k+1} fits too (sizes are not negative) and the greedy disc k+1 reaches at least
// o_{k+1}. So after as many discs as the other split uses, the greedy one has placed everything.
// Entries too big for a disc are skipped and do not break a run.
void PackInOrder(std::span<const int64_t> sizes, std::span<const std::string> names,
                 int64_t capacity, std::vector<int32_t>& disc) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // std::string compares as unsigned bytes, which is the order a listing of raw names shows.
  std::stable_sort(order.begin(), order.end(), [&names](size_t a, size_t b) {
    return std::string_view(names[a]) < std::string_view(names[b]);
  });
  int32_t current = 0;
  int64_t load = 0;
  for (const size_t i : order) {
    if (sizes[i] > capacity) continue;
    if (current == 0 || load + sizes[i] > capacity) {
      ++current;
      load = 0;
    }
    load += sizes[i];
    disc[i] = current;
  }
}

// Numbers the bins of a found plan from 1 by their largest entry, largest first, like the fill
// does, so that the first disc still holds the largest entry.
void NumberDiscs(std::span<const int64_t> sizes, const std::vector<size_t>& entryOf,
                 const Assignment& plan, std::vector<int32_t>& disc) {
  const auto bins = static_cast<size_t>(plan.bins);
  std::vector<size_t> largest(bins, std::numeric_limits<size_t>::max());
  for (size_t item = 0; item < entryOf.size(); ++item) {
    const auto bin = static_cast<size_t>(plan.bin[item]);
    const size_t entry = entryOf[item];
    if (largest[bin] == std::numeric_limits<size_t>::max() ||
        sizes[entry] > sizes[largest[bin]] ||
        (sizes[entry] == sizes[largest[bin]] && entry < largest[bin])) {
      largest[bin] = entry;
    }
  }
  std::vector<size_t> byLargest(bins);
  std::iota(byLargest.begin(), byLargest.end(), size_t{0});
  std::sort(byLargest.begin(), byLargest.end(), [&](size_t a, size_t b) {
    const size_t ea = largest[a];
    const size_t eb = largest[b];
    return sizes[ea] != sizes[eb] ? sizes[ea] > sizes[eb] : ea < eb;
  });
  std::vector<int32_t> number(bins);
  for (size_t rank = 0; rank < bins; ++rank) number[byLargest[rank]] = static_cast<int32_t>(rank + 1);
  for (size_t item = 0; item < entryOf.size(); ++item) {
    disc[entryOf[item]] = number[static_cast<size_t>(plan.bin[item])];
  }
}

// Largest-first, then the search when it is above the bound, which the search may raise.
// Returns whether the search proved its plan the fewest possible.
bool PackFewest(const PackRequest& request, std::chrono::steady_clock::time_point began,
                int32_t& lowerBound, std::vector<int32_t>& disc) {
  PackLargestFirst(request.sizes, request.capacity, disc);
  const int32_t largestFirst =
      disc.empty() ? 0 : *std::max_element(disc.begin(), disc.end());
  if (largestFirst <= lowerBound) return true;

  // The search works on what dominance leaves after fixing some bins (the same optimum, fewer
  // items); entryOf maps its items back.
  const packing_detail::Reduction reduction =
      packing_detail::ReduceByDominance(request.sizes, request.capacity);
  const auto fixed = static_cast<int32_t>(reduction.fixed.size());
  const std::vector<size_t>& entryOf = reduction.left;
  std::vector<int64_t> sizes;
  for (const size_t entry : entryOf) sizes.push_back(request.sizes[entry]);
  std::vector<int32_t> restDisc(sizes.size(), 0);
  PackLargestFirst(sizes, request.capacity, restDisc);
  Assignment start;
  for (const int32_t d : restDisc) {
    start.bin.push_back(d - 1);
    start.bins = std::max(start.bins, d);
  }
  int32_t restBound = std::max(0, lowerBound - fixed);

  packing_detail::SearchClock clock(began, request.budget, request.stop, request.progress,
                                    largestFirst, lowerBound);
  clock.HoldApart(fixed);
  // Moves first: they often reach the quick bound at once. Then the LP bound, which closes
  // most of the rest, then repacking, then whichever search suits the size for what is left.
  Assignment best = packing_detail::SearchByLocalMoves(sizes, request.capacity, start, restBound,
                                                       MovesBeforeBound, clock);
  // The LP bound of `lpSizes` by `deadline` raises the bounds; its solution, rounded, goes into
  // `solution`.
  const auto raiseBound = [&](std::span<const int64_t> lpSizes,
                              std::chrono::steady_clock::time_point deadline,
                              Assignment& solution) {
    restBound = std::max(restBound, packing_detail::LowerBoundLpFrom(
                                        lpSizes, request.capacity, best, deadline, clock.Stop(),
                                        best.bins, solution));
    lowerBound = std::max(lowerBound, fixed + restBound);
    clock.Raised(lowerBound);
  };
  const auto lpRows = std::count_if(sizes.begin(), sizes.end(), [&request](int64_t size) {
    return size >= request.capacity / 20;
  });
  if (best.bins > restBound && lpRows >= CoarseLpRows && !clock.Expired()) {
    // Rounded down, the sizes pack at least as tightly as the real ones, so their bound holds
    // for these; their LP solution does not, and is dropped.
    const int64_t unit = (request.capacity + CoarseGrid - 1) / CoarseGrid;
    std::vector<int64_t> coarse;
    coarse.reserve(sizes.size());
    // One too big must stay too big; rounding could bring it within a disc.
    for (const int64_t size : sizes) {
      coarse.push_back(size > request.capacity ? size : size / unit * unit);
    }
    // It closes in a tenth of a second or so and stops once it meets the plan, so it may take
    // what is left: a bound cut short is of no use.
    Assignment unusable;
    raiseBound(coarse, clock.End(), unusable);
  }
  if (best.bins > restBound && lpRows <= LpRowsWithinBudget && !clock.Expired()) {
    Assignment rounded;
    raiseBound(sizes, clock.HalfOfRest(), rounded);
    // The LP's solution, rounded, is often closer to the optimum than the moves got.
    if (rounded.bins < best.bins) {
      best = std::move(rounded);
      clock.Improved(best.bins);
    }
  }
  bool proven = best.bins <= restBound;
  if (!proven) {
    // Repacking closes the plans that fill every disc to within a hair; the moves get the rest
    // of the time.
    best = packing_detail::SearchByRepacking(sizes, request.capacity, best, restBound, clock,
                                             clock.HalfOfRest());
    proven = best.bins <= restBound;
  }
  if (!proven) {
    const bool small = sizes.size() <= ExactSearchItems;
    best = packing_detail::SearchByLocalMoves(sizes, request.capacity, best, restBound,
                                              small ? MovesBeforeExact : -1, clock);
    proven = best.bins <= restBound;
    if (!proven && small) {
      proven = packing_detail::SearchExactly(sizes, request.capacity, restBound, best, clock);
    }
  }
  clock.Finish();
  // Entries of size zero were left out; they join the first disc, which they open when alone.
  std::vector<size_t> zeros;
  for (size_t entry = 0; entry < disc.size(); ++entry) {
    if (disc[entry] != 0 && request.sizes[entry] == 0) zeros.push_back(entry);
  }
  const int32_t found = std::max(fixed + best.bins, zeros.empty() ? 0 : 1);
  if (found >= largestFirst) return proven && found == largestFirst;
  // The fixed bins first, then the search's.
  std::vector<size_t> allEntries;
  Assignment plan;
  for (size_t b = 0; b < reduction.fixed.size(); ++b) {
    for (const size_t entry : reduction.fixed[b]) {
      allEntries.push_back(entry);
      plan.bin.push_back(static_cast<int32_t>(b));
    }
  }
  for (size_t item = 0; item < entryOf.size(); ++item) {
    allEntries.push_back(entryOf[item]);
    plan.bin.push_back(fixed + best.bin[item]);
  }
  for (const size_t entry : zeros) {
    allEntries.push_back(entry);
    plan.bin.push_back(0);
  }
  plan.bins = found;
  NumberDiscs(request.sizes, allEntries, plan, disc);
  return proven;
}

}  // namespace

PackPlan Pack(const PackRequest& request) {
  const auto began = std::chrono::steady_clock::now();
  Validate(request);
  PackPlan plan;
  plan.disc.assign(request.sizes.size(), 0);
  plan.lowerBound = BestLowerBound(request.sizes, request.capacity);
  switch (request.strategy) {
    case PackStrategy::LargestFirst:
      PackLargestFirst(request.sizes, request.capacity, plan.disc);
      break;
    case PackStrategy::InOrder:
      PackInOrder(request.sizes, request.names, request.capacity, plan.disc);
      break;
    case PackStrategy::Fewest:
      plan.proven = PackFewest(request, began, plan.lowerBound, plan.disc);
      break;
  }
  plan.discCount = plan.disc.empty() ? 0 : *std::max_element(plan.disc.begin(), plan.disc.end());
  plan.proven = plan.proven || plan.discCount <= plan.lowerBound;
  return plan;
}

PlanVerdict VerdictOf(const PackPlan& plan) {
  return PlanVerdict{plan.discCount, plan.proven ? plan.discCount : plan.lowerBound, plan.proven};
}

std::string PlanVerdictText(const PlanVerdict& verdict) {
  // i18n/discsplit_en.ts holds the English under "Packing", a singular and a plural each.
  const std::string discs = std::to_string(verdict.discs);
  if (verdict.fewest) {
    return Arg(Tr("Packing", "%1 张光盘——已是最少", verdict.discs == 1 ? "one" : "many"), {discs});
  }
  return Arg(Tr("Packing", "%1 张光盘——至少需要 %2 张", verdict.atLeast == 1 ? "one" : "many"),
             {discs, std::to_string(verdict.atLeast)});
}

}  // namespace discsplit
