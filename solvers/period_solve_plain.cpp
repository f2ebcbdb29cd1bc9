#include "solvers/period_solve_plain.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::plain {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  slices = bind_problems(reader,
                         {.continuation = 1, .asset_grid = 2, .choice_grid = 3, .n_asset = 4, .n_choice = 5,
                          .income = 6, .gross_return = 7, .sigma = 8, .log_consumption_scale = 9, .outlay = 10,
                          .utility_scale = 11, .housing_grid = 12, .n_housing = 13, .alpha = 14,
                          .housing_shift = 15, .moving_cost = 16, .bracket_index = 17, .bracket_weight = 18},
                         n_slices);
  options = reader.options(n_inputs, true);
  return reader.breach();
}

namespace {
PeriodSlice slice_of(const Inputs& in) { return {.problem = in, .regions = {}, .solution = {}}; }
}  // namespace

void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings) {
  solve_solver_slices(solutions, slices, slice_of, consumption_floor, settings);
}

}  // namespace lifecycle::plain
