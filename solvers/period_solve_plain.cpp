#include "solvers/period_solve_plain.hpp"

#include "solvers/solver_binding.hpp"

namespace lifecycle::plain {

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options) {
  ArgumentReader reader(module_name, inputs);
  reader.expect_arity(n_inputs, n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(n_inputs);
  slices = bind_problems(reader, problem_inputs<interface_table>(), n_slices);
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
