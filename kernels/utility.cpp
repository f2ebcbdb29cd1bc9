#include "kernels/utility.hpp"

namespace lifecycle {

void flow_utility_run(std::span<const double> consumption, double housing_power, const UtilityParameters& p,
                      double consumption_factor, std::span<double> u, std::span<double> scratch) {
  const std::size_t n = consumption.size();
  const std::span<double> run = scratch.first(n);
  for (std::size_t i = 0; i < n; ++i) run[i] = consumption[i] * p.consumption_scale * consumption_factor;
  exact_pow_n_on(p.pow_path, run, p.alpha, run);
  for (std::size_t i = 0; i < n; ++i) run[i] = run[i] * housing_power * p.utility_scale;
  exact_pow_n_on(p.pow_path, run, p.exponent, run);
  for (std::size_t i = 0; i < n; ++i) u[i] = run[i] / p.exponent;
}

void row_max_with_index(std::span<const double> matrix, std::int64_t n_rows, std::int64_t n_columns,
                        std::span<double> best, std::span<std::int32_t> best_column) {
  for (std::int64_t r = 0; r < n_rows; ++r) {
    best[r] = matrix[r];
    best_column[r] = 0;
  }
  for (std::int64_t m = 1; m < n_columns; ++m) {
    const double* column = matrix.data() + m * n_rows;
    for (std::int64_t r = 0; r < n_rows; ++r) {
      if (column[r] > best[r]) {
        best[r] = column[r];
        best_column[r] = static_cast<std::int32_t>(m);
      }
    }
  }
}

}  // namespace lifecycle
