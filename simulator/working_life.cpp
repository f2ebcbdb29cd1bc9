// The working life (t <= L - W): working agents earn, save, may claim the transfer and may leave
// work; non-working agents live on non-labour income and stay out or return to work. Both
// periods are shared steps (shared_steps.hpp) (docs/cohort_run.md, "Statuses and what each stage does").
#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"

namespace lifecycle::cohort {
namespace {

void working_step(const AgentPeriod& ap, int z, std::int64_t j) {
  const CohortInputs& in = ap.in;
  const double e = ap.now(Variable::average_earnings);
  const WorkedPeriod worked = work_period(ap, z, j, CarriedAssets::snapped);
  // A running mean in which the starting value counts as one observation.
  // (docs/cohort_run.md, "The earnings process").
  ap.next(Variable::average_earnings) = (e * ap.period() + worked.gross_earnings) / (ap.period() + 1.0);

  if (in.forced_exit_probability[z].at(ap.t) >= in.forced_exit_draw.at(ap.i, ap.t)) {
    ap.next(Variable::status) = newly_non_working;
    return;
  }
  const double continuation_value = choice_value(in, in.continuation_choice[z], worked.next_housing, ap.t,
                                             next_state(ap, in.log_earnings_grid[z]));
  ap.next(Variable::status) = continuation_value < choice_threshold ? newly_non_working : working;
}

}  // namespace

void working_life_step(const AgentPeriod& ap) {
  const std::int64_t j = housing_index(ap.in, ap.now(Variable::housing));
  const double s = ap.now(Variable::status);
  const double z = ap.now(Variable::shock_state);
  if (!is_shock_state(z)) return;
  // Statuses 2 and 3 are treated alike here.
  if (s == working)
    working_step(ap, shock_variant(z), j);
  else if (s > working)
    non_working_step(ap, shock_variant(z), j);
}

}  // namespace lifecycle::cohort
