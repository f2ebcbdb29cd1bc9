#include "solvers/period_solve_plain.hpp"

namespace lifecycle::plain {

namespace {
PeriodSlice slice_of(const Inputs& in) { return {.problem = in, .regions = {}, .solution = {}}; }
}  // namespace

void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings) {
  solve_solver_slices(solutions, slices, slice_of, consumption_floor, settings);
}

}  // namespace lifecycle::plain
