// Discs over the best lower bound for each packing strategy, on generated folders and on the
// classic bin-packing sets, with the time each takes. Prints two Markdown tables.
//
//   bench_packing [--budget-ms N] [--per-cell N] [--classic-per-set N] [--only KIND]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "discsplit/planning/packing.h"

namespace discsplit {
namespace {

// A DVD+R in 2048-byte sectors, less the ~183 sectors every image carries.
constexpr int64_t DvdSectors = 2295104 - 183;
constexpr double SectorsPerMB = 1024.0 * 1024.0 / 2048.0;

struct Instance {
  std::vector<int64_t> sizes;
  std::vector<std::string> names;
  int64_t capacity = DvdSectors;
};

int64_t Sectors(double megabytes) {
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(megabytes * SectorsPerMB)));
}

double LogNormal(std::mt19937_64& random, double median, double sigma) {
  std::lognormal_distribution<double> draw(std::log(median), sigma);
  return draw(random);
}

double Uniform(std::mt19937_64& random, double low, double high) {
  std::uniform_real_distribution<double> draw(low, high);
  return draw(random);
}

// One folder of a kind; names in the order the folder would list them.
using Generator = std::function<double(std::mt19937_64&)>;

// Albums: one library is MP3 (median 110 MB) or lossless (median 380 MB).
double Album(std::mt19937_64& random, bool lossless) {
  return lossless ? LogNormal(random, 380, 0.35) : LogNormal(random, 110, 0.45);
}

// A month of photos and phone videos: from a few hundred MB to more than a disc.
double PhotoMonth(std::mt19937_64& random) { return LogNormal(random, 1100, 0.8); }

// Movies: old rips near 700 MB, 720p of 1.5–2.5 GB, 1080p of 3–4.6 GB (some over a disc).
double Movie(std::mt19937_64& random) {
  const double kind = Uniform(random, 0, 1);
  if (kind < 0.35) return Uniform(random, 690, 800);
  if (kind < 0.75) return Uniform(random, 1400, 2600);
  return Uniform(random, 3000, 4600);
}

// Anything: documents, archives, albums, photo months, movies and disc images.
double Mixed(std::mt19937_64& random) {
  const double kind = Uniform(random, 0, 1);
  if (kind < 0.30) return LogNormal(random, 2, 2.0);
  if (kind < 0.55) return Album(random, kind < 0.40);
  if (kind < 0.75) return PhotoMonth(random);
  if (kind < 0.92) return Movie(random);
  return Uniform(random, 300, 4400);
}

Instance Folder(const std::string& kind, size_t entries, std::mt19937_64& random) {
  Instance instance;
  const bool lossless = Uniform(random, 0, 1) < 0.3;
  for (size_t i = 0; i < entries; ++i) {
    double megabytes = 0;
    if (kind == "albums") megabytes = Album(random, lossless);
    if (kind == "photo months") megabytes = PhotoMonth(random);
    if (kind == "movies") megabytes = Movie(random);
    if (kind == "mixed") megabytes = Mixed(random);
    instance.sizes.push_back(Sectors(megabytes));
    char name[32];
    std::snprintf(name, sizeof name, "%04zu", i);
    instance.names.emplace_back(name);
  }
  return instance;
}

struct Outcome {
  std::vector<int32_t> disc;
  int32_t discs = 0;
  int32_t lowerBound = 0;
  bool proven = false;
  double seconds = 0;
};

Outcome Run(const Instance& instance, PackStrategy strategy, std::chrono::milliseconds budget) {
  PackRequest request;
  request.sizes = instance.sizes;
  request.names = instance.names;
  request.capacity = instance.capacity;
  request.strategy = strategy;
  request.budget = budget;
  const auto start = std::chrono::steady_clock::now();
  const PackPlan plan = Pack(request);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {plan.disc, plan.discCount, plan.lowerBound, plan.proven, took.count()};
}

// Totals over the instances of one row.
struct Row {
  int instances = 0;
  int64_t over[3] = {0, 0, 0};  // largest-first, fewest, in-order
  int atBound[3] = {0, 0, 0};
  int fewestProven = 0;
  int fewestSettled = 0;  // at the bound or proven the fewest
  int fewestWorse = 0;
  double seconds[3] = {0, 0, 0};
  double fewestMax = 0;

