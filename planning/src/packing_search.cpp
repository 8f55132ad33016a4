#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "packing_internal.h"

namespace discsplit::packing_detail {

namespace {

// A pool item or a pair of them, by size, for "the largest that fits in this room".
struct PoolChoice {
  int64_t size = 0;
  int32_t first = -1;   // positions in the pool
  int32_t second = -1;  // -1 for a single item
};

bool BySize(const PoolChoice& a, const PoolChoice& b) { return a.size < b.size; }

// The bins as lists of items, a pool of items on no bin, and the moves between them. Every
// improving move makes one bin fuller by swapping one or two of its items for one or two larger
// pool items, so the pool's total only falls and the descent ends; kicks then shake the bins.
class LocalSearch {
 public:
  LocalSearch(std::span<const int64_t> sizes, int64_t capacity, SearchClock& clock)
      : sizes_(sizes),
        capacity_(capacity),
        clock_(clock),
        random_(0x5eedU + sizes.size()),
        tabuBin_(sizes.size(), -1),
        tabuUntil_(sizes.size(), 0) {}

  Assignment Run(const Assignment& start, int32_t lowerBound, int32_t maxFailures) {
    Assignment best = start;
    // As many bins as the best, reshaped between attempts so that the next one starts from
    // another least-filled bin.
    Assignment current = start;
    int32_t failures = 0;
    while (best.bins > lowerBound && failures != maxFailures && !clock_.Expired()) {
      Load(current);
      if (failures > 0) {
        Concentrate();
        current = Store();
        if (current.bins < best.bins) {
          best = current;
          clock_.Improved(best.bins);
          failures = 0;
          continue;
        }
      }
      if (EmptyOneBin(PickVictim(failures))) {
        best = current = Store();
        clock_.Improved(best.bins);
        failures = 0;
      } else {
        ++failures;
      }
    }
    return best;
  }

 private:
  struct Bin {
    std::vector<int32_t> items;
    int64_t load = 0;
  };

  // Sizes of items in this search are at most the capacity, so these sums cannot overflow.
  [[nodiscard]] int64_t SizeOf(int32_t item) const { return sizes_[static_cast<size_t>(item)]; }

  void Load(const Assignment& assignment) {
    bins_.assign(static_cast<size_t>(assignment.bins), Bin{});
    for (size_t item = 0; item < assignment.bin.size(); ++item) {
      Bin& bin = bins_[static_cast<size_t>(assignment.bin[item])];
      bin.items.push_back(static_cast<int32_t>(item));
      bin.load += sizes_[item];
    }
    pool_.clear();
  }

  [[nodiscard]] Assignment Store() const {
    Assignment assignment;
    assignment.bin.assign(sizes_.size(), -1);
    assignment.bins = static_cast<int32_t>(bins_.size());
    for (size_t b = 0; b < bins_.size(); ++b) {
      for (const int32_t item : bins_[b].items) {
        assignment.bin[static_cast<size_t>(item)] = static_cast<int32_t>(b);
      }
    }
    return assignment;
  }

  // First the least-filled bin; after failures, the lesser of two random bins, so that bins
  // almost as empty get their turn.
  size_t PickVictim(int32_t failures) {
    const auto lighter = [this](size_t a, size_t b) { return bins_[a].load < bins_[b].load ? a : b; };
    if (failures == 0) {
      size_t victim = 0;
      for (size_t b = 1; b < bins_.size(); ++b) victim = lighter(victim, b);
      return victim;
    }
    std::uniform_int_distribution<size_t> any(0, bins_.size() - 1);
    return lighter(any(random_), any(random_));
  }

  bool EmptyOneBin(size_t victim) {
    pool_ = std::move(bins_[victim].items);
    bins_.erase(bins_.begin() + static_cast<std::ptrdiff_t>(victim));
    std::fill(tabuBin_.begin(), tabuBin_.end(), -1);
    // More kicks for larger instances, where one kick changes less.
    const int64_t kicks = 50 + static_cast<int64_t>(sizes_.size()) / 4;
    for (int64_t kick = 0;; ++kick) {
      Descend();
      if (pool_.empty()) return true;
      if (kick >= kicks || clock_.Expired()) return false;
      Kick();
    }
  }

  void Descend() {
    for (;;) {
      InsertPool();
      if (pool_.empty() || clock_.Expired()) return;
      if (!SwapPass()) return;
      ++pass_;
    }
  }

