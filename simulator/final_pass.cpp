// Period T: every living agent takes its last consumption decision as a pensioner with column q of
// the retired schedules and tables. Nothing is written for a later period and no survival is
// drawn; consumption uses the tested asset value (snapped, unbounded) and the chosen housing value.
#include "simulator/blocks.hpp"

namespace lifecycle::cohort {

void final_pass_step(const AgentPeriod& ap) {
  const CohortInputs& in = ap.in;
  const std::int64_t q = in.final_column;
  const PensionTables tables = retired_tables(in);
  const double a = ap.now(Variable::assets);
  const double e = ap.now(Variable::average_earnings);
  const double h = ap.now(Variable::housing);
  const std::int64_t j = housing_index(in, h);

  const LinearPoint on_earnings_grid(in.average_earnings_grid, e, in.grid_search);
  const Pensions pensions = draw_pensions(ap, on_earnings_grid, tables, q);
  const ReducedState x{a, e};
  const BilinearPoint here = locate(in, x, on_earnings_grid);
  const Choice choice = lookup_choices_2d(in, tables.choices, q, j, x, here);
  const double h_next = in.housing_grid[choice.housing];
  const double M = moving_cost(in, h_next, h);
  const double b = on_earnings_grid.interpolate(tables.amount.column(q));

  const bool eligible = pensions.gross <= in.pension_income_limit.at(ap.t);
  const double a_next = tested_assets(ap, eligible, choice.assets, tables.choices.assets, q, j, x);
  const double Pn = pensions.net;
  ap.now(Variable::income) = Pn;

  const double R = in.gross_return;
  const double o = in.outlay.at(ap.t);
  double consumption = 0.0;
  if (eligible && a_next <= in.tier1_asset_limit.at(ap.t) + tolerance) {
    if (here.interpolate(tables.choices.take_up.block(j, q)) <= choice_threshold) {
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
