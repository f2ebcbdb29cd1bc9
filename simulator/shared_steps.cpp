#include "simulator/shared_steps.hpp"

#include "kernels/exact_exp.hpp"

namespace lifecycle::cohort {

WorkedPeriod work_period(const AgentPeriod& ap, int z, std::int64_t j, CarriedAssets carried) {
  const CohortInputs& in = ap.in;
  const std::int64_t t = ap.t;
  const std::span<const double> earnings_grid = in.log_earnings_grid[z];
  const double a = ap.now(Variable::assets);
  const double log_earnings = ap.now(Variable::log_earnings);

  const LinearPoint on_earnings_grid(earnings_grid, log_earnings, in.grid_search);
  const double net = on_earnings_grid.interpolate(in.net_earnings_schedule[z].column(t));
  const double gross = exact_exp(log_earnings);
  ap.contribute(Sum::gross_minus_net, gross - net);

  const FullState x{earnings_grid, a, ap.now(Variable::average_earnings), log_earnings};
  const TrilinearPoint here = locate(in, x, on_earnings_grid);
  const PolicyTables<FullTable> tables{in.asset_policy_working[z], in.housing_policy_working[z],
                                       in.take_up_working[z]};
  const Choice choice = lookup_choices(in, tables, t, j, x, here);
  const bool eligible = gross <= in.working_income_limit.at(t);
  const double tested = tested_assets(ap, eligible, choice.assets, tables.assets, t, j, x);
  const double M =
      write_next_state(ap, carried == CarriedAssets::snapped ? tested : choice.assets, choice.housing);
  ap.now(Variable::income) = net;
  const Budget budget{.eligible = eligible,
                      .tested_assets = tested,
                      .second_tier = true,
                      .income = net,
                      .tier1_amount = on_earnings_grid.interpolate(in.tier1_amount_working[z].column(t)),
                      .tier2_amount = on_earnings_grid.interpolate(in.tier2_amount_working[z].column(t)),
                      .moving_cost = M};
  settle_budget(ap, budget, here, tables.take_up.block(j, t));
  ap.now(Variable::assets_to_earnings) = a / gross;
  return {gross, choice.housing};
}

std::int64_t non_work_period(const AgentPeriod& ap, const PolicyTables<FullTable>& tables,
                             std::span<const double> log_earnings_grid, std::int64_t p, std::int64_t j) {
  const CohortInputs& in = ap.in;
  const std::int64_t t = ap.t;
  const double e = ap.now(Variable::average_earnings);
  // A period without earnings enters the running mean as zero (docs/cohort_run.md, "The earnings process").
  ap.next(Variable::average_earnings) = e * ap.period() / (ap.period() + 1.0);

  const FullState x{log_earnings_grid, ap.now(Variable::assets), e, ap.now(Variable::log_earnings)};
  const TrilinearPoint here = locate(in, x);
  const Choice choice = lookup_choices(in, tables, p, j, x, here);
  const double first = in.non_labour_income.at(t - 1, 1);
  const double y = first + in.non_labour_income.at(t - 1, 2);
  ap.now(Variable::income) = y;
  const double M = write_next_state(ap, choice.assets, choice.housing);
  ap.contribute(Sum::non_labour_income, first);

  // Eligible when the flag's floor is 1, compared without converting it to an integer.
  // (docs/cohort_run.md, "The transfer: income tests, tiers and take-up").
  const double flag = in.transfer_eligibility.at(t);
  const bool eligible = 1.0 <= flag && flag < 2.0;
  const double tested = tested_assets(ap, eligible, choice.assets, tables.assets, p, j, x);
  const Budget budget{.eligible = eligible,
                      .tested_assets = tested,
                      .second_tier = true,
                      .income = y,
                      .tier1_amount = in.tier1_amount_non_working.at(t),
                      .tier2_amount = in.tier2_amount_non_working.at(t),
                      .moving_cost = M};
  settle_budget(ap, budget, here, tables.take_up.block(j, p));
  return choice.housing;
}

void stay_out_rule(const AgentPeriod& ap, int z, std::int64_t m) {
  const CohortInputs& in = ap.in;
  // Read at the next housing index and state, on the grid of the current shock state even when
  // the income-state update has changed it for t + 1.
  const double stay_out_value =
      choice_value(in, in.stay_out_choice[z], m, ap.t, next_state(ap, in.log_earnings_grid[z]));
  if (stay_out_value < choice_threshold) {
    ap.now(Variable::stays_out) = 1.0;
    ap.next(Variable::status) = non_working;
    return;
  }
  ap.next(Variable::status) =
      in.return_probability[z].at(ap.t) >= in.return_draw.at(ap.i, ap.t) ? working : non_working;
}

void non_working_step(const AgentPeriod& ap, int z, std::int64_t j) {
  const CohortInputs& in = ap.in;
  const PolicyTables<FullTable> tables{in.asset_policy_non_working[z], in.housing_policy_non_working[z],
                                       in.take_up_non_working[z]};
  const std::int64_t m = non_work_period(ap, tables, in.log_earnings_grid[z], ap.t, j);
  stay_out_rule(ap, z, m);
}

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

PensionerChoices pensioner_choices(const AgentPeriod& ap, std::int64_t j, std::int64_t p,
                                   const PensionTables& tables) {
  const CohortInputs& in = ap.in;
  const double e = ap.now(Variable::average_earnings);
  const LinearPoint on_earnings_grid(in.average_earnings_grid, e, in.grid_search);
  const double net = on_earnings_grid.interpolate(tables.net.column(p));
  const double gross = on_earnings_grid.interpolate(tables.gross.column(p));
  ap.contribute(Sum::gross_minus_net, gross - net);

  const ReducedState x{ap.now(Variable::assets), e};
  const BilinearPoint here = locate(in, x, on_earnings_grid);
  const Choice choice = lookup_choices_2d(in, tables.choices, p, j, x, here);
  const double b = on_earnings_grid.interpolate(tables.amount.column(p));
  const bool eligible = gross <= in.pension_income_limit.at(ap.t);
  const double tested = tested_assets(ap, eligible, choice.assets, tables.choices.assets, p, j, x);
  return {net, gross, choice, here, b, eligible, tested};
}

void pension_step(const AgentPeriod& ap, std::int64_t j, std::int64_t p, const PensionTables& tables,
                  Sum pension_sum) {
  ap.next(Variable::average_earnings) = ap.now(Variable::average_earnings);
  const PensionerChoices c = pensioner_choices(ap, j, p, tables);
  const double M = write_next_state(ap, c.choice.assets, c.choice.housing);
  ap.contribute(pension_sum, c.gross_pension);
  ap.now(Variable::income) = c.net_pension;
  const Budget budget{.eligible = c.eligible,
                      .tested_assets = c.tested_assets,
                      .second_tier = false,
                      .income = c.net_pension,
                      .tier1_amount = c.transfer_amount,
                      .tier2_amount = 0.0,
                      .moving_cost = M};
  settle_budget(ap, budget, c.here, tables.choices.take_up.block(j, p));
}

}  // namespace lifecycle::cohort
