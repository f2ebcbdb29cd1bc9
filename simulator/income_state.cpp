#include "simulator/income_state.hpp"

#include <algorithm>

namespace lifecycle::cohort {

void update_income_state(const AgentPeriod& ap) {
  const CohortInputs& in = ap.in;
  const std::int64_t t = ap.t;
  const double x = ap.now(Variable::log_earnings);
  const double s = ap.now(Variable::shock_state);
  const std::int64_t L = in.retirement_period;
  if (t > L) {
    ap.next(Variable::log_earnings) = x;
    ap.next(Variable::shock_state) = s;
    return;
  }
  const double status = ap.now(Variable::status);
  const bool early = t <= L - in.late_drift_periods;
  double g = 0.0;
  if (status == working)
    g = early ? in.early_drift_working : in.late_drift_working;
  else if (status > 0.0)
    g = early ? in.early_drift_other : in.late_drift_other;
  else
    return;

  const double lo = in.log_earnings_lower_bound;
  const double hi = in.log_earnings_upper_bound;
  const double d = in.shock_shift;
  const double u = in.shock_draw.at(ap.i, t);
  const double y = std::min(hi, std::max(lo, (x + g) + in.log_earnings_innovation.at(ap.i, t)));
  ap.next(Variable::log_earnings) = y;
  // Period t + 1 starts all zero; a state that stays is written all the same.
  if (s == 0.0) {
    if (u > in.shock_entry_probability.at(t)) {
      ap.next(Variable::shock_state) = 0.0;
    } else {
      ap.next(Variable::shock_state) = 1.0;
      ap.next(Variable::log_earnings) = std::max(lo, y - d);
    }
  } else if (s == 1.0) {
    if (u > in.shock_exit_probability.at(t)) {
      ap.next(Variable::shock_state) = 1.0;
    } else {
      ap.next(Variable::shock_state) = 0.0;
      ap.next(Variable::log_earnings) = std::min(hi, y + d);
    }
  }
}

}  // namespace lifecycle::cohort
