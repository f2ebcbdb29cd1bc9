#include "kernels/utility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace lifecycle {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(MaxWithIndex, FirstMaximumWinsAndNanNeverReplacesTheBest) {
  struct Case {
    std::vector<double> v;
    double value;
    std::int64_t index;
  };
  const Case cases[] = {
      {{3, 7, 7, 2}, 7, 1}, {{5}, 5, 0}, {{1, 4}, 4, 1}, {{1, nan, 0}, 1, 0}, {{-1, -1, -1}, -1, 0},
      {{0, 2, 1, 2, 3, 3}, 3, 4},
  };
  for (const Case& c : cases) {
    const IndexedMaximum m = max_with_index(c.v);
    EXPECT_EQ(m.value, c.value);
    EXPECT_EQ(m.index, c.index);
  }
  const IndexedMaximum first_nan = max_with_index(std::vector<double>{nan, 1, 2});
  EXPECT_TRUE(std::isnan(first_nan.value));
  EXPECT_EQ(first_nan.index, 0);
}

// The column-wise running maximum must give every row exactly what max_with_index gives it,
// including ties (values drawn from a few integers) and NaNs anywhere.
TEST(RowMaxWithIndex, EqualsMaxWithIndexOfEachRow) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> small(0, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const std::int64_t rows = 1 + trial % 9;
    const std::int64_t columns = 1 + trial % 5;
    std::vector<double> matrix(rows * columns);
    for (double& x : matrix) x = small(rng) == 0 && trial % 3 == 0 ? nan : small(rng);
    std::vector<double> best(rows);
    std::vector<std::int32_t> where(rows);
    row_max_with_index(matrix, rows, columns, best, where);
    for (std::int64_t r = 0; r < rows; ++r) {
      std::vector<double> row;
      for (std::int64_t m = 0; m < columns; ++m) row.push_back(matrix[r + m * rows]);
      const IndexedMaximum expected = max_with_index(row);
      EXPECT_EQ(where[r], expected.index);
      EXPECT_TRUE(best[r] == expected.value || (std::isnan(best[r]) && std::isnan(expected.value)));
    }
  }
}

TEST(InterpWithWeight, ReadsTheTwoNodesAndExtrapolatesLinearly) {
  const std::vector<double> v{10, 20, 40};
  EXPECT_EQ(interp_with_weight(v, 1, 0.25), 25.0);
  EXPECT_EQ(interp_with_weight(v, 1, 1.0), 20.0 + (40.0 - 20.0));
  EXPECT_EQ(interp_with_weight(v, 1, 1.5), 50.0);
  EXPECT_EQ(interp_with_weight(v, 0, 0.0), 10.0);
}

TEST(FlowUtility, ReducesToCrraInConsumptionWhenTheConsumptionShareIsOne) {
  for (double sigma : {0.5, 2.0, 3.0}) {
    for (double c : {0.3, 1.0, 7.5}) {
      const double e = 1.0 - sigma;
      EXPECT_DOUBLE_EQ(flow_utility(c, 4.0, 1.0, e, 1.0, 1.0, 0.5, 1.0), std::pow(c, e) / e);
    }
  }
}

TEST(FlowUtility, EvaluatesTheWrittenFormulaInItsOrder) {
  const double c = 1.7, h = 2.5, s = 0.9, e = -1.5, k = std::exp(0.3), a = 0.8, d = 0.25, f = std::exp(-0.1);
  const double expected = std::pow(std::pow(c * k * f, a) * std::pow(h + d, 1.0 - a) * s, e) / e;
  EXPECT_EQ(flow_utility(c, h, s, e, k, a, d, f), expected);
  // A negative aggregate base is not guarded: the power gives a NaN.
  EXPECT_TRUE(std::isnan(flow_utility(c, -5.0, s, e, k, a, d, f)));
}

}  // namespace
}  // namespace lifecycle
