// Early retirees in the pre-retirement window: the pension step (shared_steps.hpp) with the window
// columns of the early-retiree schedules and tables; they stay out of work and in status 4 until L.
// (docs/cohort_run.md, "Statuses and what each stage does").
#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"
#include "simulator/window.hpp"

namespace lifecycle::cohort {

void window_early_retiree_step(const AgentPeriod& ap, std::int64_t j) {
  pension_step(ap, j, window_column(ap), early_retiree_tables(ap.in), Sum::early_retiree_pensions);
  ap.now(Variable::stays_out) = 1.0;
  ap.next(Variable::status) = early_retired;
}

}  // namespace lifecycle::cohort
