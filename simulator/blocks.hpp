// The stages of a cohort_run call: initialisation, the per-agent steps of each stage block and
// the final-period pass (the steps several blocks share are in shared_steps.hpp). Each stage's
// per-agent step is a function of (agent, period) that writes only that agent's cells; run_block
// visits the agents.
#pragma once

#include <cstdint>
#include <span>

#include "simulator/agent_procedures.hpp"
#include "simulator/cohort_inputs.hpp"
#include "simulator/panel.hpp"

namespace lifecycle::cohort {

// Period 1 of every agent (number, status, log earnings, shock state, average earnings, assets,
// housing, flags) from the starting inputs, and the summary sums set to zero.
void initialise_panel(const CohortInputs& in, PanelView panel, std::span<double> summary);

// Agents first .. last - 1 (0-based).
struct AgentRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// Runs a block's per-agent step for the agents of a range in increasing order: a living agent
// takes the step and then its survival draw; an agent not alive in period t keeps the dead row
// of t + 1, all zero as the period loop cleared it.
template <class Step>
void run_block(const CohortInputs& in, PanelView panel, SummaryContributions sums, std::int64_t t, AgentRange agents,
               Step&& step) {
  for (std::int64_t i = agents.first; i < agents.last; ++i) {
    const AgentPeriod ap{in, panel, sums, i, t};
    if (ap.now(Variable::alive) != 1.0) continue;
    step(ap);
    survival_step(ap);
  }
}

// Per-agent steps of the stage blocks, for a living agent.
void working_life_step(const AgentPeriod& ap);       // t <= L - W
void window_step(const AgentPeriod& ap);             // L - W < t < L
void retirement_period_step(const AgentPeriod& ap);  // t = L
void retired_step(const AgentPeriod& ap);            // t > L

// The window column k = t - (L - W) of the period: 1 .. W - 1 in the window, W at L.
inline std::int64_t window_column(const AgentPeriod& ap) {
  return ap.t - (ap.in.retirement_period - ap.in.window_length);
}

// Period T: every living agent's last income, transfer and consumption as a pensioner.
void final_pass_step(const AgentPeriod& ap);

}  // namespace lifecycle::cohort
