#include "kernels/interpolation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace lifecycle {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LocateBracket, CountsGridPointsNotAboveThePoint) {
  const std::vector<double> g{1, 2, 2, 3};
  const struct {
    double x;
    std::int64_t k;
  } cases[] = {{0.5, 0}, {1, 1}, {1.5, 1}, {2, 3}, {2.5, 3}, {3, 4}, {9, 4}, {nan, 0}, {-INFINITY, 0}, {INFINITY, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(locate_bracket(g, c.x), c.k) << "x = " << c.x;
    EXPECT_EQ(scan_bracket(g, c.x), c.k) << "x = " << c.x;
  }
  EXPECT_EQ(locate_bracket({}, 1.0), 0);
  EXPECT_EQ(scan_bracket({}, 1.0), 0);
}

// Points to search for on grids built from `values`: every value, the midpoints and the ends
// beyond them, both zeros, the infinities and NaN.
std::vector<double> probes(const std::vector<double>& values) {
  std::vector<double> x{nan, -INFINITY, INFINITY, 0.0, -0.0};
  for (std::size_t i = 0; i < values.size(); ++i) {
    x.push_back(values[i]);
    if (i + 1 < values.size() && std::isfinite(values[i]) && std::isfinite(values[i + 1]))
      x.push_back(0.5 * (values[i] + values[i + 1]));
    x.push_back(std::nextafter(values[i], -INFINITY));
    x.push_back(std::nextafter(values[i], INFINITY));
  }
  return x;
}

TEST(LocateBracket, BlockCountEqualsTheScanOnEveryAscendingGridOfUpToEightPoints) {
  // Every non-decreasing grid of 0 to 8 points over these values (ties, both zeros, infinities).
  const std::vector<double> values{-INFINITY, -1.0, -0.0, 0.0, 2.0, 3.5, INFINITY};
  const std::vector<double> x = probes(values);
  std::int64_t grids = 0;
  std::vector<std::size_t> pick;  // indices into values, non-decreasing
  std::vector<double> grid;
  const auto visit = [&](auto&& self, std::size_t from, std::size_t length) -> void {
    grid.clear();
    for (std::size_t k : pick) grid.push_back(values[k]);
    ++grids;
    for (double v : x) ASSERT_EQ(locate_bracket(grid, v), scan_bracket(grid, v)) << testing::PrintToString(grid) << " x = " << v;
    if (length == 8) return;
    for (std::size_t k = from; k < values.size(); ++k) {
      pick.push_back(k);
      self(self, k, length + 1);
      pick.pop_back();
    }
  };
  visit(visit, 0, 0);
  EXPECT_EQ(grids, 6435);  // C(15, 7): the multisets of at most 8 of 7 values
}

TEST(LocateBracket, BlockCountEqualsTheScanOnRandomAscendingGrids) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int> size(1, 700), level(0, 40);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Sizes on both sides of a whole number of blocks of 8 and of 64 first, then random ones.
  const int edge_sizes[] = {7, 8, 9, 15, 16, 17, 63, 64, 65, 71, 72, 127, 128, 129, 191, 192, 193, 511, 512, 513};
  for (int n = 0; n < 3000; ++n) {
    // Few levels for many points, so long runs of equal points are common; sometimes a spread
    // of magnitudes and infinite ends.
    const int points = n < 20 * 5 ? edge_sizes[n % 20] : size(rng);
    std::vector<double> grid(static_cast<std::size_t>(points));
    const bool spread = n % 3 == 0;
    for (double& g : grid) g = spread ? std::ldexp(unit(rng) - 0.5, level(rng) - 20) : level(rng) * 0.25 - 3.0;
    if (n % 7 == 0) grid.front() = -INFINITY;
    if (n % 11 == 0) grid.back() = INFINITY;
    std::sort(grid.begin(), grid.end());
    std::vector<double> x = probes(grid);
    for (int k = 0; k < 50; ++k) x.push_back(grid.front() + (grid.back() - grid.front()) * (1.2 * unit(rng) - 0.1));
    for (double v : x) ASSERT_EQ(locate_bracket(grid, v), scan_bracket(grid, v)) << "grid " << n << ", x = " << v;
  }
}