  void Add(Instance instance, std::chrono::milliseconds budget) {
    // Classic sets come without names: in-order then packs them as generated.
    for (size_t i = instance.names.size(); i < instance.sizes.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%04zu", i);
      instance.names.emplace_back(name);
    }
    // The best bound we know: the quick ones, the LP bound given 3 s, and given 10 s more from
    // fewest's plan when fewest is above the others.
    int32_t bound = std::max(
        BestLowerBound(instance.sizes, instance.capacity),
        LowerBoundLp(instance.sizes, instance.capacity,
                     std::chrono::steady_clock::now() + std::chrono::seconds(3)));
    const PackStrategy strategies[3] = {PackStrategy::LargestFirst, PackStrategy::Fewest,
                                        PackStrategy::InOrder};
    Outcome outcomes[3];
    for (int s = 0; s < 3; ++s) outcomes[s] = Run(instance, strategies[s], budget);
    // Fewest's own bound is proven as well; the better of the two is the bound.
    bound = std::max(bound, outcomes[1].lowerBound);
    // From scratch, the LP of 1,000 movies takes 3-10 s; offered fewest's discs, about 1 s. Only
    // the bound is taken from it, so the plan it starts from cannot make it look better.
    if (outcomes[1].discs > bound) {
      bound = std::max(bound, LowerBoundLp(instance.sizes, instance.capacity,
                                           std::chrono::steady_clock::now() + std::chrono::seconds(10),
                                           {}, outcomes[1].discs, outcomes[1].disc));
    }
    for (int s = 0; s < 3; ++s) {
      over[s] += outcomes[s].discs - bound;
      atBound[s] += outcomes[s].discs == bound ? 1 : 0;
      seconds[s] += outcomes[s].seconds;
    }
    fewestProven += outcomes[1].proven ? 1 : 0;
    fewestSettled += outcomes[1].proven || outcomes[1].discs == bound ? 1 : 0;
    fewestWorse += outcomes[1].discs > outcomes[0].discs ? 1 : 0;
    fewestMax = std::max(fewestMax, outcomes[1].seconds);
    bound_ += bound;
    ++instances;
  }

  void Print(const char* label) const {
    const double n = instances;
    std::printf(
        "| %s | %d | %lld | %lld (%d) | %lld (%d) | %d | %d (%.1f %%) | %d | %.1f ms | %.0f ms | "
        "%lld (%d) | %.2f ms |\n",
        label, instances, static_cast<long long>(bound_), static_cast<long long>(over[0]),
        atBound[0], static_cast<long long>(over[1]), atBound[1], fewestProven, fewestSettled,
        100.0 * fewestSettled / n, fewestWorse,
        1000 * seconds[1] / n, 1000 * fewestMax, static_cast<long long>(over[2]), atBound[2],
        1000 * seconds[0] / n);
  }

  void Merge(const Row& other) {
    instances += other.instances;
    bound_ += other.bound_;
    for (int s = 0; s < 3; ++s) {
      over[s] += other.over[s];
      atBound[s] += other.atBound[s];
      seconds[s] += other.seconds[s];
    }
    fewestProven += other.fewestProven;
    fewestSettled += other.fewestSettled;
    fewestWorse += other.fewestWorse;
    fewestMax = std::max(fewestMax, other.fewestMax);
  }

  int64_t bound_ = 0;
};

void PrintHeader(const char* first) {
  std::printf(
      "| %s | instances | bound (discs) | largest-first over (at bound) | fewest over (at bound) "
      "| fewest proven | fewest at bound or proven | fewest worse | fewest mean | fewest max | "
      "in-order over (at bound) | largest-first mean |\n",
      first);
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
}

// Falkenauer's uniform class: sizes uniform in [20, 100], capacity 150.
Instance Uniform(size_t n, std::mt19937_64& random) {
  Instance instance;
  instance.capacity = 150;
  std::uniform_int_distribution<int64_t> size(20, 100);
  for (size_t i = 0; i < n; ++i) instance.sizes.push_back(size(random));
  return instance;
}

// Falkenauer's triplets: capacity 1000, every disc of the optimum holds three sizes in
// [250, 500) that add up to exactly 1000.
Instance Triplets(size_t n, std::mt19937_64& random) {
  Instance instance;
  instance.capacity = 1000;
  for (size_t t = 0; t < n / 3; ++t) {
    std::uniform_int_distribution<int64_t> first(380, 490);
    const int64_t a = first(random);
    std::uniform_int_distribution<int64_t> second(250, 1000 - a - 251);
    const int64_t b = second(random);
    instance.sizes.insert(instance.sizes.end(), {a, b, 1000 - a - b});
  }
  std::shuffle(instance.sizes.begin(), instance.sizes.end(), random);
  return instance;
}

