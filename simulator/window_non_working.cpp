// Agents out of work in the pre-retirement window. A newly non-working agent (status 2) whose log
// earnings fell into the period by more than the threshold may apply for an early pension; the
// others stay out by choice or return to work when the return draw allows.
#include "simulator/blocks.hpp"
#include "simulator/window.hpp"

namespace lifecycle::cohort {

void window_status_two_step(const AgentPeriod& ap, int z, std::int64_t j) {
  const CohortInputs& in = ap.in;
  const std::int64_t k = window_column(ap);
  const std::span<const double> g3 = in.log_earnings_grid[z];
  const PolicyTables<FullTable> tables{in.asset_policy_window[z], in.housing_policy_window[z], in.take_up_window[z]};
  const std::int64_t m = non_work_period(ap, tables, g3, k, j);

  // The change into the current period; status 2 never occurs in period 1 (agents start in
  // status 1 or 3), so period t - 1 exists.
  const double y3 = ap.now(Variable::log_earnings);
  const double change = y3 - ap.panel(Variable::log_earnings, ap.i, ap.t - 1);
  double D = 0.0;
  if (in.earnings_change_threshold > change) {
    // At the next housing index and the next assets and average earnings, but the current log
    // earnings.
    const FullState x{g3, ap.next(Variable::assets), ap.next(Variable::average_earnings), y3};
    D = choice_value(in, in.application_choice[z], m, k, x);
  }
  if (D >= choice_threshold) {
    ap.now(Variable::stays_out) = 1.0;
    ap.next(Variable::status) = in.award_probability[z] >= in.award_draw.at(ap.i, ap.t) ? early_retired : non_working;
    return;
  }
  stay_out_rule(ap, z, m);
}

// Non-working agents follow the working life's rules with the period tables.
void window_status_three_step(const AgentPeriod& ap, int z, std::int64_t j) { working_status_two_three_step(ap, z, j); }

}  // namespace lifecycle::cohort
