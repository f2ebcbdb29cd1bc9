// The period solvers' modules as the hosts see them: each binds a call's input list, in the order
// of its interface table, and checks the contract. With the option 'Slices', K a call holds K
// slices: `slices` receives one Inputs per slice (none when there are no states to solve).
// Warnings of a call that passed go to `warnings` when given.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "interface/argument_reader.hpp"
#include "interface/solver_interface.hpp"
#include "solvers/period_solvers.hpp"

namespace lifecycle {

// Each solver's binder: its table's counts and the binding of a call.
#define LIFECYCLE_SOLVER_BINDER                                                                        \
  inline constexpr int n_inputs = interface_table.n_inputs;                                            \
  inline constexpr int n_outputs = interface_table.n_outputs;                                          \
  std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs, \
                                            std::vector<Inputs>& slices, CallOptions& options,          \
                                            std::vector<ContractBreach>* warnings = nullptr);

namespace plain {
LIFECYCLE_SOLVER_BINDER
}
namespace screen {
LIFECYCLE_SOLVER_BINDER
}
namespace tiered {
LIFECYCLE_SOLVER_BINDER
}
#undef LIFECYCLE_SOLVER_BINDER

}  // namespace lifecycle