TEST(LocateBracket, TheScanStopsAtTheFirstEntryAboveOnSumsThatFall) {
  // Running sums of weights of either sign need not ascend; the scan's rule stays, the block
  // count is not meant for them.
  const std::vector<double> sums{0.5, 0.2, 0.8, 0.8, 0.1};
  const struct {
    double x;
    std::int64_t k;
  } cases[] = {{0.1, 0}, {0.3, 0}, {0.5, 2}, {0.6, 2}, {0.8, 5}, {0.9, 5}, {nan, 0}};
  for (const auto& c : cases) EXPECT_EQ(scan_bracket(sums, c.x), c.k) << "x = " << c.x;
  EXPECT_NE(locate_bracket(sums, 0.3), scan_bracket(sums, 0.3));
}

TEST(InterpLinear, InterpolatesAndExtendsTheEdgeIntervals) {
  const std::vector<double> g{0, 1, 2}, y{0, 10, 30};
  const struct {
    double x, value;
  } cases[] = {{0.5, 5}, {0, 0}, {1, 10}, {2, 30}, {1.25, 15}, {3, 50}, {-1, -10}};
  for (const auto& c : cases) EXPECT_EQ(interp_linear(g, y, c.x), c.value) << "x = " << c.x;
  EXPECT_TRUE(std::isnan(interp_linear(g, y, nan)));
}

// The interpolations as written, evaluated independently of the kernels: bracket by the linear
// scan, weights as the product of the factors in axis order divided by the product of the widths,
// terms added in corner order with the last axis fastest.
std::int64_t reference_bracket(const std::vector<double>& g, double x) {
  const auto n = static_cast<std::int64_t>(g.size());
  std::int64_t k = scan_bracket(g, x);
  if (k == 0) k = 1;
  if (k == n) k = n - 1;
  return k - 1;
}

double reference_interp(const std::vector<std::vector<double>>& grids, const std::vector<double>& table,
                        const std::vector<double>& x, bool reversed_sum = false) {
  const std::size_t dims = grids.size();
  std::vector<std::int64_t> lower(dims), stride(dims);
  double D = 1.0;
  for (std::size_t a = 0; a < dims; ++a) {
    lower[a] = reference_bracket(grids[a], x[a]);
    stride[a] = a == 0 ? 1 : stride[a - 1] * static_cast<std::int64_t>(grids[a - 1].size());
    const double width = grids[a][lower[a] + 1] - grids[a][lower[a]];
    D = a == 0 ? width : D * width;
  }
  std::vector<double> terms;
  for (std::size_t corner = 0; corner < (1u << dims); ++corner) {
    double w = 1.0;
    std::int64_t offset = 0;
    for (std::size_t a = 0; a < dims; ++a) {
      const int upper = (corner >> (dims - 1 - a)) & 1;  // the last axis varies fastest
      const double lo = grids[a][lower[a]], hi = grids[a][lower[a] + 1];
      const double factor = upper ? x[a] - lo : hi - x[a];
      w = a == 0 ? factor : w * factor;
      offset += (lower[a] + upper) * stride[a];
    }
    terms.push_back(w / D * table[offset]);
  }
  double sum = 0.0;
  if (reversed_sum) {
    sum = terms.back();
    for (std::size_t c = terms.size() - 1; c-- > 0;) sum += terms[c];
  } else {
    sum = terms.front();
    for (std::size_t c = 1; c < terms.size(); ++c) sum += terms[c];
  }
  return sum;
}

struct Grids3 {
  std::vector<double> g1{0.0, 0.7, 1.9, 3.0, 10.0}, g2{-2.0, 0.3, 1.1}, g3{5.0, 5.5, 7.25, 9.0};
  std::vector<double> table;
  Grids3() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    table.resize(g1.size() * g2.size() * g3.size());
    for (double& v : table) v = u(rng);
  }
};

TEST(Interpolation, MatchesTheWrittenFormulaBitForBitInsideAndOutsideTheGrids) {
  const Grids3 d;
  const std::vector<double> table2(d.table.begin(), d.table.begin() + 15);
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int order_sensitive = 0;
  for (int n = 0; n < 2000; ++n) {
    // Points spread a little beyond each grid, so the edge intervals are extended too.
    const double x1 = 5.0 + 6.5 * u(rng), x2 = -0.45 + 2.0 * u(rng), x3 = 7.0 + 2.5 * u(rng);
    EXPECT_EQ(interp_trilinear(d.g1, d.g2, d.g3, d.table, x1, x2, x3),
              reference_interp({d.g1, d.g2, d.g3}, d.table, {x1, x2, x3}));
    EXPECT_EQ(interp_bilinear(d.g1, d.g2, table2, x1, x2), reference_interp({d.g1, d.g2}, table2, {x1, x2}));
    const std::vector<double>& g = d.g1;
    const std::int64_t b = reference_bracket(g, x1);
    const double* y = d.table.data();
    EXPECT_EQ(interp_linear(g, d.table, x1), y[b] + ((y[b + 1] - y[b]) * (x1 - g[b])) / (g[b + 1] - g[b]));
    order_sensitive += reference_interp({d.g1, d.g2, d.g3}, d.table, {x1, x2, x3}) !=
                       reference_interp({d.g1, d.g2, d.g3}, d.table, {x1, x2, x3}, true);
  }
  // The points are such that another summation order gives other bits, so the check has teeth.
  EXPECT_GT(order_sensitive, 100);
}

