/*
 * Pins down how max_with_index treats ties and NaN entries, and compares flow_utility with power
 * formulas written out in the tests, once within rounding and once bit for bit.
 */
#include "kernels/utility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
  // No value compares greater than NaN, so a NaN in front stays the best and index 0 is returned.
  const IndexedMaximum first_nan = max_with_index(std::vector<double>{nan, 1, 2});
  EXPECT_TRUE(std::isnan(first_nan.value));
  EXPECT_EQ(first_nan.index, 0);
}


TEST(FlowUtility, ReducesToCrraInConsumptionWhenTheConsumptionShareIsOne) {
  for (double sigma : {0.5, 2.0, 3.0}) {
    for (double c : {0.3, 1.0, 7.5}) {
      const double e = 1.0 - sigma;
      // With the share at 1 the housing factor is pow(4.0 + 0.5, 0) = 1 and the other factors are
      // 1, which leaves pow(c, e) / e.
      EXPECT_DOUBLE_EQ(flow_utility(c, 4.0, 1.0, e, 1.0, 1.0, 0.5, 1.0), std::pow(c, e) / e);
    }
  }
}

TEST(FlowUtility, EvaluatesTheWrittenFormulaInItsOrder) {
  const double c = 1.7, h = 2.5, s = 0.9, e = -1.5, k = std::exp(0.3), a = 0.8, d = 0.25, f = std::exp(-0.1);
  // The grouping of the products matters, because the comparison below is exact.
  const double expected = std::pow(std::pow(c * k * f, a) * std::pow(h + d, 1.0 - a) * s, e) / e;
  EXPECT_EQ(flow_utility(c, h, s, e, k, a, d, f), expected);
  // A negative aggregate base is not guarded: the power gives a NaN.
  EXPECT_TRUE(std::isnan(flow_utility(c, -5.0, s, e, k, a, d, f)));
}

}  // namespace
}  // namespace lifecycle
