#include "search_clock.h"

#include <algorithm>
#include <utility>

namespace discsplit::packing_detail {

namespace {

constexpr std::chrono::milliseconds ReportEvery{50};

}  // namespace

SearchClock::SearchClock(std::chrono::steady_clock::time_point start,
                         std::chrono::milliseconds budget, std::stop_token stop,
                         const std::function<void(const PackProgress&)>& progress, int32_t discs,
                         int32_t lowerBound)
    : start_(start),
      lastReport_(std::chrono::steady_clock::now()),
      budget_(budget),
      // A fiftieth of the budget, at most 20 ms, is kept for the step in hand when the search
      // ends and for numbering the discs, so that the whole stays within the budget.
      end_(start + budget -
           std::min<std::chrono::steady_clock::duration>(budget / 50,
                                                         std::chrono::milliseconds(20))),
      stop_(std::move(stop)),
      progress_(progress),
      discs_(discs),
      lowerBound_(lowerBound) {
  Report();
}

std::chrono::milliseconds SearchClock::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_);
}

bool SearchClock::Expired() {
  if (expired_) return true;
  if (stop_.stop_requested()) {
    expired_ = true;
    return true;
  }
  // The search asks very often; reading the clock each time would cost a third of it.
  if (++asked_ % 16 != 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now >= end_) {
    expired_ = true;
    return true;
  }
  if (now - lastReport_ >= ReportEvery) Report();
  return false;
}

void SearchClock::Improved(int32_t discs) {
  discs_ = std::min(discs_, fixed_ + discs);
  Report();
}

void SearchClock::Raised(int32_t lowerBound) {
  lowerBound_ = lowerBound;
  Report();
}

void SearchClock::Finish() { Report(); }

std::chrono::steady_clock::time_point SearchClock::HalfOfRest() const {
  const auto now = std::chrono::steady_clock::now();
  return now >= end_ ? now : now + (end_ - now) / 2;
}

void SearchClock::Report() {
  lastReport_ = std::chrono::steady_clock::now();
  if (progress_)
    progress_(PackProgress{std::min(Elapsed(), budget_), budget_, discs_, lowerBound_});
}

}  // namespace discsplit::packing_detail
