#include "discsplit/planning/packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "in_language.h"

namespace discsplit {
namespace {

using std::chrono::milliseconds;

// The fewest discs by trying every way to split the entries that fit into groups (each entry
// joins one of the groups so far or starts the next), keeping the groups within capacity.
int32_t FewestByEnumeration(const std::vector<int64_t>& sizes, int64_t capacity) {
  std::vector<int64_t> fitting;
  for (const int64_t size : sizes) {
    if (size <= capacity) fitting.push_back(size);
  }
  int32_t best = static_cast<int32_t>(fitting.size());
  std::vector<int64_t> loads;
  const std::function<void(size_t)> place = [&](size_t i) {
    if (static_cast<int32_t>(loads.size()) >= best && i < fitting.size()) return;
    if (i == fitting.size()) {
      best = std::min(best, static_cast<int32_t>(loads.size()));
      return;
    }
    for (size_t b = 0; b < loads.size(); ++b) {  // by index: deeper calls grow `loads`
      if (loads[b] + fitting[i] > capacity) continue;
      loads[b] += fitting[i];
      place(i + 1);
      loads[b] -= fitting[i];
    }
    loads.push_back(fitting[i]);
    place(i + 1);
    loads.pop_back();
  };
  place(0);
  return best;
}

// The fewest discs that keep each disc a run of `sizes` in the given order, by dynamic
// programming over where the last run starts; oversized entries are left out first.
int32_t FewestRuns(const std::vector<int64_t>& sizes, int64_t capacity) {
  std::vector<int64_t> fitting;
  for (const int64_t size : sizes) {
    if (size <= capacity) fitting.push_back(size);
  }
  const size_t n = fitting.size();
  std::vector<int32_t> fewest(n + 1, 0);  // fewest[i]: discs for the first i entries
  for (size_t end = 1; end <= n; ++end) {
    fewest[end] = static_cast<int32_t>(end);
    int64_t run = 0;
    for (size_t begin = end; begin-- > 0;) {
      run += fitting[begin];
      if (run > capacity) break;
      fewest[end] = std::min(fewest[end], fewest[begin] + 1);
    }
  }
  return fewest[n];
}

std::vector<std::string> NumberedNames(size_t count) {
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) names.push_back("entry " + std::to_string(1000 + i));
  return names;
}

PackPlan PackWith(const std::vector<int64_t>& sizes, int64_t capacity, PackStrategy strategy,
                  milliseconds budget = milliseconds(10000)) {
  const std::vector<std::string> names = NumberedNames(sizes.size());
  PackRequest request;
  request.sizes = sizes;
  request.names = names;
  request.capacity = capacity;
  request.strategy = strategy;
  request.budget = budget;
  return Pack(request);
}

// Every entry that fits is on a disc from 1 to DiscCount, every other on none, no disc over
// capacity and none left empty.
void ExpectSound(const PackPlan& plan, const std::vector<int64_t>& sizes, int64_t capacity) {
  ASSERT_EQ(plan.disc.size(), sizes.size());
  std::vector<int64_t> load(static_cast<size_t>(plan.discCount) + 1, 0);
  std::vector<int32_t> entries(load.size(), 0);
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] > capacity) {
      EXPECT_EQ(plan.disc[i], 0) << "entry " << i << " is bigger than a disc";
      continue;
    }
    ASSERT_GE(plan.disc[i], 1) << "entry " << i;
    ASSERT_LE(plan.disc[i], plan.discCount) << "entry " << i;
    load[static_cast<size_t>(plan.disc[i])] += sizes[i];
    ++entries[static_cast<size_t>(plan.disc[i])];
  }
  for (size_t d = 1; d < load.size(); ++d) {
    EXPECT_LE(load[d], capacity) << "disc " << d;
    EXPECT_GT(entries[d], 0) << "disc " << d << " is empty";
  }
  EXPECT_LE(plan.lowerBound, plan.discCount);
}

// `discs` discs, each filled exactly by three entries: one of 38–49 % of the capacity and two
// of a quarter or more.
std::vector<int64_t> DiscsFilledByTriples(std::mt19937_64& random, int discs, int64_t capacity) {
  std::vector<int64_t> sizes;
  for (int disc = 0; disc < discs; ++disc) {
    std::uniform_int_distribution<int64_t> first(capacity * 38 / 100, capacity * 49 / 100);
    const int64_t a = first(random);
    std::uniform_int_distribution<int64_t> second(capacity / 4, capacity - a - capacity / 4 - 1);
    const int64_t b = second(random);
    sizes.insert(sizes.end(), {a, b, capacity - a - b});
  }
  return sizes;
}

