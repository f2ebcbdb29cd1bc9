#include "solvers/period_solve_tiered.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::tiered {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  slices = with_problems<Inputs>(bind_problems(
      reader,
      {.continuation = 1, .asset_grid = 2, .choice_grid = 3, .n_asset = 7, .n_choice = 8, .income = 9,
       .gross_return = 11, .sigma = 14, .log_consumption_scale = 10, .outlay = 15, .utility_scale = 16,
       .housing_grid = 17, .n_housing = 18, .alpha = 19, .housing_shift = 20, .moving_cost = 21,
       .bracket_index = 23, .bracket_weight = 24},
      n_slices));
  spread(reader.int32s_per_slice(4, "threshold_low", n_slices), slices, &Inputs::threshold_low);
  spread(reader.int32s_per_slice(5, "threshold_high", n_slices), slices, &Inputs::threshold_high);
  spread(reader.doubles_per_slice(12, "transfer", n_slices), slices, &Inputs::transfer);
  spread(reader.doubles_per_slice(13, "band_transfer", n_slices), slices, &Inputs::band_transfer);
  spread(reader.doubles_per_slice(22, "log_transfer_factor", n_slices), slices, &Inputs::log_transfer_factor);
  for (std::size_t k = 0; k < slices.size(); ++k) {
    const Inputs& in = slices[k];
    const std::string of_slice = slice_note(k, slices.size());
    require_threshold(reader, 5, "threshold_high", in.threshold_high, 0, "0", in.problem.n_choice, "n_choice",
                      of_slice);
    require_threshold(reader, 4, "threshold_low", in.threshold_low, 0, "0", in.threshold_high, "threshold_high",
                      of_slice);
  }
  options = reader.options(n_inputs, true);
  return reader.breach();
}

namespace {
PeriodSlice slice_of(const Inputs& in) {
  return {.problem = in.problem,
          .regions = {.lower_end = in.threshold_low,
                      .band_end = in.threshold_high,
                      .transfer = in.transfer,
                      .band_transfer = in.band_transfer,
                      .log_transfer_factor = in.log_transfer_factor,
                      .shortcut_on_transfer_cash = true},
          .solution = {}};
}
}  // namespace

void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings) {
  solve_solver_slices(solutions, slices, slice_of, consumption_floor, settings);
}

}  // namespace lifecycle::tiered
