#include "solvers/period_solve_screen.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::screen {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          Inputs& in, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  bind_problem(reader,
               {.continuation = 1, .asset_grid = 2, .choice_grid = 3, .n_asset = 6, .n_choice = 7, .income = 8,
                .gross_return = 10, .sigma = 12, .log_consumption_scale = 9, .outlay = 13, .utility_scale = 14,
                .housing_grid = 15, .n_housing = 16, .alpha = 17, .housing_shift = 18, .moving_cost = 19,
                .bracket_index = 21, .bracket_weight = 22},
               in.problem);
  in.threshold = reader.int32_scalar(4, "threshold");
  in.transfer = reader.double_scalar(11, "transfer");
  in.log_transfer_factor = reader.double_scalar(20, "log_transfer_factor");
  if (has_states(in.problem))
    require_threshold(reader, 4, "threshold", in.threshold, 0, "0", in.problem.n_choice, "n_choice");
  options = reader.options(n_inputs);
  return reader.breach();
}

void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings) {
  const TransferRegions regions{.lower_end = in.threshold,
                                .band_end = in.threshold,
                                .transfer = in.transfer,
                                .band_transfer = 0.0,
                                .log_transfer_factor = in.log_transfer_factor,
                                .shortcut_on_transfer_cash = true};
  solve_period_problem(in.problem, regions, consumption_floor, solution, settings);
}

}  // namespace lifecycle::screen
