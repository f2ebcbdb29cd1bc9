// period_solve_plain: one backward-induction step of a period without an asset-tested transfer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/argument_reader.hpp"
#include "solvers/period_solver.hpp"
#include "solvers/solver_interface.hpp"

namespace lifecycle::plain {

inline constexpr int n_inputs = interface_table.n_inputs;
inline constexpr int n_outputs = interface_table.n_outputs;

// Consumption strictly below this is infeasible: the single-precision 1e-30 widened to double.
inline constexpr double consumption_floor = static_cast<double>(1e-30f);

using Inputs = PeriodProblem;

// Binds the host's input list, in the order of interface_table, and checks the contract.
// With the option 'Slices', K the call holds K slices: `slices` receives one Inputs per slice
// (none when there are no states to solve).
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options);

// Writes value, asset_choice and housing_choice for every state; decline_flag is not used.
// Solves slices[k] into solutions[k], the threads sharing out the states of the whole batch.
void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings = {});
inline void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings = {}) {
  solve_periods({&solution, 1}, {&in, 1}, settings);
}

}  // namespace lifecycle::plain