  // Largest pool item first, into the bin it fills best.
  void InsertPool() {
    std::sort(pool_.begin(), pool_.end(),
              [this](int32_t a, int32_t b) { return SizeOf(a) > SizeOf(b); });
    std::vector<int32_t> left;
    for (const int32_t item : pool_) {
      const int64_t size = SizeOf(item);
      Bin* best = nullptr;
      for (Bin& bin : bins_) {
        if (bin.load + size <= capacity_ && (best == nullptr || bin.load > best->load)) best = &bin;
      }
      if (best == nullptr) {
        left.push_back(item);
      } else {
        best->items.push_back(item);
        best->load += size;
      }
    }
    pool_ = std::move(left);
  }

  void BuildPoolChoices() {
    singles_.clear();
    pairs_.clear();
    for (size_t i = 0; i < pool_.size(); ++i) {
      singles_.push_back({SizeOf(pool_[i]), static_cast<int32_t>(i), -1});
    }
    std::sort(singles_.begin(), singles_.end(), BySize);
    if (pool_.size() > MaxPairedPool) return;
    for (size_t i = 0; i < pool_.size(); ++i) {
      for (size_t j = i + 1; j < pool_.size(); ++j) {
        pairs_.push_back(
            {SizeOf(pool_[i]) + SizeOf(pool_[j]), static_cast<int32_t>(i), static_cast<int32_t>(j)});
      }
    }
    std::sort(pairs_.begin(), pairs_.end(), BySize);
  }

  [[nodiscard]] bool Tabu(int32_t poolPosition, size_t bin) const {
    const auto item = static_cast<size_t>(pool_[static_cast<size_t>(poolPosition)]);
    return tabuBin_[item] == static_cast<int32_t>(bin) && tabuUntil_[item] > pass_;
  }

  // The largest choice with `above` < size <= `limit` that may enter `bin`; null when none.
  const PoolChoice* Largest(const std::vector<PoolChoice>& choices, int64_t above, int64_t limit,
                            size_t bin) const {
    if (choices.empty() || choices.front().size > limit || choices.back().size <= above) {
      return nullptr;
    }
    auto it = std::upper_bound(choices.begin(), choices.end(), PoolChoice{limit, -1, -1}, BySize);
    while (it != choices.begin()) {
      --it;
      if (it->size <= above) return nullptr;
      if (!Tabu(it->first, bin) && (it->second < 0 || !Tabu(it->second, bin))) return &*it;
    }
    return nullptr;
  }

  struct Move {
    int64_t gain = 0;
    int32_t out[2] = {-1, -1};  // positions in the bin
    PoolChoice in;
  };

  void Consider(Move& best, int64_t gain, int32_t out1, int32_t out2, const PoolChoice* in) const {
    if (in == nullptr || gain <= best.gain) return;
    best.gain = gain;
    best.out[0] = out1;
    best.out[1] = out2;
    best.in = *in;
  }

  [[nodiscard]] Move BestSwap(size_t b) const {
    const Bin& bin = bins_[b];
    const int64_t room = capacity_ - bin.load;
    const auto count = static_cast<int32_t>(bin.items.size());
    Move best;
    if (room == 0) return best;  // full: nothing to gain
    for (int32_t i = 0; i < count && best.gain < room; ++i) {
      const int64_t out = SizeOf(bin.items[static_cast<size_t>(i)]);
      for (const auto* choices : {&singles_, &pairs_}) {
        const PoolChoice* in = Largest(*choices, out, out + room, b);
        if (in != nullptr) Consider(best, in->size - out, i, -1, in);
      }
    }
    if (bin.items.size() > MaxPairedBin) return best;
    for (int32_t i = 0; i < count && best.gain < room; ++i) {
      for (int32_t j = i + 1; j < count; ++j) {
        const int64_t out =
            SizeOf(bin.items[static_cast<size_t>(i)]) + SizeOf(bin.items[static_cast<size_t>(j)]);
        for (const auto* choices : {&singles_, &pairs_}) {
          const PoolChoice* in = Largest(*choices, out, out + room, b);
          if (in != nullptr) Consider(best, in->size - out, i, j, in);
        }
      }
    }
    return best;
  }

