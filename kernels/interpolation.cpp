#include "kernels/interpolation.hpp"

namespace lifecycle {

void cumulative_sum(std::span<const double> values, std::span<double> sums) {
  sums[0] = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) sums[i] = sums[i - 1] + values[i];
}

}  // namespace lifecycle