struct KnownCase {
  const char* what;
  std::vector<int64_t> sizes;
  int64_t capacity;
  int32_t largestFirst;
  int32_t fewest;
};

const std::vector<KnownCase>& KnownCases() {
  static const std::vector<KnownCase> cases = {
      {"largest-first wastes a disc", {70, 61, 50, 32, 19, 19, 19, 16}, 100, 4, 3},
      {"two discs hold what largest-first spreads over three", {49, 42, 34, 26, 25, 18}, 100, 3, 2},
      {"pairs that fill discs exactly", {59, 54, 48, 39, 27, 25, 24, 21}, 100, 4, 3},
      {"equal sizes", {41, 41, 31, 27, 24, 23}, 100, 3, 2},
      {"five of a little over a third: two a disc", {34, 34, 34, 34, 34}, 100, 3, 3},
      {"an entry of exactly the capacity fills a disc", {100, 1}, 100, 2, 2},
      {"entries too big go on no disc", {101, 250, 60, 40}, 100, 1, 1},
      {"only entries too big", {101, 250}, 100, 0, 0},
      {"sizes of zero go anywhere", {0, 0, 100, 0}, 100, 1, 1},
      {"nothing to place", {}, 100, 0, 0},
  };
  return cases;
}

TEST(PackingKnownCases, FewestFindsTheOptimumAndProvesIt) {
  for (const KnownCase& c : KnownCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FewestByEnumeration(c.sizes, c.capacity), c.fewest) << "the table is wrong";
    const PackPlan largestFirst = PackWith(c.sizes, c.capacity, PackStrategy::LargestFirst);
    ExpectSound(largestFirst, c.sizes, c.capacity);
    EXPECT_EQ(largestFirst.discCount, c.largestFirst);
    const PackPlan fewest = PackWith(c.sizes, c.capacity, PackStrategy::Fewest);
    ExpectSound(fewest, c.sizes, c.capacity);
    EXPECT_EQ(fewest.discCount, c.fewest);
    EXPECT_TRUE(fewest.proven);
  }
}

TEST(PackingKnownCases, LargestFirstOnAnInclusiveCapacityMakesTheClassicChoices) {
  // The classic fill places an entry only when strictly smaller than what is left: the same
  // as an inclusive capacity one smaller.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int64_t> size(1, DiscCapacityKB + 10);
  for (int round = 0; round < 50; ++round) {
    std::vector<int64_t> sizes(30);
    for (int64_t& s : sizes) s = size(random) / (1 + round % 7);
    std::sort(sizes.begin(), sizes.end());
    std::vector<TPackItem> items(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      items[i].RowIndex = static_cast<int32_t>(i);
      items[i].SizeKB = sizes[i];
    }
    static_cast<void>(AssignDiscs(items, DiscCapacityKB));
    const PackPlan plan = PackWith(sizes, DiscCapacityKB - 1, PackStrategy::LargestFirst);
    for (size_t i = 0; i < sizes.size(); ++i) ASSERT_EQ(plan.disc[i], items[i].Disc) << round;
  }
}

// Small random instances of several shapes against the enumeration: the bounds never pass the
// optimum, fewest always reaches it, and whatever a strategy claims as proven is the optimum.
TEST(PackingRandomSmall, BoundsHoldAndFewestReachesTheOptimum) {
  std::mt19937_64 random(2026);
  struct Shape {
    int64_t low;
    int64_t high;
  };
  const Shape shapes[] = {{1, 100}, {20, 100}, {30, 70}, {34, 55}, {10, 40}, {45, 120}, {0, 60}};
  const int64_t capacity = 100;
  for (int round = 0; round < 400; ++round) {
    const Shape shape = shapes[round % 7];
    std::uniform_int_distribution<int64_t> size(shape.low, shape.high);
    std::uniform_int_distribution<size_t> count(0, 9);
    std::vector<int64_t> sizes(count(random));
    for (int64_t& s : sizes) s = size(random);
    SCOPED_TRACE("round " + std::to_string(round));
    const int32_t optimum = FewestByEnumeration(sizes, capacity);

    EXPECT_LE(LowerBoundL1(sizes, capacity), optimum);
    EXPECT_LE(LowerBoundL2(sizes, capacity), optimum);
    EXPECT_GE(LowerBoundL2(sizes, capacity), LowerBoundL1(sizes, capacity));
    EXPECT_LE(LowerBoundDff(sizes, capacity), optimum);
    EXPECT_LE(BestLowerBound(sizes, capacity), optimum);
    EXPECT_LE(LowerBoundLp(sizes, capacity, std::chrono::steady_clock::now() + std::chrono::seconds(10)),
              optimum);

    for (const PackStrategy strategy :
         {PackStrategy::LargestFirst, PackStrategy::Fewest, PackStrategy::InOrder}) {
      const PackPlan plan = PackWith(sizes, capacity, strategy);
      ExpectSound(plan, sizes, capacity);
      EXPECT_GE(plan.discCount, optimum);
      if (plan.proven) {
        EXPECT_EQ(plan.discCount, optimum);
      }
    }
    const PackPlan fewest = PackWith(sizes, capacity, PackStrategy::Fewest);
    EXPECT_EQ(fewest.discCount, optimum);
    EXPECT_TRUE(fewest.proven);
  }
}

