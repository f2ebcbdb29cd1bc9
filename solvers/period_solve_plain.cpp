#include "solvers/period_solve_plain.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::plain {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          Inputs& in, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  bind_problem(reader,
               {.continuation = 1, .asset_grid = 2, .choice_grid = 3, .n_asset = 4, .n_choice = 5, .income = 6,
                .gross_return = 7, .sigma = 8, .log_consumption_scale = 9, .outlay = 10, .utility_scale = 11,
                .housing_grid = 12, .n_housing = 13, .alpha = 14, .housing_shift = 15, .moving_cost = 16,
                .bracket_index = 17, .bracket_weight = 18},
               in);
  options = reader.options(n_inputs);
  return reader.breach();
}

void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings) {
  solve_period_problem(in, TransferRegions{}, consumption_floor, solution, settings);
}

}  // namespace lifecycle::plain
