// The linear-programming bound of bin packing (Gilmore and Gomory) by column generation: a
// revised simplex over disc patterns, new patterns priced by a knapsack over the duals.
//
// Two relaxations keep it small and exact in integers. Sizes are rounded down to units of
// ⌈C / Grid⌉, so that the knapsack runs over at most Grid + 1 capacities; rounding down can only
// make more fit. Entries under 1/SandShare of a disc become sand, which may fill any room in any
// amount; whatever packs the real entries packs the sand as well. The bound itself comes from
// Farley's argument, valid for any dual vector y ≥ 0: no disc holds more than K(y) = the best
// pattern's value, so every plan needs at least (demands · y) / K(y) discs. K(y) is computed
// exactly by the knapsack, so numerical drift in the simplex only weakens the bound.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <span>
#include <stop_token>
#include <vector>

#include "discsplit/planning/packing.h"

namespace discsplit {

namespace {

constexpr int64_t Grid = 2000;
constexpr int64_t SandShare = 20;
constexpr double Tolerance = 1e-9;
// A bound computed as k + tiny is k; drift of the doubles is far below this.
constexpr double Margin = 1e-6;

struct Row {
  int64_t Width = 0;   // in grid units
  double Demand = 0;   // entries of this width
};

// Best knapsack pattern for values `value` (one a row) with widths and counts of the rows, in a
// room of `room` grid units.
class Knapsack {
 public:
  Knapsack(const std::vector<Row>& rows, int64_t room) : rows_(rows), room_(room) {}

  // Returns the pattern's value and fills `pattern` (count a row).
  double Best(const std::vector<double>& value, std::vector<int64_t>& pattern) {
    pieces_.clear();
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (value[r] <= Tolerance) continue;
      int64_t left = std::min(static_cast<int64_t>(rows_[r].Demand), room_ / rows_[r].Width);
      for (int64_t count = 1; left > 0; count *= 2) {
        const int64_t take = std::min(count, left);
        pieces_.push_back({r, take});
        left -= take;
      }
    }
    const auto width = static_cast<size_t>(room_ + 1);
    best_.assign(width, 0.0);
    taken_.assign(pieces_.size() * width, 0);
    for (size_t p = 0; p < pieces_.size(); ++p) {
      const auto w = static_cast<size_t>(rows_[pieces_[p].RowIndex].Width * pieces_[p].Count);
      const double v = value[pieces_[p].RowIndex] * static_cast<double>(pieces_[p].Count);
      for (size_t c = width - 1; c + 1 > w; --c) {
        if (best_[c - w] + v > best_[c]) {
          best_[c] = best_[c - w] + v;
          taken_[p * width + c] = 1;
        }
      }
    }
    pattern.assign(rows_.size(), 0);
    size_t c = width - 1;
    for (size_t p = pieces_.size(); p-- > 0;) {
      if (taken_[p * width + c] != 0) {
        pattern[pieces_[p].RowIndex] += pieces_[p].Count;
        c -= static_cast<size_t>(rows_[pieces_[p].RowIndex].Width * pieces_[p].Count);
      }
    }
    return best_[width - 1];
  }

 private:
  struct Piece {
    size_t RowIndex;
    int64_t Count;
  };
  const std::vector<Row>& rows_;
  int64_t room_;
  std::vector<Piece> pieces_;
  std::vector<double> best_;
  std::vector<char> taken_;
};

class ColumnGeneration {
 public:
  ColumnGeneration(std::vector<Row> rows, double sand, int64_t room)
      : rows_(std::move(rows)), sand_(sand), room_(room), knapsack_(rows_, room_) {
    // The rows of real widths, then one row of sand. The first basis: each width alone, as many
    // as fit, and discs full of sand.
    m_ = rows_.size() + 1;
    inverse_.assign(m_ * m_, 0.0);
    x_.assign(m_, 0.0);
    cost_.assign(m_, 1.0);
    for (size_t r = 0; r < rows_.size(); ++r) {
      const auto perDisc = static_cast<double>(
          std::min(static_cast<int64_t>(rows_[r].Demand), room_ / rows_[r].Width));
      inverse_[r * m_ + r] = 1.0 / perDisc;
      x_[r] = rows_[r].Demand / perDisc;
    }
    inverse_[m_ * m_ - 1] = 1.0 / static_cast<double>(room_);
    x_[m_ - 1] = sand_ / static_cast<double>(room_);
  }