// Bounds on a large capacity with sizes the grid of the LP bound rounds: still never above an
// optimum, here one known by construction (triples filling discs exactly).
TEST(PackingBounds, LpBoundIsExactOnDiscsFilledByTriples) {
  std::mt19937_64 random(5);
  const int64_t capacity = 2294921;
  std::vector<int64_t> sizes = DiscsFilledByTriples(random, 40, capacity);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_EQ(LowerBoundLp(sizes, capacity, deadline), 40);
  EXPECT_EQ(BestLowerBound(sizes, capacity), 40);
  // A plan's discs offered first change how soon it closes, not where.
  const PackPlan largestFirst = PackWith(sizes, capacity, PackStrategy::LargestFirst);
  EXPECT_EQ(LowerBoundLp(sizes, capacity, deadline, {}, std::numeric_limits<int32_t>::max(),
                         largestFirst.disc),
            40);
  const std::vector<int32_t> tooShort(sizes.size() - 1, 1);
  EXPECT_THROW(static_cast<void>(LowerBoundLp(sizes, capacity, deadline, {}, 40, tooShort)),
               std::invalid_argument);
}

TEST(PackingBounds, LpBoundSeesWhatTheQuickBoundsMiss) {
  // Each of these needs one disc more than room and size thresholds show; fixing the bins that
  // dominance allows sees it too.
  const std::vector<std::vector<int64_t>> instances = {
      {68, 48, 45, 37, 37, 36, 35, 33},
      {80, 79, 71, 50, 47, 43, 41, 37, 36, 32},
      {79, 73, 58, 53, 51, 48, 44, 40, 39, 36, 28, 26},
  };
  for (const std::vector<int64_t>& sizes : instances) {
    const int32_t optimum = FewestByEnumeration(sizes, 100);
    const int32_t lp =
        LowerBoundLp(sizes, 100, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(lp, optimum);
    EXPECT_EQ(std::max({LowerBoundL1(sizes, 100), LowerBoundL2(sizes, 100), LowerBoundDff(sizes, 100)}),
              optimum - 1);
    EXPECT_EQ(BestLowerBound(sizes, 100), optimum);
  }
}

TEST(PackingBounds, FewestBoundOnManySizesStaysBelowAnExactFill) {
  // 451 entries of a quarter disc or more, the optimum known: fewest proves its plan with the LP
  // over sizes on a coarse grid, and neither plan nor bound may pass what the entries allow.
  std::mt19937_64 random(11);
  const int64_t capacity = 2294921;
  std::vector<int64_t> sizes = DiscsFilledByTriples(random, 150, capacity);
  // Half a disc more leaves room beside the sum, so the LP is worth its time.
  sizes.push_back(capacity / 2);
  std::shuffle(sizes.begin(), sizes.end(), random);
  const PackPlan plan = PackWith(sizes, capacity, PackStrategy::Fewest, milliseconds(300));
  ExpectSound(plan, sizes, capacity);
  EXPECT_EQ(plan.lowerBound, 151);
}

// Discs that the entries fill to within a few sectors each, as months of photos do: the last
// disc is saved only by sharing entries out again among a few discs at a time.
TEST(PackingTightFill, FewestFindsThePlanThatFillsEveryDisc) {
  std::mt19937_64 random(21);
  const int64_t capacity = 2294921;
  const int discs = 60;
  std::vector<int64_t> sizes;
  for (int disc = 0; disc < discs; ++disc) {
    std::uniform_int_distribution<int> parts(2, 5);
    std::uniform_int_distribution<int64_t> waste(0, 600);
    int64_t left = capacity - waste(random);
    for (int part = parts(random); part > 1; --part) {
      std::uniform_int_distribution<int64_t> share(left / (part + 1), left / part);
      const int64_t size = share(random);
      sizes.push_back(size);
      left -= size;
    }
    sizes.push_back(left);
  }
  std::shuffle(sizes.begin(), sizes.end(), random);
  const PackPlan largestFirst = PackWith(sizes, capacity, PackStrategy::LargestFirst);
  ASSERT_GT(largestFirst.discCount, discs) << "the instance no longer needs a search";
  const PackPlan fewest = PackWith(sizes, capacity, PackStrategy::Fewest, milliseconds(60000));
  ExpectSound(fewest, sizes, capacity);
  EXPECT_EQ(fewest.discCount, discs);
  EXPECT_TRUE(fewest.proven);
}

// Larger instances shaped like real folders: fewest is never worse than largest-first and
// keeps every disc within capacity, whatever the budget lets it find.
TEST(PackingRandomLarge, FewestIsNeverWorseThanLargestFirst) {
  std::mt19937_64 random(77);
  const int64_t capacity = 2294921;
  for (int round = 0; round < 24; ++round) {
    std::lognormal_distribution<double> size(std::log(capacity / (3.0 + round % 8)), 0.3 + 0.1 * (round % 5));
    std::vector<int64_t> sizes(static_cast<size_t>(50 + 40 * round));
    for (int64_t& s : sizes) s = static_cast<int64_t>(size(random)) + 1;
    SCOPED_TRACE("round " + std::to_string(round));
    const PackPlan largestFirst = PackWith(sizes, capacity, PackStrategy::LargestFirst);
    const PackPlan fewest = PackWith(sizes, capacity, PackStrategy::Fewest, milliseconds(40));
    ExpectSound(fewest, sizes, capacity);
    EXPECT_LE(fewest.discCount, largestFirst.discCount);
    EXPECT_GE(fewest.lowerBound, largestFirst.lowerBound);
    if (fewest.discCount == largestFirst.discCount) {
      EXPECT_EQ(fewest.disc, largestFirst.disc);
    }
  }
}

// An instance largest-first does not solve and the moves do not solve at once: the search has
// to run, so stopping it shows.
std::vector<int64_t> HardInstance() {
  std::mt19937_64 random(3);
  std::vector<int64_t> sizes = DiscsFilledByTriples(random, 80, 1000);
  std::shuffle(sizes.begin(), sizes.end(), random);
  return sizes;
}

TEST(PackingStop, AStopBeforeTheStartLeavesTheLargestFirstPlan) {
  const std::vector<int64_t> sizes = HardInstance();
  std::stop_source source;
  source.request_stop();
  PackRequest request;
  request.sizes = sizes;
  request.capacity = 1000;
  request.strategy = PackStrategy::Fewest;
  request.budget = milliseconds(60000);
  request.stop = source.get_token();
  const PackPlan plan = Pack(request);
  const PackPlan largestFirst = PackWith(sizes, 1000, PackStrategy::LargestFirst);
  ASSERT_GT(largestFirst.discCount, 80) << "the instance no longer needs a search";
  EXPECT_EQ(plan.disc, largestFirst.disc);
  EXPECT_FALSE(plan.proven);
  EXPECT_EQ(plan.lowerBound, 80);
}

TEST(PackingStop, AStopDuringTheSearchEndsItWithASoundPlanAndProgressSaysSo) {
  const std::vector<int64_t> sizes = HardInstance();
  std::stop_source source;
  std::vector<PackProgress> reports;
  PackRequest request;
  request.sizes = sizes;
  request.capacity = 1000;
  request.strategy = PackStrategy::Fewest;
  request.budget = milliseconds(600000);  // only the stop can end it in time
  request.stop = source.get_token();
  request.progress = [&](const PackProgress& progress) {
    reports.push_back(progress);
    if (reports.size() == 3) source.request_stop();
  };
  const PackPlan plan = Pack(request);
  ExpectSound(plan, sizes, 1000);
  const PackPlan largestFirst = PackWith(sizes, 1000, PackStrategy::LargestFirst);
  EXPECT_LE(plan.discCount, largestFirst.discCount);
  ASSERT_GE(reports.size(), 3U);
  EXPECT_EQ(reports.front().discs, largestFirst.discCount);
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LE(reports[i].discs, reports[i - 1].discs);
    EXPECT_GE(reports[i].lowerBound, reports[i - 1].lowerBound);
    EXPECT_EQ(reports[i].budget, milliseconds(600000));
  }
  EXPECT_EQ(reports.back().discs, plan.discCount);
  EXPECT_LT(reports.back().elapsed, milliseconds(600000));
}

