#pragma once
// Packing entries of plain sizes onto discs of one capacity, three ways: the fill that takes the
// largest entry that still fits first, a search for the fewest discs, and runs in name order.
// Sizes and capacity share one unit, whichever the caller counts in (KB for the classic DVD,
// bytes of each disc's image on a real medium); a disc holds entries whose sizes add up to at
// most the capacity. The classic DVD rule places an entry only when it is strictly smaller than
// what is left, i.e. a capacity one unit smaller.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace discsplit {

enum class PackStrategy {
  LargestFirst,  // one disc at a time, the largest entry that still fits first
  Fewest,        // largest-first, then a search for fewer discs within a time budget
  InOrder,       // each disc holds a run of entries in the byte order of their names
};

struct PackProgress {
  std::chrono::milliseconds elapsed{0};
  std::chrono::milliseconds budget{0};
  int32_t discs = 0;  // of the best plan so far
  int32_t lowerBound = 0;
};

// The largest capacity the packers take: up to it (a terabyte even in bytes) the sums of a
// million sizes that fit stay far from overflow.
inline constexpr int64_t MaxPackCapacity = int64_t{1} << 40;

struct PackRequest {
  std::span<const int64_t> sizes;       // one an entry, none negative
  std::span<const std::string> names;   // one an entry; read by InOrder only
  int64_t capacity = 0;                 // of every disc, from 1 to MaxPackCapacity
  PackStrategy strategy = PackStrategy::LargestFirst;
  std::chrono::milliseconds budget{1000};  // of Fewest, all of it; its search ends a little early
  std::stop_token stop;                    // ends Fewest's search early; the best plan so far stays
  std::function<void(const PackProgress&)> progress;  // called on the packing thread
};

struct PackPlan {
  std::vector<int32_t> disc;  // an entry, from 1; 0: bigger than a disc, on none
  int32_t discCount = 0;      // discs holding at least one entry
  int32_t lowerBound = 0;     // no plan whatever needs fewer discs
  bool proven = false;        // discCount is the fewest any plan can have
};

// Throws std::invalid_argument on a capacity out of range, a negative size, or names missing
// for InOrder.
[[nodiscard]] PackPlan Pack(const PackRequest& request);

// What a plan says about itself, as data; PlanVerdictText makes its line in the run's language.
struct PlanVerdict {
  int32_t discs = 0;
  int32_t atLeast = 0;
  bool fewest = false;
};

[[nodiscard]] PlanVerdict VerdictOf(const PackPlan& plan);

// "N discs — the fewest possible" or "N discs — at least M are needed".
[[nodiscard]] std::string PlanVerdictText(const PlanVerdict& verdict);

// Lower bounds on the discs any plan needs, counting only entries that fit on a disc.
// L1: the sizes' sum over the capacity. L2 (Martello and Toth): for each threshold K, entries
// above C − K each need a disc of their own, entries above C/2 each need one too, and what the
// entries of K..C/2 bring beyond the room those leave needs further discs.
[[nodiscard]] int32_t LowerBoundL1(std::span<const int64_t> sizes, int64_t capacity);
[[nodiscard]] int32_t LowerBoundL2(std::span<const int64_t> sizes, int64_t capacity);
// Dual feasible functions of Fekete and Schepers (u_k composed with the threshold U_eps), which
// count entries between C/(k+1) and C/k as 1/k of a disc; above L2 where many entries lie
// between C/4 and C/2.
[[nodiscard]] int32_t LowerBoundDff(std::span<const int64_t> sizes, int64_t capacity);
// The largest of L1, L2 and Dff, each also after fixing the bins that Martello and Toth's
// dominance allows (an entry with room for one more beside it takes the largest that fits);
// quick (n log n).
[[nodiscard]] int32_t BestLowerBound(std::span<const int64_t> sizes, int64_t capacity);
// The linear-programming relaxation (the patterns a disc can hold, fractionally), by column
// generation on the real sizes, entries under 1/20 of a disc counted as divisible. Stops early
// at the deadline, on a stop request or once the bound reaches `enough`; what it returns is a
// valid bound even then. The discs of `plan` (one an entry, from 1, 0 for none, as in
// PackPlan::Disc), offered first, make it close several times sooner when the plan is good;
// throws std::invalid_argument when a plan is given without one disc an entry.
[[nodiscard]] int32_t LowerBoundLp(std::span<const int64_t> sizes, int64_t capacity,
                                   std::chrono::steady_clock::time_point deadline,
                                   std::stop_token stop = {},
                                   int32_t enough = std::numeric_limits<int32_t>::max(),
                                   std::span<const int32_t> plan = {});

}  // namespace discsplit
