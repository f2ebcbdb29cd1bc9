// The one-period Bellman step shared by the three period solvers. For every current state (asset
// node o, current housing j) it values every (next housing m, choice point S) pair, keeps the best
// and reports the value and the choices. The solvers differ only in how the choice grid is split
// between a transfer option, a middle band and the plain no-transfer option (TransferRegions)
// (docs/period_solve_plain.md, "The model").
#pragma once

#include <cstdint>
#include <span>

#include "kernels/exact_pow.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle {

// Inputs common to the solvers, as 0-based views with 64-bit counts.
struct PeriodProblem {
  std::span<const double> continuation;         // n_asset x n_housing, leading dimension n_asset
  std::span<const double> asset_grid;           // n_asset
  std::span<const double> choice_grid;          // n_choice, ascending
  std::span<const double> housing_grid;         // n_housing
  std::span<const std::int32_t> bracket_index;  // n_choice; 1-based lower node, in 1 .. n_asset - 1
  std::span<const double> bracket_weight;       // n_choice
  std::int64_t n_asset = 0;
  std::int64_t n_choice = 0;
  std::int64_t n_housing = 0;
  double income = 0.0;
  double gross_return = 0.0;
  double sigma = 0.0;
  double log_consumption_scale = 0.0;
  double outlay = 0.0;
  double utility_scale = 0.0;
  double alpha = 0.0;
  double housing_shift = 0.0;
  double moving_cost = 0.0;
};

// How the choice grid is cut. Points [0, lower_end) offer the transfer option against the
// no-transfer option; points [lower_end, band_end) have the no-transfer cash plus band_transfer;
// points from band_end on have the no-transfer cash only. Requires lower_end <= band_end
// (docs/period_solve_tiered.md, "The three regions").
struct TransferRegions {
  std::int64_t lower_end = 0;
  std::int64_t band_end = 0;
  double transfer = 0.0;
  double band_transfer = 0.0;
  double log_transfer_factor = 0.0;
  // The column affordability test looks at the transfer cash (transfer solvers) instead of the
  // no-transfer cash (docs/period_solve_screen.md, "The column affordability test").
  bool affordability_on_transfer_cash = false;
};

// Output views, n_asset * n_housing elements each at offset o + j * n_asset. decline_flag may be
// empty for a solver without a transfer.
struct PeriodSolution {
  std::span<double> value;
  std::span<double> asset_choice;
  std::span<double> housing_choice;
  std::span<double> decline_flag;
};

// How a solve runs; no setting changes a bit of the results.
struct SolverSettings {
  // The threads the (slice, state) pairs are shared out over (at most the usable CPUs and one per
  // claim of eight states of up to sixteen slices), the host's stop request, asked between runs of
  // states (the solve then throws CallStopped), and how the threads are started.
  TeamSettings team{};
  // The implementation of the powers in the flow utility; by default the process's active path.
  PowPath pow_path = active_pow_path();
};

// Solves every state of the problem. Consumption strictly below consumption_floor is infeasible.
// When n_asset or n_housing is below 1 nothing is written. Every state is solved alone, so the
// results do not depend on how the states are shared out over threads.
void solve_period_problem(const PeriodProblem& problem, const TransferRegions& regions,
                          double consumption_floor, const PeriodSolution& solution,
                          const SolverSettings& settings = {});

// One problem of a batch (a continuation slice with its own per-call scalars), its regions and
// where its solution goes.
struct PeriodSlice {
  PeriodProblem problem;
  TransferRegions regions;
  PeriodSolution solution;
};

// Solves every state of every slice; the threads share out the (slice, state) pairs of the whole
// batch (docs/period_solve_plain.md, "A whole period in one call: `'Slices', K`"). Every slice has
// the counts n_asset, n_choice and n_housing of the first. Slices whose per-slice scalars and
// regions are bitwise equal and which view the same grids have the same flow utilities: they are
// computed once per state for up to sixteen such slices, and each slice folds them with its own
// continuation. Each slice's solution is bit for bit that of solve_period_problem on the slice
// alone.
void solve_period_slices(std::span<const PeriodSlice> slices, double consumption_floor,
                         const SolverSettings& settings = {});

// A batch whose slices are made when they are needed: slice(context, k) for k = 0 .. count - 1,
// each time the same. A batch of many small slices then holds nothing per slice that the slices
// do not need: the solve keeps per slice only the order of the slices, and that only when their
// per-slice scalars differ.
struct SliceSource {
  std::int64_t count = 0;
  const void* context = nullptr;
  PeriodSlice (*slice)(const void* context, std::int64_t k) = nullptr;

  PeriodSlice operator()(std::int64_t k) const { return slice(context, k); }
};

// solve_period_slices on the slices of a source.
void solve_period_batch(const SliceSource& slices, double consumption_floor, const SolverSettings& settings = {});

}  // namespace lifecycle
