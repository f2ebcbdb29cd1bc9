// Grid location and linear interpolation in one, two and three dimensions, used by the cohort
// simulator to read its policy tables and schedules between grid nodes.
//
// Grids are ascending (equal neighbours allowed, no NaN) and interpolated grids hold at least two
// points.
// A table is a column-major block whose first axis varies fastest; a slice of a larger array (one
// housing index and column of a policy table) is passed as the span starting at the slice's first
// element. Every value is formed in one fixed order, so results are reproducible to the bit:
// a weight is the product of its factors in axis order divided by the product of the interval
// widths in axis order, and the corner terms are added in corner order, last axis fastest.
//
// A located point (LinearPoint, BilinearPoint, TrilinearPoint) holds the brackets and weights of
// one query point, so several tables over the same grids are read at that point with one grid
// search; each reading equals the corresponding interp_* call bit for bit.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace lifecycle {

// Number of leading entries not above x, by a scan from the first entry that stops at the first
// entry above x: 0 below the first entry, n when none is above x, equal entries all counted. A
// NaN x passes no entry and gives 0. The entries need not be ascending (cumulative weights of
// any sign are searched this way).
inline std::int64_t scan_bracket(std::span<const double> values, double x) {
  std::int64_t k = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (x >= values[i]) k = static_cast<std::int64_t>(i) + 1;
    if (values[i] > x) break;
  }
  return k;
}

namespace detail {

// How many of g[0], g[stride], ..., g[(count - 1) stride] are not above x, without a branch on
// the comparisons.
inline std::size_t count_not_above(const double* g, std::size_t count, std::size_t stride, double x) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i) k += g[i * stride] <= x ? 1 : 0;
  return k;
}

}  // namespace detail

// The same count on an ascending grid (equal neighbours allowed, no NaN), by counting blocks: the
// points not above x are a leading run, so the last points of blocks of 64, then of blocks of 8
// within the block of 64 found, tell how many whole blocks the run covers, and one window of 8
// points finishes the count; a grid of up to 16 points is counted whole. The comparisons of a
// level are independent of each other and none is a branch, so a lookup is a few short dependent
// steps for grids up to a few hundred points (larger grids add one comparison per 64 points).
// A NaN x is above no point and gives 0.
inline std::int64_t locate_bracket(std::span<const double> grid, double x) {
  using detail::count_not_above;
  const double* g = grid.data();
  const std::size_t n = grid.size();
  if (n <= 16) return static_cast<std::int64_t>(count_not_above(g, n, 1, x));
  // Every point before `first` is not above x, and every point from first + 8 (or, before the
  // last step, first + 64) on is above it.
  std::size_t first = 0;
  if (n > 64) {
    first = 64 * count_not_above(g + 63, n / 64, 64, x);
    // The 64 points from `first`, moved back to end at the grid's end; the points moved into it
    // are not above x.
    first = std::min(first, n - 64);
    first += 8 * count_not_above(g + first + 7, 8, 8, x);
  } else {
    first = 8 * count_not_above(g + 7, n / 8, 8, x);
  }
  first = std::min(first, n - 8);
  return static_cast<std::int64_t>(first + count_not_above(g + first, 8, 1, x));
}

// How the interpolations search their grids. Both give the same brackets on ascending grids; the
// linear scan is the reference the block count is checked and timed against.
enum class GridSearch { block_count, linear_scan };

inline std::int64_t locate_bracket(std::span<const double> grid, double x, GridSearch search) {
  return search == GridSearch::block_count ? locate_bracket(grid, x) : scan_bracket(grid, x);
}

// Position (0-based) of the lower node of the interval used for x: the located interval, the
// first one below the grid and the last one at or above its last point. The point itself is not
// clamped, so outside the grid the interpolations extrapolate along the edge interval
// (docs/cohort_run.md, "Choices and the fall-backs").
inline std::int64_t bracket_lower(std::span<const double> grid, double x, GridSearch search = GridSearch::block_count) {
  const auto n = static_cast<std::int64_t>(grid.size());
  const std::int64_t k = locate_bracket(grid, x, search);
  if (k == 0) return 0;
  if (k == n) return n - 2;
  return k - 1;
}

// A point located on a grid for interp_linear.
class LinearPoint {
 public:
  LinearPoint(std::span<const double> grid, double x, GridSearch search = GridSearch::block_count)
      : lower_(bracket_lower(grid, x, search)) {
    offset_ = x - grid[lower_];
    width_ = grid[lower_ + 1] - grid[lower_];
  }
  // y(b) + ((y(b + 1) - y(b)) * (x - g(b))) / (g(b + 1) - g(b)).
  double interpolate(std::span<const double> values) const {
    return values[lower_] + ((values[lower_ + 1] - values[lower_]) * offset_) / width_;
  }
  // The lower node b (bracket_lower), for a point over several grids that shares this axis.
  std::int64_t lower() const { return lower_; }

