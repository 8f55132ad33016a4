#pragma once
// The search behind the fewest-discs strategy, on the entries that fit a disc only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "discsplit/planning/packing.h"
#include "search_clock.h"

namespace discsplit::packing_detail {

// Bin of each item, from 0, and the number of bins.
struct Assignment {
  std::vector<int32_t> bin;
  int32_t bins = 0;
};

// Bins that some optimum holds as they are, and the items left for the others.
struct Reduction {
  std::vector<std::vector<size_t>> fixed;  // items of each fixed bin
  std::vector<size_t> left;
};

// Items too big for a bin and items of size zero are in neither.
[[nodiscard]] Reduction ReduceByDominance(std::span<const int64_t> sizes, int64_t capacity);

// Moves and swaps between the bins and a pool of items taken out of the least-filled bin, until
// the pool is empty (one bin fewer) or the clock ends. Returns the best assignment found, never
// one with more bins than `start`. Gives up after `maxFailures` bins it could not empty in a row
// (never when negative).
[[nodiscard]] Assignment SearchByLocalMoves(std::span<const int64_t> sizes, int64_t capacity,
                                            const Assignment& start, int32_t lowerBound,
                                            int32_t maxFailures, SearchClock& clock);

// One bin fewer at a time: the least-filled bin's items are put where they run over, and groups
// of two or three bins are repacked until none does. Returns the best assignment found by
// `deadline`, never one with more bins than `start`.
[[nodiscard]] Assignment SearchByRepacking(std::span<const int64_t> sizes, int64_t capacity,
                                           const Assignment& start, int32_t lowerBound,
                                           SearchClock& clock,
                                           std::chrono::steady_clock::time_point deadline);

// Branch and bound over every assignment; improves `best` in place. True when it finished, so
// that `best` is proven to have the fewest bins.
[[nodiscard]] bool SearchExactly(std::span<const int64_t> sizes, int64_t capacity,
                                 int32_t lowerBound, Assignment& best, SearchClock& clock);

// LowerBoundLp with the patterns of `start` (a plan of the same items) offered first; `rounded`
// receives a plan read off the LP's last solution.
[[nodiscard]] int32_t LowerBoundLpFrom(std::span<const int64_t> sizes, int64_t capacity,
                                       const Assignment& start,
                                       std::chrono::steady_clock::time_point deadline,
                                       const std::stop_token& stop, int32_t enough,
                                       Assignment& rounded);

}  // namespace discsplit::packing_detail
