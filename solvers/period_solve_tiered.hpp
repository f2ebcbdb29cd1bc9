// period_solve_tiered: one backward-induction step of a period with a two-tier asset-tested
// transfer: a lower region with the transfer option, a middle band with a fixed extra amount and
// an upper region with neither.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/argument_reader.hpp"
#include "solvers/period_solver.hpp"
#include "solvers/solver_interface.hpp"

namespace lifecycle::tiered {

inline constexpr int n_inputs = interface_table.n_inputs;
inline constexpr int n_outputs = interface_table.n_outputs;

// Consumption strictly below this is infeasible: the single-precision 1e-40 (a subnormal float)
// widened to double.
inline constexpr double consumption_floor = static_cast<double>(1e-40f);

struct Inputs {
  PeriodProblem problem;
  std::int32_t threshold_low = 0;   // last choice point of the lower region
  std::int32_t threshold_high = 0;  // last choice point of the middle band
  double transfer = 0.0;
  double band_transfer = 0.0;
  double log_transfer_factor = 0.0;
};

// Binds the host's input list, in the order of interface_table, and checks the contract.
// With the option 'Slices', K the call holds K slices: `slices` receives one Inputs per slice
// (none when there are no states to solve).
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          std::vector<Inputs>& slices, CallOptions& options);

// Solves slices[k] into solutions[k], the threads sharing out the states of the whole batch.
void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,
                   const SolverSettings& settings = {});
inline void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings = {}) {
  solve_periods({&solution, 1}, {&in, 1}, settings);
}

}  // namespace lifecycle::tiered
