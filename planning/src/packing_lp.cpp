// The linear-programming bound of bin packing (Gilmore and Gomory) by column generation: a
// revised simplex over disc patterns, new patterns priced by a knapsack over the duals.
//
// Patterns are priced on the real sizes, so that the bound is the one of the real entries. The
// knapsack is a branch and bound whose bound is a table computed over sizes rounded down to
// units of ⌈C / Grid⌉: any set that fits in real sizes fits in rounded ones, so the table never
// underestimates and cuts most branches at once. Entries under 1/SandShare of a disc become
// sand, which may fill any room in any amount; whatever packs the real entries packs the sand as
// well. The bound itself comes from Farley's argument, valid for any dual vector y ≥ 0: no disc
// holds more than K(y), the best pattern's value, so every plan needs at least
// (demands · y) / K(y) discs. When the branch and bound runs out of nodes the table's value
// stands in for K(y), which only weakens the bound; drift of the simplex does the same.
//
// The patterns of a plan in hand enter first: they are what an optimum mostly looks like, and
// they spare most of the knapsacks.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "discsplit/planning/packing.h"
#include "packing_internal.h"

namespace discsplit {

namespace {

constexpr int64_t Grid = 2000;
constexpr int64_t SandShare = 20;
constexpr double Tolerance = 1e-9;
// A bound computed as k + tiny is k; drift of the doubles is far below this.
constexpr double Margin = 1e-6;
// Nodes of one knapsack's branch and bound before the table's value is taken instead.
constexpr int64_t MaxKnapsackNodes = 200000;

struct Row {
  int64_t size = 0;    // real, of each entry of the row
  double demand = 0;   // entries of this size
};

// The best pattern for values `value` (one a row, each net of the sand the entry displaces):
// which entries one disc holds for the largest total value.
class Knapsack {
 public:
  Knapsack(const std::vector<Row>& rows, int64_t capacity)
      : rows_(rows),
        capacity_(capacity),
        unit_((capacity + Grid - 1) / Grid),
        room_(capacity / unit_) {}

  struct Result {
    double bound = 0;  // no pattern is worth more
    double found = 0;  // the value of `pattern`, which fits in real sizes
  };

  Result Best(const std::vector<double>& value, std::vector<int64_t>& pattern) {
    BuildPieces(value);
    BuildTable();
    chosen_.assign(pieces_.size(), 0);
    best_.assign(pieces_.size(), 0);
    bestValue_ = 0.0;
    nodes_ = 0;
    Visit(0, capacity_, 0.0);
    pattern.assign(rows_.size(), 0);
    for (size_t p = 0; p < pieces_.size(); ++p) {
      if (best_[p] != 0) pattern[pieces_[p].rowIndex] += pieces_[p].count;
    }
    const double table = pieces_.empty() ? 0.0 : Table(0, room_);
    const bool complete = nodes_ <= MaxKnapsackNodes;
    return {complete ? bestValue_ : std::max(table, bestValue_), bestValue_};
  }

 private:
  struct Piece {
    size_t rowIndex;
    int64_t count;
    int64_t size;   // real, of all Count entries
    int64_t width;  // in units, rounded down
    double value;
  };

