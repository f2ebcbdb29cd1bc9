// The gateway shared by the three period solvers: bind and check the inputs, create the outputs
// with input 1's dimension vector, solve, and hand back the outputs the caller asked for.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "interface/solver_binding.hpp"
#include "interface/solver_outputs.hpp"
#include "matlab/mex_gateway.hpp"
#include "solvers/period_solver.hpp"

namespace lifecycle::mex {

// Module is a traits type naming a solver's n_outputs, Inputs, bind_inputs and solve_periods.
template <class Module>
std::optional<ContractBreach> solver_gateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                                             std::vector<ContractBreach>& warnings) {
  const std::vector<ArrayDescriptor> descriptors = describe_inputs(nrhs, prhs);
  std::vector<typename Module::Inputs> slices;
  CallOptions options;
  if (std::optional<ContractBreach> breach = Module::bind_inputs(descriptors, nlhs, slices, options, &warnings))
    return breach;

  // Outputs take input 1's dimension vector, whatever its number of dimensions. Input 1 holds
  // options.slices equal blocks, one per slice, and slice k's solution fills the first
  // n_asset * n_housing elements of block k of every output. Outputs the caller did not ask for
  // are computed into scratch storage that reaches the last slice's solution.
  const OutputBlocks blocks =
      output_blocks(slices, static_cast<std::int64_t>(mxGetNumberOfElements(prhs[0])), options.slices);
  const std::span<const mwSize> dims(mxGetDimensions(prhs[0]), mxGetNumberOfDimensions(prhs[0]));
  std::array<std::span<double>, 4> views{};
  std::array<std::vector<double>, 4> scratch;
  for (int k = 0; k < Module::n_outputs; ++k) {
    if (k < output_slots(nlhs)) {
      plhs[k] = create_real_double(dims);
      views[k] = data_of(plhs[k]);
    } else {
      size_storage(scratch[k], blocks.reach);
      views[k] = scratch[k];
    }
  }
  const std::vector<PeriodSolution> solutions = slice_solutions(views, slices.size(), blocks);
  const HostInterrupt interrupt;
  Module::solve_periods(solutions, slices, {.threads = options.threads, .stop = interrupt.request()});
  return std::nullopt;
}

}  // namespace lifecycle::mex

// Defines the exported gateway of the solver in namespace lifecycle::<solver>.
#define LIFECYCLE_DEFINE_SOLVER_GATEWAY(solver)                                                     \
  namespace {                                                                                      \
  struct Module {                                                                                  \
    static constexpr int n_outputs = lifecycle::solver::n_outputs;                                 \
    using Inputs = lifecycle::solver::Inputs;                                                      \
    static constexpr auto bind_inputs = lifecycle::solver::bind_inputs;                            \
    static constexpr auto solve_periods = lifecycle::solver::solve_periods;                        \
  };                                                                                               \
  std::optional<lifecycle::ContractBreach> body(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], \
                                                std::vector<lifecycle::ContractBreach>& warnings) {        \
    return lifecycle::mex::solver_gateway<Module>(nlhs, plhs, nrhs, prhs, warnings);              \
  }                                                                                                \
  }                                                                                                \
  LIFECYCLE_DEFINE_GATEWAY(lifecycle::solver::module_name, body)
