// Retired periods (t > L): every living agent is a pensioner with frozen average earnings, a
// pension from the retired schedules, choices from the retired tables and a one-tier transfer.
// The pension step is shared with early retirees in the window and at the retirement period.
#include "simulator/blocks.hpp"

namespace lifecycle::cohort {

PensionTables retired_tables(const CohortInputs& in) {
  return {in.net_pension_retired,
          in.gross_pension_retired,
          in.transfer_amount_retired,
          {in.asset_policy_retired, in.housing_policy_retired, in.take_up_retired}};
}

PensionTables early_retiree_tables(const CohortInputs& in) {
  return {in.net_pension_early_retired,
          in.gross_pension_early_retired,
          in.transfer_amount_early_retired,
          {in.asset_policy_early_retired, in.housing_policy_early_retired, in.take_up_early_retired}};
}

Pensions draw_pensions(const AgentPeriod& ap, const LinearPoint& earnings, const PensionTables& tables,
                       std::int64_t p) {
  const Pensions pensions{earnings.interpolate(tables.net.column(p)), earnings.interpolate(tables.gross.column(p))};
  ap.contribute(Sum::gross_minus_net, pensions.gross - pensions.net);
  return pensions;
}

void pension_step(const AgentPeriod& ap, std::int64_t j, std::int64_t p, const PensionTables& tables,
                  Sum pension_sum) {
  const CohortInputs& in = ap.in;
  const double e = ap.now(Variable::average_earnings);
  ap.next(Variable::average_earnings) = e;

  const LinearPoint on_earnings_grid(in.average_earnings_grid, e, in.grid_search);
  const Pensions pensions = draw_pensions(ap, on_earnings_grid, tables, p);
  const ReducedState x{ap.now(Variable::assets), e};
  const BilinearPoint here = locate(in, x, on_earnings_grid);
  const Choice choice = lookup_choices_2d(in, tables.choices, p, j, x, here);
  const double M = write_next_state(ap, choice.assets, choice.housing);
  const double b = on_earnings_grid.interpolate(tables.amount.column(p));
  ap.contribute(pension_sum, pensions.gross);

  const bool eligible = pensions.gross <= in.pension_income_limit.at(ap.t);
  const double tested = tested_assets(ap, eligible, choice.assets, tables.choices.assets, p, j, x);
  ap.now(Variable::income) = pensions.net;
  const Budget budget{.eligible = eligible,
                      .tested_assets = tested,
                      .second_tier = false,
                      .income = pensions.net,
                      .tier1_amount = b,
                      .tier2_amount = 0.0,
                      .moving_cost = M};
  settle_budget(ap, budget, here, tables.choices.take_up.block(j, p));
}

void retired_step(const AgentPeriod& ap) {
  const std::int64_t j = housing_index(ap.in, ap.now(Variable::housing));
  // Every living agent is treated as a pensioner, whatever its status or shock state.
  pension_step(ap, j, ap.t - ap.in.retirement_period, retired_tables(ap.in), Sum::retired_pensions);
  ap.next(Variable::status) = retired;
}

}  // namespace lifecycle::cohort
