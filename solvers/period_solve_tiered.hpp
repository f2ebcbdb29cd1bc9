// period_solve_tiered: one backward-induction step of a period with a two-tier asset-tested
// transfer: a lower region with the transfer option, a middle band with a fixed extra amount and
// an upper region with neither.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solvers/period_solver.hpp"

namespace lifecycle::tiered {

// Consumption strictly below this is infeasible: the single-precision 1e-40 (a subnormal float)
// widened to double.
inline constexpr double consumption_floor = static_cast<double>(1e-40f);

struct Inputs {
  PeriodProblem problem;
  std::int32_t threshold_low = 0;   // last choice point of the lower region
  std::int32_t threshold_high = 0;  // last choice point of the middle band
  double transfer = 0.0;
  double band_transfer = 0.0;
  double log_transfer_factor = 0.0;
};

// Solves slices[k] into solutions[k], the threads sharing out the states of the whole batch.
void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings = {});
inline void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings = {}) {
  solve_periods({&solution, 1}, {&in, 1}, settings);
}

}  // namespace lifecycle::tiered
