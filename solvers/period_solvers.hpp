// The three period solvers: one backward-induction step (period_solver.hpp) under three transfer
// rules. A solver is its traits: the inputs it takes beyond the shared problem, its consumption
// floor and the TransferRegions its inputs cut the choice grid into.
//   plain  — no transfer (docs/period_solve_plain.md, "The model")
//   screen — the transfer option at the choice points up to one threshold
//            (docs/period_solve_screen.md, "The two regions")
//   tiered — a lower region with the transfer option, a middle band with a fixed extra amount and
//            an upper region with neither (docs/period_solve_tiered.md, "The three regions")
#pragma once

#include <cstdint>
#include <span>

#include "solvers/period_solver.hpp"

namespace lifecycle {

namespace plain {
struct Traits {
  using Inputs = PeriodProblem;
  // Consumption strictly below this is infeasible: the single-precision 1e-30 widened to double
  // (docs/period_solve_plain.md, "Feasibility, the consumption floor and the floor utility").
  static constexpr double consumption_floor = static_cast<double>(1e-30f);
  static const PeriodProblem& problem(const Inputs& in) { return in; }
  // No transfer: every choice point has the no-transfer cash, and the column affordability test
  // looks at it.
  static TransferRegions regions(const Inputs&) { return {}; }
};
}  // namespace plain

namespace screen {
struct Inputs {
  PeriodProblem problem;
  std::int32_t threshold = 0;  // leading choice points that offer the transfer option
  double transfer = 0.0;
  double log_transfer_factor = 0.0;
};
struct Traits {
  using Inputs = screen::Inputs;
  // The single-precision 1e-40 (a subnormal float) widened to double (docs/period_solve_screen.md,
  // "The two regions").
  static constexpr double consumption_floor = static_cast<double>(1e-40f);
  static const PeriodProblem& problem(const Inputs& in) { return in.problem; }
  // Points 1 .. threshold offer the transfer option, the rest the no-transfer cash; the column
  // affordability test looks at the transfer cash (docs/period_solve_screen.md, "The column
  // affordability test").
  static TransferRegions regions(const Inputs& in) {
    return {.lower_end = in.threshold,
            .band_end = in.threshold,
            .transfer = in.transfer,
            .band_transfer = 0.0,
            .log_transfer_factor = in.log_transfer_factor,
            .affordability_on_transfer_cash = true};
  }
};
}  // namespace screen

namespace tiered {
struct Inputs {
  PeriodProblem problem;
  std::int32_t threshold_low = 0;   // last choice point of the lower region
  std::int32_t threshold_high = 0;  // last choice point of the middle band
  double transfer = 0.0;
  double band_transfer = 0.0;
  double log_transfer_factor = 0.0;
};
struct Traits {
  using Inputs = tiered::Inputs;
  static constexpr double consumption_floor = screen::Traits::consumption_floor;
  static const PeriodProblem& problem(const Inputs& in) { return in.problem; }
  // Lower region 1 .. threshold_low, middle band .. threshold_high, upper region after it
  // (docs/period_solve_tiered.md, "The three regions").
  static TransferRegions regions(const Inputs& in) {
    return {.lower_end = in.threshold_low,
            .band_end = in.threshold_high,
            .transfer = in.transfer,
            .band_transfer = in.band_transfer,
            .log_transfer_factor = in.log_transfer_factor,
            .affordability_on_transfer_cash = true};
  }
};
}  // namespace tiered

// Solves a solver's batch, slices[k] into solutions[k], the threads sharing out the states of the
// whole batch.
template <class Traits>
void solve_solver_periods(std::span<const PeriodSolution> solutions, std::span<const typename Traits::Inputs> slices,
                          const SolverSettings& settings);

// Each solver's entry points: its Inputs and consumption floor, and its solve of a batch of
// slices or of one.
#define LIFECYCLE_SOLVER_ENTRY_POINTS                                                                     \
  using Inputs = Traits::Inputs;                                                                          \
  inline constexpr double consumption_floor = Traits::consumption_floor;                                 \
  inline void solve_periods(std::span<const PeriodSolution> solutions, std::span<const Inputs> slices,   \
                            const SolverSettings& settings = {}) {                                       \
    solve_solver_periods<Traits>(solutions, slices, settings);                                            \
  }                                                                                                       \
  inline void solve_period(const PeriodSolution& solution, const Inputs& in, const SolverSettings& settings = {}) { \
    solve_periods({&solution, 1}, {&in, 1}, settings);                                                    \
  }

namespace plain {
LIFECYCLE_SOLVER_ENTRY_POINTS
}
namespace screen {
LIFECYCLE_SOLVER_ENTRY_POINTS
}
namespace tiered {
LIFECYCLE_SOLVER_ENTRY_POINTS
}
#undef LIFECYCLE_SOLVER_ENTRY_POINTS

}  // namespace lifecycle
