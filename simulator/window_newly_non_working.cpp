// Newly non-working agents in the pre-retirement window (status 2). One whose change of log
// earnings into the period lies below the threshold may apply for an early pension, awarded by a
// draw; the others, and those who do not apply, stay out by choice or return to work when the
// return draw allows (the stay-out rule, shared_steps.hpp).
// (docs/cohort_run.md, "Statuses and what each stage does").
#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"
#include "simulator/window.hpp"

namespace lifecycle::cohort {

void window_newly_non_working_step(const AgentPeriod& ap, int z, std::int64_t j) {
  const CohortInputs& in = ap.in;
  const std::int64_t k = window_column(ap);
  const std::span<const double> earnings_grid = in.log_earnings_grid[z];
  const PolicyTables<FullTable> tables{in.asset_policy_window[z], in.housing_policy_window[z], in.take_up_window[z]};
  const std::int64_t m = non_work_period(ap, tables, earnings_grid, k, j);

  // The change into the current period; status 2 never occurs in period 1 (agents start in
  // status 1 or 3), so period t - 1 exists.
  const double log_earnings = ap.now(Variable::log_earnings);
  const double change = log_earnings - ap.panel(Variable::log_earnings, ap.i, ap.t - 1);
  double application_value = 0.0;
  if (in.earnings_change_threshold > change) {
    // At the next housing index and the next assets and average earnings, but the current log
    // earnings.
    const FullState x{earnings_grid, ap.next(Variable::assets), ap.next(Variable::average_earnings), log_earnings};
    application_value = choice_value(in, in.application_choice[z], m, k, x);
  }
  if (application_value >= choice_threshold) {
    ap.now(Variable::stays_out) = 1.0;
    ap.next(Variable::status) = in.award_probability[z] >= in.award_draw.at(ap.i, ap.t) ? early_retired : non_working;
    return;
  }
  stay_out_rule(ap, z, m);
}

}  // namespace lifecycle::cohort