// Scholl's first set: sizes uniform in [low, 100] on discs of `capacity`.
Instance Scholl1(size_t n, int64_t capacity, int64_t low, std::mt19937_64& random) {
  Instance instance;
  instance.capacity = capacity;
  std::uniform_int_distribution<int64_t> size(low, 100);
  for (size_t i = 0; i < n; ++i) instance.sizes.push_back(size(random));
  return instance;
}

// Scholl's second set: capacity 1000, sizes around 1000/per (per a disc) within ± deviation.
Instance Scholl2(size_t n, int64_t per, double deviation, std::mt19937_64& random) {
  Instance instance;
  instance.capacity = 1000;
  const double mean = 1000.0 / static_cast<double>(per);
  std::uniform_int_distribution<int64_t> size(static_cast<int64_t>(mean * (1 - deviation)),
                                              static_cast<int64_t>(mean * (1 + deviation)));
  for (size_t i = 0; i < n; ++i) instance.sizes.push_back(size(random));
  return instance;
}

int Main(int argc, char** argv) {
  std::chrono::milliseconds budget{1000};
  int perCell = 50;
  int perClassic = 10;
  std::string only;  // one kind of folder, or "classic"
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--budget-ms") == 0) budget = std::chrono::milliseconds(std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--per-cell") == 0) perCell = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--classic-per-set") == 0) perClassic = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }
  std::mt19937_64 random(20261215);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::printf("Realistic folders on DVD+R (%lld sectors), %d instances a row, budget %lld ms\n\n",
              static_cast<long long>(DvdSectors), perCell, static_cast<long long>(budget.count()));
  PrintHeader("folder, entries");
  Row all;
  for (const char* kind : {"albums", "photo months", "movies", "mixed"}) {
    for (const size_t entries : {size_t{10}, size_t{30}, size_t{100}, size_t{300}, size_t{1000}}) {
      Row row;
      for (int i = 0; i < perCell; ++i) {
        Instance instance = Folder(kind, entries, random);  // drawn even when skipped: same seeds
        if (only.empty() || only == kind) row.Add(std::move(instance), budget);
      }
      if (row.instances == 0) continue;
      row.Print((std::string(kind) + ", " + std::to_string(entries)).c_str());
      all.Merge(row);
    }
  }
  if (all.instances > 0) all.Print("all");

  std::printf("\nClassic sets, %d instances a set, budget %lld ms\n\n", perClassic,
              static_cast<long long>(budget.count()));
  PrintHeader("set");
  struct Classic {
    const char* name;
    std::function<Instance(std::mt19937_64&)> make;
  };
  const Classic sets[] = {
      {"Falkenauer u120", [](std::mt19937_64& r) { return Uniform(120, r); }},
      {"Falkenauer u250", [](std::mt19937_64& r) { return Uniform(250, r); }},
      {"Falkenauer u500", [](std::mt19937_64& r) { return Uniform(500, r); }},
      {"Falkenauer t60", [](std::mt19937_64& r) { return Triplets(60, r); }},
      {"Falkenauer t120", [](std::mt19937_64& r) { return Triplets(120, r); }},
      {"Falkenauer t249", [](std::mt19937_64& r) { return Triplets(249, r); }},
      {"Scholl 1: n 100, C 120, [20,100]", [](std::mt19937_64& r) { return Scholl1(100, 120, 20, r); }},
      {"Scholl 1: n 500, C 150, [30,100]", [](std::mt19937_64& r) { return Scholl1(500, 150, 30, r); }},
      {"Scholl 2: n 100, C/3 ± 20 %", [](std::mt19937_64& r) { return Scholl2(100, 3, 0.2, r); }},
      {"Scholl 2: n 200, C/5 ± 50 %", [](std::mt19937_64& r) { return Scholl2(200, 5, 0.5, r); }},
      {"Scholl 2: n 500, C/9 ± 90 %", [](std::mt19937_64& r) { return Scholl2(500, 9, 0.9, r); }},
  };
  for (const Classic& set : sets) {
    if (!only.empty() && only != "classic") break;
    Row row;
    for (int i = 0; i < perClassic; ++i) row.Add(set.make(random), budget);
    row.Print(set.name);
  }
  return 0;
}

}  // namespace
}  // namespace discsplit

int main(int argc, char** argv) { return discsplit::Main(argc, argv); }
