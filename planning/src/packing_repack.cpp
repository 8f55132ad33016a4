// One bin fewer by letting bins run over and repacking two or three of them at a time until
// none does. Where the entries fill the discs to within a hair (photo months: a few thousand
// sectors of room over hundreds of discs), the pool of the local moves rarely empties: its last
// item needs a room that no single swap opens. Overflow, unlike a pool, can be passed on from
// bin to bin in small steps, and a repack of a few bins tries every way to share their items.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "packing_internal.h"

namespace discsplit::packing_detail {

namespace {

class Repacking {
 public:
  Repacking(std::span<const int64_t> sizes, int64_t capacity, SearchClock& clock,
            std::chrono::steady_clock::time_point deadline)
      : sizes_(sizes),
        capacity_(capacity),
        clock_(clock),
        deadline_(deadline),
        random_(0x0badcafeU + sizes.size()) {}

  Assignment Run(const Assignment& start, int32_t lowerBound) {
    Assignment best = start;
    Load(start);
    // Items need a bin, whatever a bound of what is left after fixing bins says.
    while (best.bins > std::max(lowerBound, 1) && !OutOfTime()) {
      DropLeastFilled();
      if (!Settle()) break;
      best = Store();
      clock_.Improved(best.bins);
    }
    return best;
  }

 private:
  [[nodiscard]] int64_t Over(int64_t load) const { return load > capacity_ ? load - capacity_ : 0; }

  [[nodiscard]] bool OutOfTime() {
    if (clock_.Expired()) return true;
    if (++asked_ % 64 != 0) return false;
    return std::chrono::steady_clock::now() >= deadline_;
  }

  void Load(const Assignment& assignment) {
    bins_.assign(static_cast<size_t>(assignment.bins), {});
    loads_.assign(bins_.size(), 0);
    for (size_t item = 0; item < assignment.bin.size(); ++item) {
      const auto bin = static_cast<size_t>(assignment.bin[item]);
      bins_[bin].push_back(static_cast<int32_t>(item));
      loads_[bin] += sizes_[item];
    }
  }

  // Bins emptied by a repack are dropped: they only make the plan better.
  [[nodiscard]] Assignment Store() {
    for (size_t b = bins_.size(); b-- > 0;) {
      if (!bins_[b].empty()) continue;
      bins_.erase(bins_.begin() + static_cast<std::ptrdiff_t>(b));
      loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(b));
    }
    Assignment assignment;
    assignment.bin.assign(sizes_.size(), -1);
    assignment.bins = static_cast<int32_t>(bins_.size());
    for (size_t b = 0; b < bins_.size(); ++b) {
      for (const int32_t item : bins_[b]) assignment.bin[static_cast<size_t>(item)] = static_cast<int32_t>(b);
    }
    return assignment;
  }

  // The least-filled bin's items go, largest first, onto whichever bin is then least filled.
  void DropLeastFilled() {
    const auto victim = static_cast<size_t>(
        std::min_element(loads_.begin(), loads_.end()) - loads_.begin());
    std::vector<int32_t> items = std::move(bins_[victim]);
    bins_.erase(bins_.begin() + static_cast<std::ptrdiff_t>(victim));
    loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(victim));
    std::sort(items.begin(), items.end(), [this](int32_t a, int32_t b) { return SizeOf(a) > SizeOf(b); });
    for (const int32_t item : items) {
      const auto b = static_cast<size_t>(std::min_element(loads_.begin(), loads_.end()) - loads_.begin());
      bins_[b].push_back(item);
      loads_[b] += SizeOf(item);
    }
    overflowing_.clear();
    for (size_t b = 0; b < bins_.size(); ++b) {
      if (loads_[b] > capacity_) overflowing_.push_back(b);
    }
  }

