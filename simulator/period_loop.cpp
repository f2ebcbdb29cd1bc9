// The period loop: initialisation, then for t = 1 .. T - 1 the period header, the income-state
// update of every living agent and the block of the period's stage of life; then the header of
// period T and the final-period pass.
#include <algorithm>

#include "simulator/blocks.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/stages.hpp"

namespace lifecycle::cohort {
namespace {

// Agent number and period number of period t, for every agent, alive or not.
void write_numbers(PanelView panel, std::int64_t t) {
  const std::span<double> number = panel.across_agents(Variable::agent_number, t);
  for (std::size_t i = 0; i < number.size(); ++i) number[i] = static_cast<double>(i + 1);
  std::ranges::fill(panel.across_agents(Variable::period, t), static_cast<double>(t));
}

// The numbers and the flags a period's steps set (income test, transfer, stays out).
void write_period_header(PanelView panel, std::int64_t t) {
  write_numbers(panel, t);
  for (const Variable flag : {Variable::income_test, Variable::transfer, Variable::stays_out})
    std::ranges::fill(panel.across_agents(flag, t), 0.0);
}

void run_period(const CohortInputs& in, PanelView panel, SummarySums sums, std::int64_t t) {
  write_period_header(panel, t);
  for (std::int64_t i = 0; i < in.n_agents; ++i) {
    const AgentPeriod ap{in, panel, sums, i, t};
    if (ap.now(Variable::alive) == 1.0) update_income_state(ap);
  }
  switch (stage_of(t, in.retirement_period, in.window_length)) {
    case Stage::working_life:
      run_block(in, panel, sums, t, working_life_step);
      break;
    case Stage::window:
      run_block(in, panel, sums, t, window_step);
      break;
    case Stage::retirement_period:
      run_block(in, panel, sums, t, retirement_period_step);
      break;
    case Stage::retired:
      run_block(in, panel, sums, t, retired_step);
      break;
  }
}

}  // namespace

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
  // The panel arrives zero-filled, so a state that stays is written too.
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

void run_cohort(const CohortInputs& in, std::span<double> panel_data, std::span<double> summary) {
  const PanelView panel(panel_data, in.n_agents);
  const SummarySums sums(summary);
  initialise_panel(in, panel, summary);
  // Without agents nothing else is read or written, however many periods there are.
  if (in.n_agents == 0) return;

  const std::int64_t T = in.n_periods;
  for (std::int64_t t = 1; t < T; ++t) run_period(in, panel, sums, t);

  // The flags of period T are not reset; the final pass sets the income-test flag and the transfer.
  write_numbers(panel, T);
  for (std::int64_t i = 0; i < in.n_agents; ++i) {
    const AgentPeriod ap{in, panel, sums, i, T};
    if (ap.now(Variable::alive) == 1.0) final_pass_step(ap);
  }
}

}  // namespace lifecycle::cohort