  // Rows worth something, as pieces of 1, 2, 4… entries, most value per size first.
  void BuildPieces(const std::vector<double>& value) {
    pieces_.clear();
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (value[r] <= Tolerance) continue;
      int64_t left = std::min(static_cast<int64_t>(rows_[r].demand), capacity_ / rows_[r].size);
      for (int64_t count = 1; left > 0; count *= 2) {
        const int64_t take = std::min(count, left);
        const int64_t size = rows_[r].size * take;
        pieces_.push_back({r, take, size, size / unit_, value[r] * static_cast<double>(take)});
        left -= take;
      }
    }
    std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) {
      return a.value * static_cast<double>(b.size) > b.value * static_cast<double>(a.size);
    });
  }

  // Table(p, c): the most the pieces from p on are worth within c units. Rounded widths add up
  // to no more than the rounded sum, so a set that fits in real sizes fits here too.
  void BuildTable() {
    const auto width = static_cast<size_t>(room_ + 1);
    table_.assign((pieces_.size() + 1) * width, 0.0);
    for (size_t p = pieces_.size(); p-- > 0;) {
      const double* next = &table_[(p + 1) * width];
      double* here = &table_[p * width];
      const auto w = static_cast<size_t>(pieces_[p].width);
      const double v = pieces_[p].value;
      for (size_t c = 0; c < width; ++c) {
        here[c] = c >= w ? std::max(next[c], next[c - w] + v) : next[c];
      }
    }
  }

  [[nodiscard]] double Table(size_t piece, int64_t left) const {
    return table_[piece * static_cast<size_t>(room_ + 1) + static_cast<size_t>(left / unit_)];
  }

  void Visit(size_t p, int64_t left, double sum) {
    if (sum > bestValue_ + Tolerance) {
      bestValue_ = sum;
      best_ = chosen_;
    }
    if (p == pieces_.size() || ++nodes_ > MaxKnapsackNodes) return;
    const Piece& piece = pieces_[p];
    if (piece.size <= left &&
        sum + piece.value + Table(p + 1, left - piece.size) > bestValue_ + Tolerance) {
      chosen_[p] = 1;
      Visit(p + 1, left - piece.size, sum + piece.value);
      chosen_[p] = 0;
    }
    if (sum + Table(p + 1, left) > bestValue_ + Tolerance) Visit(p + 1, left, sum);
  }

  const std::vector<Row>& rows_;
  int64_t capacity_;
  int64_t unit_;
  int64_t room_;
  std::vector<Piece> pieces_;
  std::vector<double> table_;
  std::vector<char> chosen_;
  std::vector<char> best_;
  double bestValue_ = 0.0;
  int64_t nodes_ = 0;
};

class ColumnGeneration {
 public:
  // `sand` in units of `unit`, the sand a full disc holds being capacity / unit.
  ColumnGeneration(std::vector<Row> rows, double sand, int64_t capacity, int64_t unit)
      : rows_(std::move(rows)),
        sand_(sand),
        capacity_(capacity),
        unit_(static_cast<double>(unit)),
        knapsack_(rows_, capacity_) {
    // The rows of real sizes, then one row of sand. The first basis: each size alone, as many
    // as fit, and discs full of sand.
    m_ = rows_.size() + 1;
    inverse_.assign(m_ * m_, 0.0);
    x_.assign(m_, 0.0);
    cost_.assign(m_, 1.0);
    basicPattern_.assign(m_, -1);
    for (size_t r = 0; r < rows_.size(); ++r) {
      const auto perDisc = static_cast<double>(
          std::min(static_cast<int64_t>(rows_[r].demand), capacity_ / rows_[r].size));
      inverse_[r * m_ + r] = 1.0 / perDisc;
      x_[r] = rows_[r].demand / perDisc;
    }
    inverse_[m_ * m_ - 1] = 1.0 / SandOf(0);
    x_[m_ - 1] = sand_ / SandOf(0);
  }

