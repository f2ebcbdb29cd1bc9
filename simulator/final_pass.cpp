// Period T: every living agent takes its last consumption decision as a pensioner with column q of
// the retired schedules and tables. Nothing is written for a later period and no survival is
// drawn; consumption uses the tested asset value (snapped, unbounded) and the chosen housing value.
// (docs/cohort_run.md, "The final pass").
#include "simulator/blocks.hpp"
#include "simulator/shared_steps.hpp"

namespace lifecycle::cohort {

void final_pass_step(const AgentPeriod& ap) {
  const CohortInputs& in = ap.in;
  const std::int64_t q = in.final_column;
  const PensionTables tables = retired_tables(in);
  const double a = ap.now(Variable::assets);
  const double h = ap.now(Variable::housing);
  const std::int64_t j = housing_index(in, h);

  const PensionerChoices c = pensioner_choices(ap, j, q, tables);
  const double h_next = in.housing_grid[c.choice.housing];
  const double M = moving_cost(in, h_next, h);
  const double a_next = c.tested_assets;
  const double Pn = c.net_pension;
  const double b = c.transfer_amount;
  ap.now(Variable::income) = Pn;

  const double R = in.gross_return;
  const double o = in.outlay.at(ap.t);
  // Each outcome's sum adds its terms left to right in its own order; the bits depend on it, so keep the three apart.
  double consumption = 0.0;
  if (c.eligible && a_next <= in.tier1_asset_limit.at(ap.t) + asset_limit_margin) {
    if (c.here.interpolate(tables.choices.take_up.block(j, q)) <= choice_threshold) {
      ap.contribute(Sum::transfers, b);
      consumption = R * a - a_next - h_next + h - M + Pn + b;
      ap.now(Variable::transfer) = b;
    } else {
      consumption = R * a - a_next - h_next - o + h - M + Pn;
    }
  } else {
    consumption = R * a - h_next - o + h - M + Pn - a_next;
  }
  ap.now(Variable::consumption) = consumption;
}

}  // namespace lifecycle::cohort