  // Exchanges bin positions `out` for pool positions `in` (-1: none).
  void Exchange(size_t b, std::initializer_list<int32_t> out, std::initializer_list<int32_t> in) {
    Bin& bin = bins_[b];
    std::vector<int32_t> leaving;
    for (const int32_t position : out) {
      if (position >= 0) leaving.push_back(bin.items[static_cast<size_t>(position)]);
    }
    std::vector<int32_t> entering;
    for (const int32_t position : in) {
      if (position >= 0) entering.push_back(pool_[static_cast<size_t>(position)]);
    }
    const auto removeFrom = [](std::vector<int32_t>& items, int32_t item) {
      items.erase(std::find(items.begin(), items.end(), item));
    };
    for (const int32_t item : leaving) {
      removeFrom(bin.items, item);
      bin.load -= SizeOf(item);
      pool_.push_back(item);
    }
    for (const int32_t item : entering) {
      removeFrom(pool_, item);
      bin.items.push_back(item);
      bin.load += SizeOf(item);
    }
  }

  // One sweep over the bins, each taking its best improving swap. True when any bin changed.
  bool SwapPass() {
    bool changed = false;
    BuildPoolChoices();
    for (size_t b = 0; b < bins_.size(); ++b) {
      if (clock_.Expired()) return false;
      const Move move = BestSwap(b);
      if (move.gain <= 0) continue;
      Exchange(b, {move.out[0], move.out[1]}, {move.in.first, move.in.second});
      BuildPoolChoices();
      changed = true;
    }
    return changed;
  }

  // A random pool item swapped for a larger bin item it can stand in for, or, when none can,
  // an item moved or swapped between two bins. The bin item may not come back for a while, or
  // the next descent would simply undo the kick.
  void Kick() {
    ++pass_;
    std::uniform_int_distribution<size_t> anyBin(0, bins_.size() - 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
      const size_t b = anyBin(random_);
      Bin& bin = bins_[b];
      if (bin.items.empty() || pool_.empty()) continue;
      std::uniform_int_distribution<size_t> anyPool(0, pool_.size() - 1);
      const size_t p = anyPool(random_);
      const int64_t in = SizeOf(pool_[p]);
      std::vector<size_t> fitting;
      for (size_t i = 0; i < bin.items.size(); ++i) {
        if (bin.load - SizeOf(bin.items[i]) + in <= capacity_) fitting.push_back(i);
      }
      if (fitting.empty()) continue;
      std::uniform_int_distribution<size_t> anyFitting(0, fitting.size() - 1);
      const size_t out = fitting[anyFitting(random_)];
      const auto leaving = static_cast<size_t>(bin.items[out]);
      Exchange(b, {static_cast<int32_t>(out)}, {static_cast<int32_t>(p)});
      tabuBin_[leaving] = static_cast<int32_t>(b);
      tabuUntil_[leaving] = pass_ + TabuPasses;
      return;
    }
    ShakeBins();
  }

  void ShakeBins() {
    if (bins_.size() < 2) return;
    std::uniform_int_distribution<size_t> anyBin(0, bins_.size() - 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
      const size_t a = anyBin(random_);
      const size_t b = anyBin(random_);
      if (a == b || bins_[a].items.empty()) continue;
      std::uniform_int_distribution<size_t> anyItem(0, bins_[a].items.size() - 1);
      const size_t i = anyItem(random_);
      const int32_t item = bins_[a].items[i];
      if (bins_[b].load + SizeOf(item) <= capacity_) {
        bins_[a].items.erase(bins_[a].items.begin() + static_cast<std::ptrdiff_t>(i));
        bins_[a].load -= SizeOf(item);
        bins_[b].items.push_back(item);
        bins_[b].load += SizeOf(item);
        return;
      }
      for (size_t j = 0; j < bins_[b].items.size(); ++j) {
        const int32_t other = bins_[b].items[j];
        const int64_t delta = SizeOf(item) - SizeOf(other);
        if (bins_[b].load + delta <= capacity_ && bins_[a].load - delta <= capacity_) {
          std::swap(bins_[a].items[i], bins_[b].items[j]);
          bins_[a].load -= delta;
          bins_[b].load += delta;
          return;
        }
      }
    }
  }