  // A pattern known to fit (counts a row), tried before any knapsack.
  bool Offer(const std::vector<int64_t>& counts) {
    Pattern pattern;
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (counts[r] == 0) continue;
      pattern.counts.emplace_back(r, counts[r]);
      pattern.load += counts[r] * rows_[r].size;
    }
    if (pattern.load <= 0 || pattern.load > capacity_) return false;
    pool_.push_back(std::move(pattern));
    return true;
  }

  // A plan read off the LP's solution: its patterns by weight, each taken while its entries are
  // still free, then the rest first fit, largest first. `rowOfItem`: -1 for sand.
  [[nodiscard]] packing_detail::Assignment Round(std::span<const int64_t> sizes,
                                                 const std::vector<std::ptrdiff_t>& rowOfItem) const {
    std::vector<std::vector<size_t>> freeOfRow(rows_.size());
    for (size_t i = sizes.size(); i-- > 0;) {
      if (rowOfItem[i] >= 0) freeOfRow[static_cast<size_t>(rowOfItem[i])].push_back(i);
    }
    std::vector<size_t> order;
    for (size_t j = 0; j < m_; ++j) {
      if (basicPattern_[j] >= 0 && x_[j] > Tolerance) order.push_back(j);
    }
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return x_[a] > x_[b]; });
    packing_detail::Assignment plan;
    plan.bin.assign(sizes.size(), -1);
    std::vector<int64_t> loads;
    for (const size_t j : order) {
      const Pattern& pattern = pool_[static_cast<size_t>(basicPattern_[j])];
      const bool free = std::all_of(pattern.counts.begin(), pattern.counts.end(), [&](const auto& rc) {
        return static_cast<int64_t>(freeOfRow[rc.first].size()) >= rc.second;
      });
      if (!free) continue;
      for (const auto& [row, count] : pattern.counts) {
        for (int64_t k = 0; k < count; ++k) {
          plan.bin[freeOfRow[row].back()] = static_cast<int32_t>(loads.size());
          freeOfRow[row].pop_back();
        }
      }
      loads.push_back(pattern.load);
    }
    std::vector<size_t> rest;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (plan.bin[i] < 0 && sizes[i] <= capacity_) rest.push_back(i);
    }
    std::stable_sort(rest.begin(), rest.end(), [&sizes](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    for (const size_t i : rest) {
      size_t bin = 0;
      while (bin < loads.size() && loads[bin] + sizes[i] > capacity_) ++bin;
      if (bin == loads.size()) loads.push_back(0);
      loads[bin] += sizes[i];
      plan.bin[i] = static_cast<int32_t>(bin);
    }
    plan.bins = static_cast<int32_t>(loads.size());
    return plan;
  }

  // Runs until optimal, until the bound reaches `enough` or the LP's own rounded-up value, or
  // until stopped; returns the bound.
  int32_t Run(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop,
              int32_t enough) {
    int32_t bound = 0;
    std::vector<double> y(m_);
    std::vector<double> positive(m_);
    std::vector<double> value(rows_.size());
    std::vector<int64_t> counts;
    std::vector<double> column(m_);
    for (int iteration = 0; iteration < MaxIterations; ++iteration) {
      if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) break;
      // Each pivot updates the duals in O(m); recomputed now and then, drift stays small.
      if (iteration % RecomputeDualsEvery == 0) Duals(y);
      double entryCost = 0.0;
      std::ptrdiff_t entering = -1;
      if (PriceCheap(y, column, entryCost, entering)) {
        if (!Pivot(column, entryCost, y, entering)) break;
        continue;
      }
      for (size_t r = 0; r < m_; ++r) positive[r] = std::max(y[r], 0.0);
      const double sandValue = positive[m_ - 1];
      for (size_t r = 0; r < rows_.size(); ++r) {
        value[r] = positive[r] - sandValue * static_cast<double>(rows_[r].size) / unit_;
      }
      const double base = sandValue * SandOf(0);
      const Knapsack::Result best = knapsack_.Best(value, counts);
      bound = std::max(bound, FarleyBound(positive, base + best.bound));
      if (bound >= enough || bound >= static_cast<int32_t>(std::ceil(Objective() - Margin))) break;
      if (base + best.found <= 1.0 + Tolerance) break;  // optimal, or the knapsack gave up
      if (Offer(counts)) {
        FillColumn(pool_.back(), sandValue > 0.0, column);
        entering = static_cast<std::ptrdiff_t>(pool_.size()) - 1;
      } else {
        FillColumn(Pattern{}, sandValue > 0.0, column);  // a disc of sand only
      }
      if (!Pivot(column, 1.0, y, entering)) break;
    }
    return bound;
  }

 private:
  static constexpr int MaxIterations = 100000;
  static constexpr int RecomputeDualsEvery = 50;

  struct Pattern {
    std::vector<std::pair<size_t, int64_t>> counts;  // row, entries of it
    int64_t load = 0;
  };

  // The sand that fits beside a load, in units.
  [[nodiscard]] double SandOf(int64_t load) const {
    return static_cast<double>(capacity_ - load) / unit_;
  }

  // Sand fills the rest of the disc only while sand is worth something; a pattern may always
  // carry less of it than fits.
  void FillColumn(const Pattern& pattern, bool withSand, std::vector<double>& column) const {
    std::fill(column.begin(), column.end(), 0.0);
    for (const auto& [row, count] : pattern.counts) column[row] = static_cast<double>(count);
    column[m_ - 1] = withSand ? SandOf(pattern.load) : 0.0;
  }

  // Columns that cost nothing, or patterns already known, of negative reduced cost: the most
  // negative into `column`. Besides surplus (-e_r), an entry's place may hold a smaller entry
  // (+1 on a row, -1 on the next larger) or its size in sand; these keep the duals ordered by
  // size, which an optimum allows, and spare many knapsacks.
  bool PriceCheap(const std::vector<double>& y, std::vector<double>& column, double& cost,
                  std::ptrdiff_t& pattern) const {
    enum class Kind { None, Surplus, Smaller, Sand, Pool };
    Kind kind = Kind::None;
    size_t which = 0;
    double reduced = -Tolerance;
    const auto consider = [&](Kind k, size_t index, double r) {
      if (r < reduced) {
        reduced = r;
        kind = k;
        which = index;
      }
    };
    const size_t rowCount = rows_.size();
    const double sandValue = y[m_ - 1];
    for (size_t r = 0; r < m_; ++r) consider(Kind::Surplus, r, y[r]);
    for (size_t r = 0; r + 1 < rowCount; ++r) consider(Kind::Smaller, r, y[r + 1] - y[r]);
    for (size_t r = 0; r < rowCount; ++r) {
      consider(Kind::Sand, r, y[r] - sandValue * static_cast<double>(rows_[r].size) / unit_);
    }
    const double positiveSand = std::max(sandValue, 0.0);
    reduced = std::min(reduced, -1e-6);  // a pattern enters only when clearly worth it
    for (size_t p = 0; p < pool_.size(); ++p) {
      double worth = positiveSand * SandOf(pool_[p].load);
      for (const auto& [row, count] : pool_[p].counts) worth += y[row] * static_cast<double>(count);
      consider(Kind::Pool, p, 1.0 - worth);
    }
    std::fill(column.begin(), column.end(), 0.0);
    cost = 0.0;
    switch (kind) {
      case Kind::None:
        return false;
      case Kind::Surplus:
        column[which] = -1.0;
        return true;
      case Kind::Smaller:
        column[which] = 1.0;
        column[which + 1] = -1.0;
        return true;
      case Kind::Sand:
        column[which] = -1.0;
        column[m_ - 1] = static_cast<double>(rows_[which].size) / unit_;
        return true;
      case Kind::Pool:
        FillColumn(pool_[which], positiveSand > 0.0, column);
        cost = 1.0;
        pattern = static_cast<std::ptrdiff_t>(which);
        return true;
    }
    return false;
  }

  // The LP's value at the current basis: discs of the patterns in it.
  [[nodiscard]] double Objective() const {
    double sum = 0.0;
    for (size_t j = 0; j < m_; ++j) sum += cost_[j] * x_[j];
    return sum;
  }

  [[nodiscard]] int32_t FarleyBound(const std::vector<double>& y, double best) const {
    if (best <= Tolerance) return 0;
    double covered = y[m_ - 1] * sand_;
    for (size_t r = 0; r < rows_.size(); ++r) covered += y[r] * rows_[r].demand;
    return static_cast<int32_t>(std::ceil(covered / best - Margin));
  }

  void Duals(std::vector<double>& y) const {
    std::fill(y.begin(), y.end(), 0.0);
    for (size_t j = 0; j < m_; ++j) {
      if (cost_[j] == 0.0) continue;
      const double* row = &inverse_[j * m_];
      for (size_t r = 0; r < m_; ++r) y[r] += cost_[j] * row[r];
    }
  }

  // Brings `column` into the basis and updates the duals `y`: the entering column's reduced
  // cost times the new inverse's pivot row. False when nothing can leave (cannot happen for a
  // bounded problem, but drift may pretend it).
  bool Pivot(const std::vector<double>& column, double entryCost, std::vector<double>& y,
             std::ptrdiff_t pattern) {
    std::vector<size_t> nonzero;
    for (size_t r = 0; r < m_; ++r) {
      if (column[r] != 0.0) nonzero.push_back(r);
    }
    std::vector<double> u(m_, 0.0);
    for (size_t j = 0; j < m_; ++j) {
      const double* row = &inverse_[j * m_];
      double sum = 0.0;
      for (const size_t r : nonzero) sum += row[r] * column[r];
      u[j] = sum;
    }
    size_t leave = m_;
    double ratio = 0.0;
    for (size_t j = 0; j < m_; ++j) {
      if (u[j] <= Tolerance) continue;
      const double t = std::max(x_[j], 0.0) / u[j];
      if (leave == m_ || t < ratio - Tolerance || (t <= ratio + Tolerance && u[j] > u[leave])) {
        leave = j;
        ratio = t;
      }
    }
    if (leave == m_) return false;
    for (size_t j = 0; j < m_; ++j) {
      if (j != leave) x_[j] = std::max(0.0, x_[j] - ratio * u[j]);
    }
    x_[leave] = ratio;
    cost_[leave] = entryCost;
    basicPattern_[leave] = pattern;
    double* pivotRow = &inverse_[leave * m_];
    const double pivot = u[leave];
    for (size_t r = 0; r < m_; ++r) pivotRow[r] /= pivot;
    for (size_t j = 0; j < m_; ++j) {
      if (j == leave || u[j] == 0.0) continue;
      double* row = &inverse_[j * m_];
      const double factor = u[j];
      for (size_t r = 0; r < m_; ++r) row[r] -= factor * pivotRow[r];
    }
    double priced = 0.0;
    for (const size_t r : nonzero) priced += y[r] * column[r];
    const double reduced = entryCost - priced;
    for (size_t r = 0; r < m_; ++r) y[r] += reduced * pivotRow[r];
    return true;
  }

  std::vector<Row> rows_;
  double sand_;
  int64_t capacity_;
  double unit_;
  Knapsack knapsack_;
  std::vector<Pattern> pool_;
  size_t m_ = 0;
  std::vector<double> inverse_;  // of the basis, row-major
  std::vector<double> x_;        // basic values
  std::vector<double> cost_;     // of the basic columns: 1 a pattern, 0 a surplus
  std::vector<std::ptrdiff_t> basicPattern_;  // of the basic columns, in pool_; -1: none
};

