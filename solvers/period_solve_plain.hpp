// period_solve_plain: one backward-induction step of a period without an asset-tested transfer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solvers/period_solver.hpp"

namespace lifecycle::plain {

// Consumption strictly below this is infeasible: the single-precision 1e-30 widened to double.
inline constexpr double consumption_floor = static_cast<double>(1e-30f);

using Inputs = PeriodProblem;

// Writes value, asset_choice and housing_choice for every state; decline_flag is not used.
// Solves slices[k] into solutions[k], the threads sharing out the states of the whole batch.
void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings = {});
inline void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings = {}) {
  solve_periods({&solution, 1}, {&in, 1}, settings);
}

}  // namespace lifecycle::plain
