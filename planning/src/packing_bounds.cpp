#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <utility>
#include <span>
#include <vector>

#include "discsplit/planning/packing.h"
#include "packing_internal.h"

namespace discsplit {

namespace {

int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// The sizes that fit on a disc, ascending, with prefix sums (prefix[i] = sum of the first i).
struct SortedSizes {
  std::vector<int64_t> sizes;
  std::vector<int64_t> prefix;

  SortedSizes(std::span<const int64_t> all, int64_t capacity) {
    for (const int64_t size : all) {
      if (size <= capacity) sizes.push_back(size);
    }
    std::sort(sizes.begin(), sizes.end());
    prefix.assign(sizes.size() + 1, 0);
    for (size_t i = 0; i < sizes.size(); ++i) prefix[i + 1] = prefix[i] + sizes[i];
  }

  // Index of the first size above `value`.
  [[nodiscard]] size_t FirstAbove(int64_t value) const {
    return static_cast<size_t>(std::upper_bound(sizes.begin(), sizes.end(), value) - sizes.begin());
  }
  [[nodiscard]] size_t FirstAtLeast(int64_t value) const {
    return static_cast<size_t>(std::lower_bound(sizes.begin(), sizes.end(), value) - sizes.begin());
  }
  [[nodiscard]] int64_t Sum(size_t from, size_t to) const { return prefix[to] - prefix[from]; }
};

int32_t ToCount(int64_t discs) { return static_cast<int32_t>(discs); }

// The thresholds worth trying: 0 and every distinct size up to C/2 (the bound only changes there).
std::vector<int64_t> Thresholds(const SortedSizes& sorted, int64_t capacity) {
  std::vector<int64_t> thresholds{0};
  for (const int64_t size : sorted.sizes) {
    if (2 * size > capacity) break;
    if (size != thresholds.back()) thresholds.push_back(size);
  }
  return thresholds;
}

}  // namespace

int32_t LowerBoundL1(std::span<const int64_t> sizes, int64_t capacity) {
  int64_t sum = 0;
  for (const int64_t size : sizes) {
    if (size <= capacity) sum += size;
  }
  return ToCount(CeilDiv(sum, capacity));
}

int32_t LowerBoundL2(std::span<const int64_t> sizes, int64_t capacity) {
  const SortedSizes sorted(sizes, capacity);
  const size_t n = sorted.sizes.size();
  const size_t firstAboveHalf = sorted.FirstAbove(capacity / 2);
  int64_t best = 0;
  for (const int64_t k : Thresholds(sorted, capacity)) {
    const size_t firstAlone = sorted.FirstAbove(capacity - k);  // J1: above C - K
    const size_t firstSmall = sorted.FirstAtLeast(k);           // J3 starts at K
    const auto pairedCount = static_cast<int64_t>(firstAlone - firstAboveHalf);  // J2
    const int64_t pairedRoom = pairedCount * capacity - sorted.Sum(firstAboveHalf, firstAlone);
    const int64_t small = firstSmall < firstAboveHalf ? sorted.Sum(firstSmall, firstAboveHalf) : 0;
    const int64_t bound = static_cast<int64_t>(n - firstAboveHalf) +
                          CeilDiv(small - pairedRoom, capacity);
    best = std::max(best, bound);
  }
  return ToCount(best);
}

int32_t LowerBoundDff(std::span<const int64_t> sizes, int64_t capacity) {
  const SortedSizes sorted(sizes, capacity);
  const size_t n = sorted.sizes.size();
  const std::vector<int64_t> thresholds = Thresholds(sorted, capacity);
  // Beyond k = 20 an entry counts as 1/k of a disc only when it is under 5 % of one; such small
  // entries are what L1 already counts well.
  constexpr int64_t MaxK = 20;
  int64_t best = 0;
  std::vector<int64_t> scaled(n + 1);
  for (int64_t k = 1; k <= MaxK; ++k) {
    // k · u_k(x), prefix-summed over the ascending sizes: x itself when (k+1)x is a multiple of
    // C, else ⌊(k+1)x/C⌋ · C/k.
    scaled[0] = 0;
    for (size_t i = 0; i < n; ++i) {
      const int64_t x = sorted.sizes[i];
      const int64_t multiple = (k + 1) * x;
      const int64_t value = multiple % capacity == 0 ? k * x : (multiple / capacity) * capacity;
      scaled[i + 1] = scaled[i] + value;
    }
    for (const int64_t eps : thresholds) {
      // U_eps: below eps counts nothing, above C - eps a whole disc, between as itself.
      const size_t firstCounted = sorted.FirstAtLeast(eps);
      const size_t firstWhole = std::max(firstCounted, sorted.FirstAbove(capacity - eps));
      const int64_t total = (scaled[firstWhole] - scaled[firstCounted]) +
                            static_cast<int64_t>(n - firstWhole) * k * capacity;
      best = std::max(best, CeilDiv(total, k * capacity));
    }
  }
  return ToCount(best);
}

namespace packing_detail {

// Martello and Toth's dominance, where it is plain: when an item leaves room for at most one
// more (the two smallest others do not fit together), some optimum puts the largest item that
// fits beside it, as whatever other single item an optimum has there is no larger and can trade
// places with it. The same when that largest item fills the disc exactly, whatever the others.
// Largest items first; each fixed bin leaves a smaller instance with the same answer. Items of
// size zero would break the exchange (they ride along for free) and go anywhere anyway.
Reduction ReduceByDominance(std::span<const int64_t> sizes, int64_t capacity) {
  Reduction reduction;
  std::multiset<std::pair<int64_t, size_t>> left;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] > 0 && sizes[i] <= capacity) left.emplace(sizes[i], i);
  }
  std::vector<std::pair<int64_t, size_t>> byLargest(left.rbegin(), left.rend());
  for (const auto& item : byLargest) {
    const auto self = left.find(item);
    if (self == left.end()) continue;  // already beside a larger one
    left.erase(self);
    const int64_t room = capacity - item.first;
    if (left.empty() || left.begin()->first > room) {
      reduction.fixed.push_back({item.second});
      continue;
    }
    auto partner = std::prev(left.upper_bound({room, sizes.size()}));
    const bool fills = partner->first == room;
    const bool onlyOne =
        left.size() < 2 || left.begin()->first + std::next(left.begin())->first > room;
    if (fills || onlyOne) {
      reduction.fixed.push_back({item.second, partner->second});
      left.erase(partner);
    } else {
      left.insert(item);
    }
  }
  for (const auto& item : left) reduction.left.push_back(item.second);
  return reduction;
}

}  // namespace packing_detail

int32_t BestLowerBound(std::span<const int64_t> sizes, int64_t capacity) {
  const auto quick = [capacity](std::span<const int64_t> s) {
    return std::max({LowerBoundL1(s, capacity), LowerBoundL2(s, capacity),
                     LowerBoundDff(s, capacity)});
  };
  // The bins dominance fixes, plus what the rest needs, is a bound as well, often a better one.
  const packing_detail::Reduction reduction = packing_detail::ReduceByDominance(sizes, capacity);
  std::vector<int64_t> rest;
  rest.reserve(reduction.left.size());
  for (const size_t i : reduction.left) rest.push_back(sizes[i]);
  return std::max(quick(sizes), static_cast<int32_t>(reduction.fixed.size()) + quick(rest));
}

}  // namespace discsplit
