// Flow utility and the maximisation kernels of the period solvers.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "kernels/exact_pow.hpp"

namespace lifecycle {

// The housing part of the Cobb-Douglas aggregate, (h + d)^(1 - a). It depends only on the house
// held during the period, so a solver evaluates it once per current housing state.
inline double housing_term(double housing, double housing_shift, double alpha) {
  return std::pow(housing + housing_shift, 1.0 - alpha);
}

// Flow utility with the housing term already evaluated:
// ((c k f)^a * housing_term * s)^e / e, each product formed left to right.
inline double flow_utility_with_housing(double consumption, double housing_power, double utility_scale,
                                        double exponent, double consumption_scale, double alpha,
                                        double consumption_factor) {
  return std::pow(std::pow(consumption * consumption_scale * consumption_factor, alpha) * housing_power *
                      utility_scale,
                  exponent) /
         exponent;
}

// The per-call constants of flow utility.
struct UtilityParameters {
  double utility_scale;      // s
  double exponent;           // e = 1 - sigma
  double consumption_scale;  // k = exp(log consumption scale)
  double alpha;              // a, the consumption share
  PowPath pow_path;          // the implementation of the powers (same bits on every path)
};

// Flow utility of a run of consumption values with the same housing term and consumption factor:
// u[i] = flow_utility_with_housing(consumption[i], ...), bit for bit where std::pow is glibc's
// FMA pow (on a CPU with FMA). The powers of the run are taken by exact_pow_n, vectorised;
// scratch holds at least consumption.size() elements.
void flow_utility_run(std::span<const double> consumption, double housing_power, const UtilityParameters& p,
                      double consumption_factor, std::span<double> u, std::span<double> scratch);

// Household flow utility: CRRA with exponent e over a Cobb-Douglas aggregate of consumption c
// (scaled by k and f) and housing h (shifted by d), times the utility scale s:
// u = ((c k f)^a (h + d)^(1 - a) s)^e / e.
inline double flow_utility(double c, double h, double s, double e, double k, double a, double d, double f) {
  return flow_utility_with_housing(c, housing_term(h, d, a), s, e, k, a, f);
}

// Value between node i and node i + 1 of v at weight w (0-based i): v[i] + (v[i+1] - v[i]) w.
inline double interp_with_weight(std::span<const double> v, std::int64_t i, double w) {
  return v[i] + (v[i + 1] - v[i]) * w;
}

struct IndexedMaximum {
  double value;
  std::int64_t index;  // 0-based position of the first maximum
};

// Maximum of v (at least one element) and the position of its first occurrence. The scan is
// strictly upward with '>', so ties keep the earlier element and a NaN never replaces the running
// best (a NaN first element stays the result).
inline IndexedMaximum max_with_index(std::span<const double> v) {
  IndexedMaximum best{v[0], 0};
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (v[i] > best.value) best = {v[i], static_cast<std::int64_t>(i)};
  }
  return best;
}

// max_with_index applied to every row of a column-major n_rows x n_columns matrix (at least one
// column), written as a running maximum over columns so that the rows are scanned together and
// memory is read contiguously. Row r's result equals max_with_index over (m(r, 0), m(r, 1), ...).
void row_max_with_index(std::span<const double> matrix, std::int64_t n_rows, std::int64_t n_columns,
                        std::span<double> best, std::span<std::int32_t> best_column);

}  // namespace lifecycle
