// Retired periods (t > L): every living agent is a pensioner with frozen average earnings, a
// pension from the retired schedules, choices from the retired tables and a one-tier transfer
// (the pension step, shared_steps.hpp) (docs/cohort_run.md, "Statuses and what each stage does").
#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"

namespace lifecycle::cohort {

void retired_step(const AgentPeriod& ap) {
  const std::int64_t j = housing_index(ap.in, ap.now(Variable::housing));
  // Every living agent is treated as a pensioner, whatever its status or shock state.
  pension_step(ap, j, ap.t - ap.in.retirement_period, retired_tables(ap.in), Sum::retired_pensions);
  ap.next(Variable::status) = retired;
}

}  // namespace lifecycle::cohort