  // A few small groups of bins, each repacked by filling all but one as full as they can be
  // (exactly, within a node budget) and the last with the rest: the slack gathers in fewer
  // bins, and a group whose last bin ends up empty has saved a bin.
  void Concentrate() {
    const size_t groups = std::min<size_t>(16, bins_.size() / 2);
    std::uniform_int_distribution<size_t> anyBin(0, bins_.size() - 1);
    std::uniform_int_distribution<size_t> groupSize(2, 4);
    for (size_t g = 0; g < groups && bins_.size() >= 2 && !clock_.Expired(); ++g) {
      std::vector<size_t> group;
      const size_t wanted = std::min(groupSize(random_), bins_.size());
      size_t items = 0;
      for (int attempt = 0; attempt < 20 && group.size() < wanted; ++attempt) {
        // The first bin of a group is a lightly filled one, the others any.
        size_t b = anyBin(random_);
        if (group.empty()) {
          const size_t other = anyBin(random_);
          if (bins_[other].load < bins_[b].load) b = other;
        }
        if (std::find(group.begin(), group.end(), b) != group.end()) continue;
        if (items + bins_[b].items.size() > MaxGroupItems) continue;
        group.push_back(b);
        items += bins_[b].items.size();
      }
      if (group.size() >= 2) Repack(group);
    }
    bins_.erase(std::remove_if(bins_.begin(), bins_.end(),
                               [](const Bin& bin) { return bin.items.empty(); }),
                bins_.end());
  }

  void Repack(const std::vector<size_t>& group) {
    std::vector<int32_t> left;
    for (const size_t b : group) left.insert(left.end(), bins_[b].items.begin(), bins_[b].items.end());
    std::sort(left.begin(), left.end(), [this](int32_t a, int32_t b) { return SizeOf(a) > SizeOf(b); });
    std::vector<std::vector<int32_t>> packed;
    for (size_t i = 0; i + 1 < group.size(); ++i) {
      std::vector<int32_t> fullest = FullestSubset(left);
      for (const int32_t item : fullest) left.erase(std::find(left.begin(), left.end(), item));
      packed.push_back(std::move(fullest));
    }
    int64_t rest = 0;
    for (const int32_t item : left) rest += SizeOf(item);
    if (rest > capacity_) return;  // filling greedily stranded too much; keep the group as it was
    packed.push_back(std::move(left));
    for (size_t i = 0; i < group.size(); ++i) {
      Bin& bin = bins_[group[i]];
      bin.items = std::move(packed[i]);
      bin.load = 0;
      for (const int32_t item : bin.items) bin.load += SizeOf(item);
    }
  }

  // The subset of `items` (largest first) with the largest total within capacity.
  std::vector<int32_t> FullestSubset(const std::vector<int32_t>& items) {
    std::vector<int64_t> suffix(items.size() + 1, 0);
    for (size_t i = items.size(); i-- > 0;) suffix[i] = suffix[i + 1] + SizeOf(items[i]);
    std::vector<char> chosen(items.size(), 0);
    std::vector<char> best(items.size(), 0);
    int64_t bestSum = -1;
    int64_t nodes = 0;
    const std::function<void(size_t, int64_t)> visit = [&](size_t i, int64_t sum) {
      if (sum > bestSum) {
        bestSum = sum;
        best = chosen;
      }
      if (i == items.size() || bestSum == capacity_ || sum + suffix[i] <= bestSum ||
          ++nodes > MaxSubsetNodes) {
        return;
      }
      const int64_t size = SizeOf(items[i]);
      if (sum + size <= capacity_) {
        chosen[i] = 1;
        visit(i + 1, sum + size);
        chosen[i] = 0;
      }
      visit(i + 1, sum);
    };
    visit(0, 0);
    std::vector<int32_t> subset;
    for (size_t i = 0; i < items.size(); ++i) {
      if (best[i] != 0) subset.push_back(items[i]);
    }
    return subset;
  }

  static constexpr size_t MaxGroupItems = 24;
  static constexpr int64_t MaxSubsetNodes = 2000;

  // Pairs cost the square of the count; past these, only single items move.
  static constexpr size_t MaxPairedPool = 64;
  static constexpr size_t MaxPairedBin = 64;
  static constexpr int64_t TabuPasses = 3;

