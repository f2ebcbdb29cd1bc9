#include "solvers/period_solve_tiered.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::tiered {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          Inputs& in, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  bind_problem(reader,
               {.continuation = 1, .asset_grid = 2, .choice_grid = 3, .n_asset = 7, .n_choice = 8, .income = 9,
                .gross_return = 11, .sigma = 14, .log_consumption_scale = 10, .outlay = 15, .utility_scale = 16,
                .housing_grid = 17, .n_housing = 18, .alpha = 19, .housing_shift = 20, .moving_cost = 21,
                .bracket_index = 23, .bracket_weight = 24},
               in.problem);
  in.threshold_low = reader.int32_scalar(4, "threshold_low");
  in.threshold_high = reader.int32_scalar(5, "threshold_high");
  in.transfer = reader.double_scalar(12, "transfer");
  in.band_transfer = reader.double_scalar(13, "band_transfer");
  in.log_transfer_factor = reader.double_scalar(22, "log_transfer_factor");
  if (has_states(in.problem)) {
    require_threshold(reader, 5, "threshold_high", in.threshold_high, 0, "0", in.problem.n_choice, "n_choice");
    require_threshold(reader, 4, "threshold_low", in.threshold_low, 0, "0", in.threshold_high, "threshold_high");
  }
  options = reader.options(n_inputs);
  return reader.breach();
}

void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings) {
  const TransferRegions regions{.lower_end = in.threshold_low,
                                .band_end = in.threshold_high,
                                .transfer = in.transfer,
                                .band_transfer = in.band_transfer,
                                .log_transfer_factor = in.log_transfer_factor,
                                .shortcut_on_transfer_cash = true};
  solve_period_problem(in.problem, regions, consumption_floor, solution, settings);
}

}  // namespace lifecycle::tiered
