// The binder of period_solve_plain: its input list through its interface table.
#include "interface/solver_binding.hpp"
#include "interface/solver_modules.hpp"

namespace lifecycle::plain {

// The plain solver takes nothing beyond the shared problem, so no threshold or amount is checked
// between bind_problems and the options.
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options,
                                          std::vector<ContractBreach>* warnings) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  // Read before the arrays, because bind_problems needs K to split the continuation into equal
  // blocks.
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  slices = bind_problems(reader, problem_inputs<interface_table>(), n_slices);
  options = reader.options(n_inputs, true);
  return reader.finish(warnings);
}

}  // namespace lifecycle::plain
