// The binder of period_solve_screen: its input list through its interface table.
#include "interface/solver_binding.hpp"
#include "interface/solver_modules.hpp"

namespace lifecycle::screen {

// The shared problem is bound before the solver's own inputs because the threshold's upper limit,
// n_choice, is one of the counts read there.
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options,
                                          std::vector<ContractBreach>* warnings) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  // Rows are looked up at compile time, so a name absent from the table stops the build instead of
  // failing during a call.
  constexpr ProblemInputs shared = problem_inputs<interface_table>();
  constexpr const SolverInput& threshold = interface_table.input("threshold");
  slices = with_problems<Inputs>(bind_problems(reader, shared, n_slices));
  // The other counts stay 0: a threshold or transfer amount has one value or K values, whatever
  // the grid sizes.
  const CallExtents per_slice{.slices = n_slices};
  spread(read_int32s(reader, threshold, per_slice), slices, &Inputs::threshold);
  spread(read_doubles(reader, interface_table.input("transfer"), per_slice), slices, &Inputs::transfer);
  spread(read_doubles(reader, interface_table.input("log_transfer_factor"), per_slice), slices,
         &Inputs::log_transfer_factor);
  // With no slices the body never runs, so the threshold's range goes unchecked when there is
  // nothing to solve.
  for (std::size_t k = 0; k < slices.size(); ++k)
    require_threshold(reader, threshold, slices[k].threshold, 0, "0", slices[k].problem.n_choice, shared.n_choice->name,
                      slice_note(k, slices.size()));
  options = reader.options(n_inputs, true);
  return reader.finish(warnings);
}

}  // namespace lifecycle::screen