  std::span<const int64_t> sizes_;
  int64_t capacity_;
  SearchClock& clock_;
  std::mt19937_64 random_;
  std::vector<Bin> bins_;
  std::vector<int32_t> pool_;
  std::vector<PoolChoice> singles_;
  std::vector<PoolChoice> pairs_;
  std::vector<int32_t> tabuBin_;
  std::vector<int64_t> tabuUntil_;
  int64_t pass_ = 0;
};

// Depth first over the items, largest first: each goes into an open bin or opens one.
class ExactSearch {
 public:
  ExactSearch(std::span<const int64_t> sizes, int64_t capacity, int32_t lowerBound,
              Assignment& best, SearchClock& clock)
      : capacity_(capacity), lowerBound_(lowerBound), best_(best), clock_(clock) {
    order_.resize(sizes.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&sizes](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    for (const size_t item : order_) sorted_.push_back(sizes[item]);
    remaining_.assign(sorted_.size() + 1, 0);
    for (size_t i = sorted_.size(); i-- > 0;) remaining_[i] = remaining_[i + 1] + sorted_[i];
    bin_.assign(sorted_.size(), -1);
  }

  // True when every branch was closed.
  bool Run() {
    if (best_.bins <= lowerBound_) return true;
    Place(0);
    return !stopped_;
  }

 private:
  // Ends the search: stopped, or a plan at the lower bound was found.
  [[nodiscard]] bool Done() {
    if (stopped_ || best_.bins <= lowerBound_) return true;
    if (++nodes_ % 1024 == 0 && clock_.Expired()) stopped_ = true;
    return stopped_;
  }

  void Place(size_t i) {
    if (Done()) return;
    const auto open = static_cast<int32_t>(loads_.size());
    if (i == sorted_.size()) {
      Record(open);
      return;
    }
    if (open + MoreBinsNeeded(i) >= best_.bins) return;
    const int64_t size = sorted_[i];
    // An item that fills a bin exactly belongs there: whatever else would go into that room fits
    // where the item would have gone.
    for (size_t b = 0; b < loads_.size(); ++b) {
      if (loads_[b] + size == capacity_) {
        Put(i, b);
        return;
      }
    }
    std::vector<int64_t> tried;  // bins of equal load lead to the same subtrees
    for (size_t b = 0; b < loads_.size(); ++b) {
      if (loads_[b] + size > capacity_) continue;
      if (std::find(tried.begin(), tried.end(), loads_[b]) != tried.end()) continue;
      tried.push_back(loads_[b]);
      Put(i, b);
      if (Done()) return;
    }
    if (open + 1 < best_.bins) {
      loads_.push_back(0);
      Put(i, loads_.size() - 1);
      loads_.pop_back();
    }
  }

  void Put(size_t i, size_t b) {
    loads_[b] += sorted_[i];
    bin_[i] = static_cast<int32_t>(b);
    Place(i + 1);
    loads_[b] -= sorted_[i];
  }

  // Discs beyond the open ones that the items from `i` on still need: room too small for the
  // smallest item is lost.
  [[nodiscard]] int32_t MoreBinsNeeded(size_t i) const {
    const int64_t smallest = sorted_.back();
    int64_t usable = 0;
    for (const int64_t load : loads_) {
      if (capacity_ - load >= smallest) usable += capacity_ - load;
    }
    const int64_t beyond = remaining_[i] - usable;
    return beyond <= 0 ? 0 : static_cast<int32_t>((beyond + capacity_ - 1) / capacity_);
  }

  void Record(int32_t bins) {
    if (bins >= best_.bins) return;
    best_.bins = bins;
    for (size_t i = 0; i < order_.size(); ++i) best_.bin[order_[i]] = bin_[i];
    clock_.Improved(bins);
  }

  int64_t capacity_;
  int32_t lowerBound_;
  Assignment& best_;
  SearchClock& clock_;
  std::vector<size_t> order_;       // item of each position, largest first
  std::vector<int64_t> sorted_;     // sizes, largest first
  std::vector<int64_t> remaining_;  // sum of sorted_[i..]
  std::vector<int32_t> bin_;        // bin of each position on the current branch
  std::vector<int64_t> loads_;      // open bins on the current branch
  int64_t nodes_ = 0;
  bool stopped_ = false;
};

}  // namespace

Assignment SearchByLocalMoves(std::span<const int64_t> sizes, int64_t capacity,
                              const Assignment& start, int32_t lowerBound, int32_t maxFailures,
                              SearchClock& clock) {
  if (start.bins <= lowerBound) return start;
  LocalSearch search(sizes, capacity, clock);
  return search.Run(start, lowerBound, maxFailures);
}

bool SearchExactly(std::span<const int64_t> sizes, int64_t capacity, int32_t lowerBound,
                   Assignment& best, SearchClock& clock) {
  ExactSearch search(sizes, capacity, lowerBound, best, clock);
  return search.Run();
}

}  // namespace discsplit::packing_detail
