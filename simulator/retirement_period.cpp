// The retirement period (t = L): every living agent lives through period L by the rules of its
// status, with the tables of period L, and enters L + 1 retired. No status decision is read.
// (docs/cohort_run.md, "Statuses and what each stage does").
#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"

namespace lifecycle::cohort {

void retirement_period_step(const AgentPeriod& ap) {
  const CohortInputs& in = ap.in;
  const std::int64_t W = window_column(ap);  // the last window column, W
  const std::int64_t j = housing_index(in, ap.now(Variable::housing));
  const double s = ap.now(Variable::status);
  const double z = ap.now(Variable::shock_state);
  if (s == working && is_shock_state(z)) {
    const double e = ap.now(Variable::average_earnings);
    // Unlike the working life, next-period assets keep the unsnapped choice.
    const WorkedPeriod worked = work_period(ap, shock_variant(z), j, CarriedAssets::unsnapped);
    ap.next(Variable::average_earnings) = (e * ap.period() + worked.gross_earnings) / (ap.period() + 1.0);
  } else if (working < s && s < early_retired) {
    // Non-working agents use the window tables of shock state 0 on its earnings grid, whatever
    // their shock state.
    const PolicyTables<FullTable> tables{in.asset_policy_window[0], in.housing_policy_window[0], in.take_up_window[0]};
    non_work_period(ap, tables, in.log_earnings_grid[0], W, j);
    ap.now(Variable::stays_out) = 1.0;
  } else {
    pension_step(ap, j, W, early_retiree_tables(in), Sum::early_retiree_pensions);
    ap.now(Variable::stays_out) = 1.0;
  }
  ap.next(Variable::status) = retired;
}

}  // namespace lifecycle::cohort
