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
#include "solvers/period_solve_plain.hpp"
#include "solvers/period_solve_screen.hpp"
#include "solvers/period_solve_tiered.hpp"

namespace lifecycle::plain {

inline constexpr int n_inputs = interface_table.n_inputs;
inline constexpr int n_outputs = interface_table.n_outputs;

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options,
                                          std::vector<ContractBreach>* warnings = nullptr);

}  // namespace lifecycle::plain

namespace lifecycle::screen {

inline constexpr int n_inputs = interface_table.n_inputs;
inline constexpr int n_outputs = interface_table.n_outputs;

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options,
                                          std::vector<ContractBreach>* warnings = nullptr);

}  // namespace lifecycle::screen

namespace lifecycle::tiered {

inline constexpr int n_inputs = interface_table.n_inputs;
inline constexpr int n_outputs = interface_table.n_outputs;

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options,
                                          std::vector<ContractBreach>* warnings = nullptr);

}  // namespace lifecycle::tiered
