#include "solvers/period_solve_screen.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::screen {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  slices = with_problems<Inputs>(bind_problems(
      reader,
      {.continuation = 1, .asset_grid = 2, .choice_grid = 3, .n_asset = 6, .n_choice = 7, .income = 8,
       .gross_return = 10, .sigma = 12, .log_consumption_scale = 9, .outlay = 13, .utility_scale = 14,
       .housing_grid = 15, .n_housing = 16, .alpha = 17, .housing_shift = 18, .moving_cost = 19,
       .bracket_index = 21, .bracket_weight = 22},
      n_slices));
  spread(reader.int32s_per_slice(4, "threshold", n_slices), slices, &Inputs::threshold);
  spread(reader.doubles_per_slice(11, "transfer", n_slices), slices, &Inputs::transfer);
  spread(reader.doubles_per_slice(20, "log_transfer_factor", n_slices), slices, &Inputs::log_transfer_factor);
  for (std::size_t k = 0; k < slices.size(); ++k)
    require_threshold(reader, 4, "threshold", slices[k].threshold, 0, "0", slices[k].problem.n_choice, "n_choice",
                      slice_note(k, slices.size()));
  options = reader.options(n_inputs, true);
  return reader.breach();
}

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
