#pragma once
// The search behind the fewest-discs strategy, on the entries that fit a disc only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "discsplit/planning/packing.h"

namespace discsplit::packing_detail {

// Bin of each item, from 0, and the number of bins.
struct Assignment {
  std::vector<int32_t> Bin;
  int32_t Bins = 0;
};

// Bins that some optimum holds as they are, and the items left for the others.
struct Reduction {
  std::vector<std::vector<size_t>> Fixed;  // items of each fixed bin
  std::vector<size_t> Left;
};

// Items too big for a bin and items of size zero are in neither.
[[nodiscard]] Reduction ReduceByDominance(std::span<const int64_t> sizes, int64_t capacity);

// The budget, the stop request and the progress reports of one search.
class SearchClock {
 public:
  // `start`: when the packing began, so that what came before the search counts too.
  SearchClock(std::chrono::steady_clock::time_point start, std::chrono::milliseconds budget,
              std::stop_token stop, const std::function<void(const PackProgress&)>& progress,
              int32_t discs, int32_t lowerBound);

  // Budget spent or stop requested; reports progress now and then while asked.
  [[nodiscard]] bool Expired();
  // Discs of the best plan of the items searched, beside `fixed` bins held apart.
  void HoldApart(int32_t fixed) { fixed_ = fixed; }
  void Improved(int32_t discs);
  void Raised(int32_t lowerBound);
  void Finish();
  // Half of what is left of the budget from now: a share for one step of the search.
  [[nodiscard]] std::chrono::steady_clock::time_point HalfOfRest() const;
  [[nodiscard]] std::chrono::steady_clock::time_point End() const { return end_; }
  [[nodiscard]] const std::stop_token& Stop() const { return stop_; }

 private:
  [[nodiscard]] std::chrono::milliseconds Elapsed() const;
  void Report();

  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastReport_;
  std::chrono::milliseconds budget_;
  std::chrono::steady_clock::time_point end_;  // of the search, within the budget
  std::stop_token stop_;
  const std::function<void(const PackProgress&)>& progress_;
  int32_t discs_;
  int32_t lowerBound_;
  int32_t fixed_ = 0;
  uint32_t asked_ = 0;
  bool expired_ = false;
};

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
