// The stages of a cohort_run call: initialisation, the per-agent steps of each stage block, the
// steps the blocks share, and the final-period pass. Each stage's per-agent step is a function of
// (agent, period) that writes only that agent's cells; run_block visits the agents.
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

// --- Steps shared between blocks ---------------------------------------------------------------

// Which asset value a working agent carries into t + 1 when its choice was snapped onto the limit.
enum class CarriedAssets { snapped, unsnapped };

struct WorkedPeriod {
  double gross_earnings;     // exp(log earnings)
  std::int64_t next_housing; // m
};

// A working agent's period with the tables of shock-state variant z at column t: earnings and
// their net amount, the choices, the income test against the working income limit, the budget
// with both transfer tiers and the assets-to-earnings ratio. Average earnings and the next status
// are the block's.
WorkedPeriod work_period(const AgentPeriod& ap, int z, std::int64_t j, CarriedAssets carried);

// A non-working agent's period with the given full tables at column p and earnings grid g3:
// average earnings diluted, the choices, non-labour income, the eligibility flag of the period and
// the budget with both transfer tiers; next-period assets keep the unsnapped choice. Returns the
// next housing index.
std::int64_t non_work_period(const AgentPeriod& ap, const PolicyTables<FullTable>& tables,
                             std::span<const double> g3, std::int64_t p, std::int64_t j);

// A non-working agent's period with the non-working period tables of shock-state variant z and
// the stay-out rule: statuses 2 and 3 in the working life, status 3 in the window.
void working_status_two_three_step(const AgentPeriod& ap, int z, std::int64_t j);

// The status of t + 1 of a non-working agent that did not apply for an early pension: staying out
// by choice (flagged in variable 14) or returning to work when the return draw allows.
void stay_out_rule(const AgentPeriod& ap, int z, std::int64_t m);

// The schedules and reduced tables of a pensioner, read at one column.
struct PensionTables {
  const Schedule& net;
  const Schedule& gross;
  const Schedule& amount;
  PolicyTables<ReducedTable> choices;
};
PensionTables retired_tables(const CohortInputs& in);
PensionTables early_retiree_tables(const CohortInputs& in);

struct Pensions {
  double net;
  double gross;
};
// Net and gross pension at the agent's average earnings (located on their grid), column p; adds
// gross minus net to the summary.
Pensions draw_pensions(const AgentPeriod& ap, const LinearPoint& earnings, const PensionTables& tables,
                       std::int64_t p);

// A pensioner's period at column p: frozen average earnings, pensions, the choices, the income
// test against the pension income limit and a one-tier transfer; the gross pension is added to
// summary element `pension_sum`.
void pension_step(const AgentPeriod& ap, std::int64_t j, std::int64_t p, const PensionTables& tables, Sum pension_sum);

}  // namespace lifecycle::cohort
