// Flow utility and the maximisation kernels of the period solvers.
#pragma once

#include <cstdint>
#include <span>

#include "kernels/exact_pow.hpp"
#include "kernels/choice_column_values.hpp"

namespace lifecycle {

// The housing part of the Cobb-Douglas aggregate, (h + d)^(1 - a). It depends only on the house
// held during the period, so a solver evaluates it once per current housing state. Its powers,
// like flow_utility's, are exact_pow's on every pow path: the same bits on every platform
// (docs/period_solve_plain.md, "Flow utility and the value of a choice").
inline double housing_term(double housing, double housing_shift, double alpha) {
  return exact_pow(housing + housing_shift, 1.0 - alpha);
}

// Household flow utility: CRRA with exponent e over a Cobb-Douglas aggregate of consumption c
// (scaled by k and f) and housing h (shifted by d), times the utility scale s:
// u = ((c k f)^a (h + d)^(1 - a) s)^e / e, each product formed left to right. The period solvers
// evaluate the same expression by choice column (ColumnFold), with the housing term hoisted
// (docs/period_solve_plain.md, "Flow utility and the value of a choice").
inline double flow_utility(double c, double h, double s, double e, double k, double a, double d, double f) {
  return exact_pow(exact_pow(c * k * f, a) * housing_term(h, d, a) * s, e) / e;
}

struct IndexedMaximum {
  double value;
  std::int64_t index;  // 0-based position of the first maximum
};

// Maximum of v (at least one element) and the position of its first occurrence. The scan is
// strictly upward with '>', so ties keep the earlier element and a NaN never replaces the running
// best (a NaN first element stays the result) (docs/period_solve_plain.md, "The maximisation order:
// the first maximum wins").
inline IndexedMaximum max_with_index(std::span<const double> v) {
  IndexedMaximum best{v[0], 0};
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (v[i] > best.value) best = {v[i], static_cast<std::int64_t>(i)};
  }
  return best;
}

// The column kernels of `path` (see ColumnKernels), or of the active path where the CPU cannot run
// `path`; every path gives the same bits. Their powers are std::pow on the libm path and
// exact_pow's on the others.
ColumnKernels column_kernels(PowPath path);

}  // namespace lifecycle