TEST(Interpolation, ReturnsTheTableValueAtEveryNode) {
  const Grids3 d;
  for (std::size_t k = 0; k < d.g3.size(); ++k)
    for (std::size_t j = 0; j < d.g2.size(); ++j)
      for (std::size_t i = 0; i < d.g1.size(); ++i) {
        const double expected = d.table[i + d.g1.size() * (j + d.g2.size() * k)];
        EXPECT_EQ(interp_trilinear(d.g1, d.g2, d.g3, d.table, d.g1[i], d.g2[j], d.g3[k]), expected);
        if (k == 0) {
          EXPECT_EQ(interp_bilinear(d.g1, d.g2, d.table, d.g1[i], d.g2[j]), expected);
        }
      }
}

TEST(Interpolation, ReproducesAFunctionLinearInEachArgumentAlsoOutsideTheGrids) {
  Grids3 d;
  const auto f = [](double a, double b, double c) { return 2.0 * a - 3.0 * b + 0.5 * c + 0.25 * a * b * c + 1.0; };
  for (std::size_t k = 0; k < d.g3.size(); ++k)
    for (std::size_t j = 0; j < d.g2.size(); ++j)
      for (std::size_t i = 0; i < d.g1.size(); ++i)
        d.table[i + d.g1.size() * (j + d.g2.size() * k)] = f(d.g1[i], d.g2[j], d.g3[k]);
  for (const auto& x : std::vector<std::array<double, 3>>{{1.3, 0.5, 6.0}, {-4.0, -3.0, 2.0}, {12.0, 2.5, 11.0}}) {
    EXPECT_NEAR(interp_trilinear(d.g1, d.g2, d.g3, d.table, x[0], x[1], x[2]), f(x[0], x[1], x[2]), 1e-9);
    EXPECT_NEAR(interp_bilinear(d.g1, d.g2, d.table, x[0], x[1]), f(x[0], x[1], d.g3[0]), 1e-9);
  }
}

TEST(Interpolation, ASliceByTheAddressOfItsFirstElementEqualsTheSameBlockAlone) {
  // Slice (., ., ., k) of an n1 x n2 x n3 x 3 array.
  const Grids3 d;
  std::vector<double> array;
  for (int k = 0; k < 3; ++k)
    for (double v : d.table) array.push_back(v + 1000.0 * k);
  const std::size_t block = d.table.size();
  std::vector<double> alone(array.begin() + 2 * block, array.begin() + 3 * block);
  const std::span<const double> slice = std::span<const double>(array).subspan(2 * block);
  EXPECT_EQ(interp_trilinear(d.g1, d.g2, d.g3, slice, 2.2, 0.9, 8.1), interp_trilinear(d.g1, d.g2, d.g3, alone, 2.2, 0.9, 8.1));
  EXPECT_EQ(interp_bilinear(d.g1, d.g2, slice, 2.2, 0.9), interp_bilinear(d.g1, d.g2, alone, 2.2, 0.9));
  EXPECT_EQ(interp_linear(d.g1, slice, 2.2), interp_linear(d.g1, alone, 2.2));
}

TEST(CumulativeSum, AddsLeftToRight) {
  std::vector<double> s(3);
  cumulative_sum(std::vector<double>{0.2, 0.3, 0.5}, s);
  EXPECT_EQ(s, (std::vector<double>{0.2, 0.5, 1.0}));
  // Left to right, each 1 is lost against 1e16; any other order keeps them.
  std::vector<double> t(4);
  cumulative_sum(std::vector<double>{1e16, 1.0, 1.0, -1e16}, t);
  EXPECT_EQ(t, (std::vector<double>{1e16, 1e16, 1e16, 0.0}));
  std::vector<double> one(1);
  cumulative_sum(std::vector<double>{4.0}, one);
  EXPECT_EQ(one[0], 4.0);
}

}  // namespace
}  // namespace lifecycle