int32_t Lp(std::span<const int64_t> sizes, int64_t capacity,
           const packing_detail::Assignment* start,
           std::chrono::steady_clock::time_point deadline, const std::stop_token& stop,
           int32_t enough, packing_detail::Assignment* rounded) {
  const int64_t unit = (capacity + Grid - 1) / Grid;
  // The row of each size that is not sand, -1 for sand and entries too big.
  std::map<int64_t, double> demand;
  std::vector<int64_t> rowSize(sizes.size(), -1);
  double sand = 0.0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int64_t size = sizes[i];
    if (size > capacity) continue;
    if (size * SandShare < capacity) {
      sand += static_cast<double>(size) / static_cast<double>(unit);
    } else {
      demand[size] += 1.0;
      rowSize[i] = size;
    }
  }
  const double fullOfSand = static_cast<double>(capacity) / static_cast<double>(unit);
  if (demand.empty()) return static_cast<int32_t>(std::ceil(sand / fullOfSand - Margin));
  std::vector<Row> rows;
  std::map<int64_t, size_t> rowOf;
  for (const auto& [size, count] : demand) {
    rowOf[size] = rows.size();
    rows.push_back({size, count});
  }
  const size_t rowCount = rows.size();
  ColumnGeneration generation(std::move(rows), sand, capacity, unit);
  if (start != nullptr) {
    std::vector<std::vector<int64_t>> patterns(static_cast<size_t>(start->bins),
                                               std::vector<int64_t>(rowCount, 0));
    for (size_t i = 0; i < sizes.size() && i < start->bin.size(); ++i) {
      if (rowSize[i] < 0 || start->bin[i] < 0) continue;
      ++patterns[static_cast<size_t>(start->bin[i])][rowOf[rowSize[i]]];
    }
    for (const std::vector<int64_t>& pattern : patterns) generation.Offer(pattern);
  }
  const int32_t bound = generation.Run(deadline, stop, enough);
  if (rounded != nullptr) {
    std::vector<std::ptrdiff_t> rowOfItem(sizes.size(), -1);
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (rowSize[i] >= 0) rowOfItem[i] = static_cast<std::ptrdiff_t>(rowOf[rowSize[i]]);
    }
    *rounded = generation.Round(sizes, rowOfItem);
  }
  return bound;
}

}  // namespace

int32_t LowerBoundLp(std::span<const int64_t> sizes, int64_t capacity,
                     std::chrono::steady_clock::time_point deadline, std::stop_token stop,
                     int32_t enough, std::span<const int32_t> plan) {
  if (plan.empty()) return Lp(sizes, capacity, nullptr, deadline, stop, enough, nullptr);
  if (plan.size() != sizes.size()) throw std::invalid_argument("a plan needs one disc an entry");
  packing_detail::Assignment start;
  for (const int32_t disc : plan) {
    start.bin.push_back(disc - 1);
    start.bins = std::max(start.bins, disc);
  }
  return Lp(sizes, capacity, &start, deadline, stop, enough, nullptr);
}

namespace packing_detail {

int32_t LowerBoundLpFrom(std::span<const int64_t> sizes, int64_t capacity,
                         const Assignment& start, std::chrono::steady_clock::time_point deadline,
                         const std::stop_token& stop, int32_t enough, Assignment& rounded) {
  return Lp(sizes, capacity, &start, deadline, stop, enough, &rounded);
}

}  // namespace packing_detail

}  // namespace discsplit