  // Repacks until no bin runs over; false when the time ran out first.
  bool Settle() {
    if (bins_.size() < 2) return overflowing_.empty();
    std::uniform_int_distribution<size_t> anyBin(0, bins_.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    while (!overflowing_.empty()) {
      if (OutOfTime()) return false;
      // Half the repacks start from a bin that runs over; the others gather room elsewhere,
      // which is what lets the next repack of a bin that runs over succeed.
      group_.clear();
      if (percent(random_) < 50) {
        std::uniform_int_distribution<size_t> anyOver(0, overflowing_.size() - 1);
        group_.push_back(overflowing_[anyOver(random_)]);
      } else {
        group_.push_back(anyBin(random_));
      }
      const size_t wanted = percent(random_) < ThreeBinShare ? 3 : 2;
      for (int attempt = 0; attempt < 8 && group_.size() < wanted; ++attempt) {
        const size_t b = anyBin(random_);
        if (std::find(group_.begin(), group_.end(), b) == group_.end()) group_.push_back(b);
      }
      if (group_.size() < 2) continue;
      Repack(percent(random_) < WanderShare);
    }
    return true;
  }

  // Shares the group's items out again: the least overflow, and among those the room gathered
  // in the fewest bins (the largest sum of squared loads); or, wandering, any sharing that runs
  // over no more than now, so that the search leaves the places where it is stuck.
  void Repack(bool wander) {
    const size_t k = group_.size();
    free_.clear();
    base_.assign(k, 0);
    for (size_t g = 0; g < k; ++g) {
      for (const int32_t item : bins_[group_[g]]) free_.push_back({item, g});
    }
    // Too many items to try every sharing: a random few move, the rest stay where they are.
    const size_t maxFree = k == 2 ? MaxFreeOfTwo : MaxFreeOfThree;
    if (free_.size() > maxFree) {
      std::shuffle(free_.begin(), free_.end(), random_);
      for (size_t i = maxFree; i < free_.size(); ++i) base_[free_[i].bin] += SizeOf(free_[i].item);
      free_.resize(maxFree);
    }
    std::sort(free_.begin(), free_.end(),
              [this](const Placed& a, const Placed& b) { return SizeOf(a.item) > SizeOf(b.item); });
    int64_t overNow = 0;
    for (size_t g = 0; g < k; ++g) overNow += Over(loads_[group_[g]]);
    bestOver_ = overNow;
    bestSpread_ = -1.0;
    ties_ = 0;
    wander_ = wander;
    choice_.assign(free_.size(), 0);
    best_.clear();
    trial_ = base_;
    Share(0, 0);
    if (best_.empty()) return;  // nothing as good as now was met
    for (size_t g = 0; g < k; ++g) {
      std::vector<int32_t>& items = bins_[group_[g]];
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [&](int32_t item) {
                                   return std::any_of(free_.begin(), free_.end(),
                                                      [item](const Placed& p) { return p.item == item; });
                                 }),
                  items.end());
    }
    for (size_t i = 0; i < free_.size(); ++i) {
      bins_[group_[best_[i]]].push_back(free_[i].item);
    }
    for (size_t g = 0; g < k; ++g) {
      int64_t load = 0;
      for (const int32_t item : bins_[group_[g]]) load += SizeOf(item);
      loads_[group_[g]] = load;
      const auto it = std::find(overflowing_.begin(), overflowing_.end(), group_[g]);
      if (load > capacity_ && it == overflowing_.end()) overflowing_.push_back(group_[g]);
      if (load <= capacity_ && it != overflowing_.end()) overflowing_.erase(it);
    }
  }

  // Depth first over the free items, each into one bin of the group; `over` is what the bins
  // run over so far, which only grows.
  void Share(size_t i, int64_t over) {
    if (over > bestOver_) return;
    if (i == free_.size()) {
      Consider(over);
      return;
    }
    const int64_t size = SizeOf(free_[i].item);
    for (size_t g = 0; g < group_.size(); ++g) {
      // Bins of equal load lead to the same sharings.
      bool seen = false;
      for (size_t h = 0; h < g; ++h) seen = seen || trial_[h] == trial_[g];
      if (seen) continue;
      const int64_t added = Over(trial_[g] + size) - Over(trial_[g]);
      trial_[g] += size;
      choice_[i] = g;
      Share(i + 1, over + added);
      trial_[g] -= size;
    }
  }

  void Consider(int64_t over) {
    if (wander_) {
      // Any sharing within the overflow of now, each as likely (reservoir sampling).
      ++ties_;
      std::uniform_int_distribution<int64_t> pick(0, ties_ - 1);
      if (pick(random_) == 0) best_ = choice_;
      return;
    }
    double spread = 0.0;
    for (const int64_t load : trial_) spread += static_cast<double>(load) * static_cast<double>(load);
    if (over < bestOver_ || spread > bestSpread_) {
      bestOver_ = over;
      bestSpread_ = spread;
      best_ = choice_;
      ties_ = 1;
    } else if (spread == bestSpread_) {
      ++ties_;
      std::uniform_int_distribution<int64_t> pick(0, ties_ - 1);
      if (pick(random_) == 0) best_ = choice_;
    }
  }

  [[nodiscard]] int64_t SizeOf(int32_t item) const { return sizes_[static_cast<size_t>(item)]; }

  struct Placed {
    int32_t item;
    size_t bin;  // in the group, where the item was
  };

  // Sharings of 16 items in two bins or 10 in three: at most 65,536 or 59,049 leaves.
  static constexpr size_t MaxFreeOfTwo = 16;
  static constexpr size_t MaxFreeOfThree = 10;
  static constexpr int ThreeBinShare = 30;  // percent of the repacks
  static constexpr int WanderShare = 30;

  std::span<const int64_t> sizes_;
  int64_t capacity_;
  SearchClock& clock_;
  std::chrono::steady_clock::time_point deadline_;
  std::mt19937_64 random_;
  uint32_t asked_ = 0;
  std::vector<std::vector<int32_t>> bins_;
  std::vector<int64_t> loads_;
  std::vector<size_t> overflowing_;
  // The repack in hand.
  std::vector<size_t> group_;
  std::vector<Placed> free_;
  std::vector<int64_t> base_;
  std::vector<int64_t> trial_;
  std::vector<size_t> choice_;
  std::vector<size_t> best_;
  int64_t bestOver_ = 0;
  double bestSpread_ = 0.0;
  int64_t ties_ = 0;
  bool wander_ = false;
};

}  // namespace

Assignment SearchByRepacking(std::span<const int64_t> sizes, int64_t capacity,
                             const Assignment& start, int32_t lowerBound, SearchClock& clock,
                             std::chrono::steady_clock::time_point deadline) {
  if (start.bins <= lowerBound || start.bins < 2) return start;
  Repacking search(sizes, capacity, clock, deadline);
  return search.Run(start, lowerBound);
}

}  // namespace discsplit::packing_detail