TEST(PackingInOrder, DiscsHoldRunsInTheByteOrderOfNames) {
  // Byte order: upper case before lower case, UTF-8 after ASCII.
  const std::vector<std::string> names = {"b", "\xc3\xa9t\xc3\xa9", "B", "a", "2019-02", "2019-01"};
  const std::vector<int64_t> sizes = {30, 50, 60, 40, 70, 20};
  // In order: 2019-01 (20), 2019-02 (70), B (60), a (40), b (30), été (50).
  PackRequest request;
  request.sizes = sizes;
  request.names = names;
  request.capacity = 100;
  request.strategy = PackStrategy::InOrder;
  const PackPlan plan = Pack(request);
  EXPECT_EQ(plan.disc, (std::vector<int32_t>{3, 3, 2, 2, 1, 1}));
  EXPECT_EQ(plan.discCount, 3);
}

TEST(PackingInOrder, EntriesTooBigAreLeftOutWithoutBreakingARun) {
  const std::vector<std::string> names = {"1", "2", "3", "4"};
  const std::vector<int64_t> sizes = {40, 500, 50, 20};
  PackRequest request;
  request.sizes = sizes;
  request.names = names;
  request.capacity = 100;
  request.strategy = PackStrategy::InOrder;
  EXPECT_EQ(Pack(request).disc, (std::vector<int32_t>{1, 0, 1, 2}));
}

