// The gateway shared by the three period solvers: bind and check the inputs, create the outputs
// with input 1's dimension vector, solve, and hand back the outputs the caller asked for.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "interface/solver_binding.hpp"
#include "interface/solver_modules.hpp"
#include "interface/solver_outputs.hpp"
#include "matlab/mex_gateway.hpp"
#include "solvers/period_solvers.hpp"

namespace lifecycle::mex {

// The gateway of the solver of Traits (plain::Traits, screen::Traits or tiered::Traits): every
// output takes input 1's dimension vector, whatever its number of dimensions.
template <class Traits>
std::optional<ContractBreach> solver_gateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[],
                                             std::vector<ContractBreach>& warnings) {
  const HostInterrupt interrupt;
  return run_solver_call<Traits>(describe_inputs(nrhs, prhs), nlhs, warnings, interrupt.request(), [&](int k) {
    const std::span<const mwSize> dims(mxGetDimensions(prhs[0]), mxGetNumberOfDimensions(prhs[0]));
    plhs[k] = create_real_double(dims);
    return data_of(plhs[k]);
  });
}

}  // namespace lifecycle::mex

// Defines the exported gateway of the solver in namespace lifecycle::<solver>.
#define LIFECYCLE_DEFINE_SOLVER_GATEWAY(solver)                                                            \
  namespace {                                                                                             \
  std::optional<lifecycle::ContractBreach> body(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], \
                                                std::vector<lifecycle::ContractBreach>& warnings) {        \
    return lifecycle::mex::solver_gateway<lifecycle::solver::Traits>(nlhs, plhs, nrhs, prhs, warnings);    \
  }                                                                                                       \
  }                                                                                                       \
  LIFECYCLE_DEFINE_GATEWAY(lifecycle::solver::module_name, body)
