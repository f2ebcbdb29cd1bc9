// The pre-retirement window (L - W < t < L): the driver, and working agents, who may leave work
// by a forced exit or by choice; the change of log earnings into t + 1 decides which choice table
// is read and where an exit leads (status 2 after a fall below the threshold, else status 3).
// (docs/cohort_run.md, "Statuses and what each stage does").
#include "simulator/window.hpp"

#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"

namespace lifecycle::cohort {

void window_step(const AgentPeriod& ap) {
  const std::int64_t j = housing_index(ap.in, ap.now(Variable::housing));
  const double s = ap.now(Variable::status);
  const double z = ap.now(Variable::shock_state);
  if (is_shock_state(z) && s == working)
    window_working_step(ap, shock_variant(z), j);
  else if (is_shock_state(z) && s == newly_non_working)
    window_newly_non_working_step(ap, shock_variant(z), j);
  else if (is_shock_state(z) && s == non_working)
    non_working_step(ap, shock_variant(z), j);  // the working life's rules with the period tables
  else
    window_early_retiree_step(ap, j);
}

void window_working_step(const AgentPeriod& ap, int z, std::int64_t j) {
  const CohortInputs& in = ap.in;
  const double e = ap.now(Variable::average_earnings);
  // Next-period assets keep the unsnapped choice in the window.
  const WorkedPeriod worked = work_period(ap, z, j, CarriedAssets::unsnapped);
  ap.next(Variable::average_earnings) = (worked.gross_earnings + e * ap.period()) / (ap.period() + 1.0);

  // A change equal to the threshold does not count as a fall (docs/cohort_run.md, "What each stage reads").
  const double change = ap.next(Variable::log_earnings) - ap.now(Variable::log_earnings);
  const bool fell = in.earnings_change_threshold > change;
  if (in.forced_exit_probability[z].at(ap.t) >= in.forced_exit_draw.at(ap.i, ap.t)) {
    ap.next(Variable::status) = fell ? newly_non_working : non_working;
    return;
  }
  // Read at the next housing index and state, on the grid of the current shock state.
  const FullState x = next_state(ap, in.log_earnings_grid[z]);
  if (fell) {
    const double exit_value = choice_value(in, in.exit_choice[z], worked.next_housing, window_column(ap), x);
    ap.next(Variable::status) = exit_value < choice_threshold ? newly_non_working : working;
  } else {
    const double continuation_value = choice_value(in, in.continuation_choice[z], worked.next_housing, ap.t, x);
    ap.next(Variable::status) = continuation_value < choice_threshold ? non_working : working;
  }
}

}  // namespace lifecycle::cohort
