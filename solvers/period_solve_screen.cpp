#include "solvers/period_solve_screen.hpp"

namespace lifecycle::screen {

namespace {
PeriodSlice slice_of(const Inputs& in) {
  return {.problem = in.problem,
          .regions = {.lower_end = in.threshold,
                      .band_end = in.threshold,
                      .transfer = in.transfer,
                      .band_transfer = 0.0,
                      .log_transfer_factor = in.log_transfer_factor,
                      .shortcut_on_transfer_cash = true},
          .solution = {}};
}
}  // namespace

void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings) {
  solve_solver_slices(solutions, slices, slice_of, consumption_floor, settings);
}

}  // namespace lifecycle::screen