  // Runs until optimal, until the bound reaches `enough`, or until stopped; returns the bound.
  int32_t Run(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop,
              int32_t enough) {
    int32_t bound = 0;
    std::vector<double> y(m_);
    std::vector<double> positive(m_);
    std::vector<double> value(rows_.size());
    std::vector<int64_t> pattern;
    std::vector<double> column(m_);
    for (int iteration = 0; iteration < MaxIterations; ++iteration) {
      Duals(y);
      // Surplus columns -e_r price at y_r: a negative dual means row r is over-covered.
      size_t surplus = m_;
      for (size_t r = 0; r < m_; ++r) {
        if (y[r] < -Tolerance && (surplus == m_ || y[r] < y[surplus])) surplus = r;
      }
      for (size_t r = 0; r < m_; ++r) positive[r] = std::max(y[r], 0.0);
      const double sandValue = positive[m_ - 1];
      for (size_t r = 0; r < rows_.size(); ++r) {
        value[r] = positive[r] - sandValue * static_cast<double>(rows_[r].Width);
      }
      const double best = sandValue * static_cast<double>(room_) + knapsack_.Best(value, pattern);
      bound = std::max(bound, FarleyBound(positive, best));
      if (bound >= enough) break;
      const bool patternEnters = best > 1.0 + Tolerance;
      if (!patternEnters && surplus == m_) break;  // optimal
      if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) break;
      double entryCost = 0.0;
      if (patternEnters && (surplus == m_ || 1.0 - best < y[surplus])) {
        int64_t load = 0;
        for (size_t r = 0; r < rows_.size(); ++r) {
          column[r] = static_cast<double>(pattern[r]);
          load += pattern[r] * rows_[r].Width;
        }
        // Sand fills the rest of the disc only while sand is worth something; a pattern may
        // always carry less of it than fits.
        column[m_ - 1] = sandValue > 0.0 ? static_cast<double>(room_ - load) : 0.0;
        entryCost = 1.0;
      } else {
        std::fill(column.begin(), column.end(), 0.0);
        column[surplus] = -1.0;
      }
      if (!Pivot(column, entryCost)) break;
    }
    return bound;
  }

 private:
  static constexpr int MaxIterations = 100000;

  [[nodiscard]] int32_t FarleyBound(const std::vector<double>& y, double best) const {
    if (best <= Tolerance) return 0;
    double covered = y[m_ - 1] * sand_;
    for (size_t r = 0; r < rows_.size(); ++r) covered += y[r] * rows_[r].Demand;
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

  // Brings `column` into the basis; false when nothing can leave (cannot happen for a bounded
  // problem, but drift may pretend it).
  bool Pivot(const std::vector<double>& column, double entryCost) {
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
    double* pivotRow = &inverse_[leave * m_];
    const double pivot = u[leave];
    for (size_t r = 0; r < m_; ++r) pivotRow[r] /= pivot;
    for (size_t j = 0; j < m_; ++j) {
      if (j == leave || u[j] == 0.0) continue;
      double* row = &inverse_[j * m_];
      const double factor = u[j];
      for (size_t r = 0; r < m_; ++r) row[r] -= factor * pivotRow[r];
    }
    return true;
  }

  std::vector<Row> rows_;
  double sand_;
  int64_t room_;
  Knapsack knapsack_;
  size_t m_ = 0;
  std::vector<double> inverse_;  // of the basis, row-major
  std::vector<double> x_;        // basic values
  std::vector<double> cost_;     // of the basic columns: 1 a pattern, 0 a surplus
};

}  // namespace

int32_t LowerBoundLp(std::span<const int64_t> sizes, int64_t capacity,
                     std::chrono::steady_clock::time_point deadline, std::stop_token stop,
                     int32_t enough) {
  const int64_t unit = (capacity + Grid - 1) / Grid;
  const int64_t room = capacity / unit;
  const int64_t sandBelow = room / SandShare;
  std::map<int64_t, double> demand;
  double sand = 0.0;
  for (const int64_t size : sizes) {
    if (size > capacity) continue;
    const int64_t width = size / unit;
    if (width == 0 || width < sandBelow) {
      sand += static_cast<double>(width);
    } else {
      demand[width] += 1.0;
    }
  }
  std::vector<Row> rows;
  for (const auto& [width, count] : demand) rows.push_back({width, count});
  if (rows.empty()) {
    return static_cast<int32_t>(std::ceil(sand / static_cast<double>(room) - Margin));
  }
  ColumnGeneration generation(std::move(rows), sand, room);
  return generation.Run(deadline, stop, enough);
}

}  // namespace discsplit