 private:
  std::int64_t lower_;
  double offset_ = 0.0;
  double width_ = 0.0;
};

// A point located on two grids for interp_bilinear over an n1 x n2 block.
class BilinearPoint {
 public:
  BilinearPoint(std::span<const double> g1, std::span<const double> g2, double x1, double x2,
                GridSearch search = GridSearch::block_count)
      : BilinearPoint(g1, g2, x1, x2, bracket_lower(g2, x2, search), search) {}
  // The same with the lower node of x2 already found (LinearPoint::lower on g2).
  BilinearPoint(std::span<const double> g1, std::span<const double> g2, double x1, double x2, std::int64_t d,
                GridSearch search)
      : n1_(static_cast<std::int64_t>(g1.size())) {
    const std::int64_t b = bracket_lower(g1, x1, search);
    corner_ = b + d * n1_;
    const double a1 = g1[b], a2 = g1[b + 1], c1 = g2[d], c2 = g2[d + 1];
    const double D = (a2 - a1) * (c2 - c1);
    weight_ = {(a2 - x1) * (c2 - x2) / D, (a2 - x1) * (x2 - c1) / D, (x1 - a1) * (c2 - x2) / D,
               (x1 - a1) * (x2 - c1) / D};
  }
  // Corners (b, d), (b, d + 1), (b + 1, d), (b + 1, d + 1), added left to right.
  double interpolate(std::span<const double> table) const {
    const double* t = table.data() + corner_;
    return weight_[0] * t[0] + weight_[1] * t[n1_] + weight_[2] * t[1] + weight_[3] * t[1 + n1_];
  }

 private:
  std::int64_t n1_;
  std::int64_t corner_;
  std::array<double, 4> weight_;
};

// A point located on three grids for interp_trilinear over an n1 x n2 x n3 block.
class TrilinearPoint {
 public:
  TrilinearPoint(std::span<const double> g1, std::span<const double> g2, std::span<const double> g3, double x1,
                 double x2, double x3, GridSearch search = GridSearch::block_count)
      : TrilinearPoint(g1, g2, g3, x1, x2, x3, bracket_lower(g3, x3, search), search) {}
  // The same with the lower node of x3 already found (LinearPoint::lower on g3).
  TrilinearPoint(std::span<const double> g1, std::span<const double> g2, std::span<const double> g3, double x1,
                 double x2, double x3, std::int64_t f, GridSearch search)
      : n1_(static_cast<std::int64_t>(g1.size())), n12_(n1_ * static_cast<std::int64_t>(g2.size())) {
    const std::int64_t b = bracket_lower(g1, x1, search);
    const std::int64_t d = bracket_lower(g2, x2, search);
    corner_ = b + d * n1_ + f * n12_;
    const double a1 = g1[b], a2 = g1[b + 1], c1 = g2[d], c2 = g2[d + 1], e1 = g3[f], e2 = g3[f + 1];
    const double D = (a2 - a1) * (c2 - c1) * (e2 - e1);
    const double first[2] = {a2 - x1, x1 - a1};
    const double second[2] = {c2 - x2, x2 - c1};
    const double third[2] = {e2 - x3, x3 - e1};
    for (int p = 0; p < 2; ++p)
      for (int q = 0; q < 2; ++q) {
        const double pq = first[p] * second[q];
        weight_[4 * p + 2 * q] = pq * third[0] / D;
        weight_[4 * p + 2 * q + 1] = pq * third[1] / D;
      }
  }
  // The eight corners (b + p, d + q, f + r) in the order (0,0,0), (0,0,1), ..., (1,1,1), added
  // left to right.
  double interpolate(std::span<const double> table) const {
    const double* t = table.data() + corner_;
    const std::int64_t n1 = n1_, n12 = n12_;
    return weight_[0] * t[0] + weight_[1] * t[n12] + weight_[2] * t[n1] + weight_[3] * t[n1 + n12] +
           weight_[4] * t[1] + weight_[5] * t[1 + n12] + weight_[6] * t[1 + n1] + weight_[7] * t[1 + n1 + n12];
  }

 private:
  std::int64_t n1_;
  std::int64_t n12_;
  std::int64_t corner_;
  std::array<double, 8> weight_;
};

inline double interp_linear(std::span<const double> grid, std::span<const double> values, double x) {
  return LinearPoint(grid, x).interpolate(values);
}

inline double interp_bilinear(std::span<const double> g1, std::span<const double> g2, std::span<const double> table,
                              double x1, double x2) {
  return BilinearPoint(g1, g2, x1, x2).interpolate(table);
}

inline double interp_trilinear(std::span<const double> g1, std::span<const double> g2, std::span<const double> g3,
                               std::span<const double> table, double x1, double x2, double x3) {
  return TrilinearPoint(g1, g2, g3, x1, x2, x3).interpolate(table);
}

// Running sum of v into s (same length, at least one element): s(1) = v(1), then left to right.
void cumulative_sum(std::span<const double> values, std::span<double> sums);

}  // namespace lifecycle
