// The per-agent steps that several stage blocks share: a working agent's period, a non-working
// agent's period and its stay-out rule, and a pensioner's period. The blocks differ in the
// tables and columns they hand to these steps and in the status they write for t + 1.
#pragma once

#include <cstdint>
#include <span>

#include "simulator/agent_procedures.hpp"
#include "simulator/cohort_inputs.hpp"
#include "simulator/panel.hpp"

namespace lifecycle::cohort {

// --- Working and non-working agents (working life, window, retirement period) -----------------

// Which asset value a working agent carries into t + 1 when its choice was snapped onto the limit.
enum class CarriedAssets { snapped, unsnapped };

struct WorkedPeriod {
  double gross_earnings;      // exp(log earnings)
  std::int64_t next_housing;  // m
};

// A working agent's period with the tables of shock-state variant z at column t: earnings and
// their net amount, the choices, the income test against the working income limit, the budget
// with both transfer tiers and the assets-to-earnings ratio. Average earnings and the next status
// are the block's (docs/cohort_run.md, "What each stage reads").
WorkedPeriod work_period(const AgentPeriod& ap, int z, std::int64_t j, CarriedAssets carried);

// A non-working agent's period with the given full tables at column p on the given log-earnings
// grid: average earnings diluted, the choices, non-labour income, the eligibility flag of the
// period and the budget with both transfer tiers; next-period assets keep the unsnapped choice.
// Returns the next housing index (docs/cohort_run.md, "What each stage reads").
std::int64_t non_work_period(const AgentPeriod& ap, const PolicyTables<FullTable>& tables,
                             std::span<const double> log_earnings_grid, std::int64_t p, std::int64_t j);

// The status of t + 1 of a non-working agent that did not apply for an early pension: staying out
// by choice (flagged in variable 14) or returning to work when the return draw allows.
// (docs/cohort_run.md, "What each stage reads").
void stay_out_rule(const AgentPeriod& ap, int z, std::int64_t m);

// A non-working agent's period with the non-working period tables of shock-state variant z, then
// the stay-out rule: statuses 2 and 3 in the working life, status 3 in the window.
void non_working_step(const AgentPeriod& ap, int z, std::int64_t j);

// --- Pensioners (retired periods, early retirees in the window and at L, the final pass) ---------

// The schedules and reduced tables of a pensioner, read at one column.
struct PensionTables {
  const Schedule& net;
  const Schedule& gross;
  const Schedule& amount;
  PolicyTables<ReducedTable> choices;
};
PensionTables retired_tables(const CohortInputs& in);
PensionTables early_retiree_tables(const CohortInputs& in);

// What a pensioner's period decides before its budget.
struct PensionerChoices {
  double net_pension;
  double gross_pension;
  Choice choice;
  BilinearPoint here;      // the agent's own state on the tables' grids
  double transfer_amount;  // b, of the one tier a pensioner is offered
  bool eligible;           // the gross pension within the pension income limit
  double tested_assets;    // A'
};

// The part of a pensioner's period at column p that the pension step and the final pass share:
// net and gross pension at the agent's average earnings (gross minus net added to the summary),
// the asset and housing choices, the transfer amount and the income test with its flag and the
// asset value the transfer test sees.
PensionerChoices pensioner_choices(const AgentPeriod& ap, std::int64_t j, std::int64_t p, const PensionTables& tables);

// A pensioner's period at column p: frozen average earnings, the pensioner's choices stored
// unsnapped for t + 1 and a one-tier transfer; the gross pension is added to summary element
// `pension_sum` (docs/cohort_run.md, "The budget").
void pension_step(const AgentPeriod& ap, std::int64_t j, std::int64_t p, const PensionTables& tables, Sum pension_sum);

}  // namespace lifecycle::cohort
