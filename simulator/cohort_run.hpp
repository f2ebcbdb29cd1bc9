// cohort_run: simulates a cohort of N households forward through T periods with the driver's
// policy tables and pre-drawn uniforms, and returns the panel of 15 variables per agent and
// period and five summary sums.
#pragma once

#include <span>

#include "simulator/cohort_inputs.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle::cohort {

// Runs the simulation on inputs that passed bind_inputs. `panel` holds at least 15 N T doubles in
// any state; the packed N x 15 x T panel is written to the first 15 N T of them, every one (0.0
// where the simulation sets nothing). `summary` receives the 5 sums. The threads of `team` (the
// calling one among them, at most one per 64 agents and per usable CPU) share each period's
// agents; every count gives the same bits. No thread works for the call after it returns. When
// the team's stop request answers yes, every thread leaves at the end of the current period and
// CallStopped is thrown.
void run_cohort(const CohortInputs& in, std::span<double> panel, std::span<double> summary,
                const TeamSettings& team = {});

// Sets every element of output 1 after the packed panel (its first 15 N T elements) to 0.0, with
// up to `team.threads` threads.
void clear_beyond_packed_panel(std::span<double> output, const CohortInputs& in, const TeamSettings& team = {});

}  // namespace lifecycle::cohort
