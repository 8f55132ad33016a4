#pragma once
// The clock of the fewest-discs search: its budget, the stop request and the progress reports.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "discsplit/planning/packing.h"

namespace discsplit::packing_detail {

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

}  // namespace discsplit::packing_detail