TEST(PackingInOrder, GreedyRunsAreTheFewestTheOrderAllows) {
  std::mt19937_64 random(9);
  std::uniform_int_distribution<int64_t> size(0, 130);
  for (int round = 0; round < 300; ++round) {
    std::vector<int64_t> sizes(static_cast<size_t>(round % 25));
    for (int64_t& s : sizes) s = size(random);
    const PackPlan plan = PackWith(sizes, 100, PackStrategy::InOrder);
    ExpectSound(plan, sizes, 100);
    ASSERT_EQ(plan.discCount, FewestRuns(sizes, 100)) << "round " << round;
    int32_t last = 0;
    for (const int32_t disc : plan.disc) {
      if (disc == 0) continue;
      ASSERT_GE(disc, last) << "round " << round << ": a disc is not one run";
      last = disc;
    }
  }
}

TEST(PackingRequest, RejectsWhatCannotBePacked) {
  const std::vector<int64_t> sizes = {1, 2};
  const std::vector<int64_t> negative = {1, -2};
  const std::vector<std::string> oneName = {"a"};
  const auto pack = [](std::span<const int64_t> s, int64_t capacity, PackStrategy strategy,
                       std::span<const std::string> names) {
    PackRequest request;
    request.sizes = s;
    request.names = names;
    request.capacity = capacity;
    request.strategy = strategy;
    return Pack(request);
  };
  EXPECT_THROW(static_cast<void>(pack(sizes, 0, PackStrategy::LargestFirst, {})), std::invalid_argument);
  EXPECT_THROW(static_cast<void>(pack(sizes, (int64_t{1} << 40) + 1, PackStrategy::Fewest, {})),
               std::invalid_argument);
  EXPECT_THROW(static_cast<void>(pack(negative, 10, PackStrategy::Fewest, {})), std::invalid_argument);
  EXPECT_THROW(static_cast<void>(pack(sizes, 10, PackStrategy::InOrder, oneName)), std::invalid_argument);
  EXPECT_NO_THROW(static_cast<void>(pack(sizes, 10, PackStrategy::Fewest, {})));
}

TEST(PackingVerdict, SaysWhetherThePlanIsTheFewest) {
  const testing::InLanguage english(Language::English);
  struct Case {
    PackPlan plan;
    const char* text;
  };
  const Case cases[] = {
      {{{}, 12, 12, true}, "12 discs — the fewest possible"},
      {{{}, 12, 11, false}, "12 discs — at least 11 are needed"},
      {{{}, 12, 11, true}, "12 discs — the fewest possible"},  // proven by search above the bound
      {{{}, 1, 1, true}, "1 disc — the fewest possible"},
      {{{}, 2, 1, false}, "2 discs — at least 1 is needed"},
      {{{}, 0, 0, true}, "0 discs — the fewest possible"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanVerdictText(VerdictOf(c.plan)), c.text);
}

}  // namespace
}  // namespace discsplit
