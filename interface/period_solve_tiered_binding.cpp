// The binder of period_solve_tiered: its input list through its interface table.
#include "interface/solver_binding.hpp"
#include "interface/solver_modules.hpp"

namespace lifecycle::tiered {

// The two thresholds must satisfy 0 <= threshold_low <= threshold_high <= n_choice in every slice.
// With n_choice = 10, the pair 3 and 7 passes, while 8 and 7 fails because the low one exceeds the
// high one.
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options,
                                          std::vector<ContractBreach>* warnings) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  constexpr ProblemInputs shared = problem_inputs<interface_table>();
  constexpr const SolverInput& threshold_low = interface_table.input("threshold_low");
  constexpr const SolverInput& threshold_high = interface_table.input("threshold_high");
  slices = with_problems<Inputs>(bind_problems(reader, shared, n_slices));
  // Grid sizes are left at 0 because the inputs below follow the slice count alone.
  const CallExtents per_slice{.slices = n_slices};
  spread(read_int32s(reader, threshold_low, per_slice), slices, &Inputs::threshold_low);
  spread(read_int32s(reader, threshold_high, per_slice), slices, &Inputs::threshold_high);
  spread(read_doubles(reader, interface_table.input("transfer"), per_slice), slices, &Inputs::transfer);
  spread(read_doubles(reader, interface_table.input("band_transfer"), per_slice), slices, &Inputs::band_transfer);
  spread(read_doubles(reader, interface_table.input("log_transfer_factor"), per_slice), slices,
         &Inputs::log_transfer_factor);
  for (std::size_t k = 0; k < slices.size(); ++k) {
    const Inputs& in = slices[k];
    const std::string of_slice = slice_note(k, slices.size());
    // The high threshold goes first because it is the limit for the low one. If it is itself out
    // of range, the breach already recorded keeps require_threshold silent on the low one, so the
    // message names the input that is really wrong.
    require_threshold(reader, threshold_high, in.threshold_high, 0, "0", in.problem.n_choice, shared.n_choice->name,
                      of_slice);
    require_threshold(reader, threshold_low, in.threshold_low, 0, "0", in.threshold_high, threshold_high.name,
                      of_slice);
  }
  // Options follow the table's inputs in the call, hence the offset n_inputs.
  options = reader.options(n_inputs, true);
  return reader.finish(warnings);
}

}  // namespace lifecycle::tiered
