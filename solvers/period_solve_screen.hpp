// period_solve_screen: one backward-induction step of a period with an asset-tested transfer
// offered at the choice points up to one threshold.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solvers/period_solver.hpp"

namespace lifecycle::screen {

// Consumption strictly below this is infeasible: the single-precision 1e-40 (a subnormal float)
// widened to double.
inline constexpr double consumption_floor = static_cast<double>(1e-40f);

struct Inputs {
  PeriodProblem problem;
  std::int32_t threshold = 0;  // leading choice points that offer the transfer option
  double transfer = 0.0;
  double log_transfer_factor = 0.0;
};

// Solves slices[k] into solutions[k], the threads sharing out the states of the whole batch.
void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings = {});
inline void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings = {}) {
  solve_periods({&solution, 1}, {&in, 1}, settings);
}

}  // namespace lifecycle::screen
