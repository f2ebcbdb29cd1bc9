#include "simulator/agent_procedures.hpp"

#include <cmath>
#include <optional>

namespace lifecycle::cohort {
namespace {

// One level of the lookup: the housing choice interpolated at `point`, accepted when it lies
// within the housing tolerance of the housing value it lands on (a NaN distance included); the
// asset choice is then read at the same point (docs/cohort_run.md, "Choices and the fall-backs").
template <class Point>
std::optional<Choice> accepted_choice(const CohortInputs& in, const Point& point, std::span<const double> assets,
                                      std::span<const double> housing) {
  const double housing_choice = point.interpolate(housing);
  const std::int64_t m = housing_index(in, housing_choice);
  if (std::abs(in.housing_grid[m] - housing_choice) > housing_tolerance) return std::nullopt;
  return Choice{point.interpolate(assets), m};
}

// The last level: both choices read at one node of the block, the housing index taken untested.
Choice node_choice(const CohortInputs& in, std::span<const double> assets, std::span<const double> housing,
                   std::int64_t node) {
  return {assets[node], housing_index(in, housing[node])};
}

}  // namespace

Choice lookup_choices(const CohortInputs& in, const PolicyTables<FullTable>& tables, std::int64_t p, std::int64_t j,
                      const FullState& x, const TrilinearPoint& here) {
  const std::span<const double> assets = tables.assets.block(j, p);
  const std::span<const double> housing = tables.housing.block(j, p);
  if (const auto choice = accepted_choice(in, here, assets, housing)) return *choice;

  const std::int64_t asset_node = node_index(in, in.asset_grid, x.assets);
  FullState at_nodes = x;
  at_nodes.assets = in.asset_grid[asset_node];
  if (const auto choice = accepted_choice(in, locate(in, at_nodes), assets, housing)) return *choice;

  const std::int64_t log_earnings_node = node_index(in, x.log_earnings_grid, x.log_earnings);
  at_nodes.log_earnings = x.log_earnings_grid[log_earnings_node];
  if (const auto choice = accepted_choice(in, locate(in, at_nodes), assets, housing)) return *choice;

  const std::int64_t earnings_node = node_index(in, in.average_earnings_grid, x.average_earnings);
  return node_choice(in, assets, housing,
                     asset_node + in.n_assets * (earnings_node + in.n_average_earnings * log_earnings_node));
}

Choice lookup_choices_2d(const CohortInputs& in, const PolicyTables<ReducedTable>& tables, std::int64_t p,
                         std::int64_t j, const ReducedState& x, const BilinearPoint& here) {
  const std::span<const double> assets = tables.assets.block(j, p);
  const std::span<const double> housing = tables.housing.block(j, p);
  if (const auto choice = accepted_choice(in, here, assets, housing)) return *choice;

  const std::int64_t asset_node = node_index(in, in.asset_grid, x.assets);
  const ReducedState at_node{in.asset_grid[asset_node], x.average_earnings};
  if (const auto choice = accepted_choice(in, locate(in, at_node), assets, housing)) return *choice;

  const std::int64_t earnings_node = node_index(in, in.average_earnings_grid, x.average_earnings);
  return node_choice(in, assets, housing, asset_node + in.n_assets * earnings_node);
}

double write_next_state(const AgentPeriod& ap, double value, std::int64_t m) {
  const CohortInputs& in = ap.in;
  ap.next(Variable::assets) = std::max(in.asset_lower_bound, std::min(value, in.asset_upper_bound));
  const double chosen = in.housing_grid[m];
  ap.next(Variable::housing) = chosen;
  return moving_cost(in, chosen, ap.now(Variable::housing));
}

namespace {

// The state with assets and average earnings moved to the grid nodes at or below them.
FullState at_asset_and_earnings_nodes(const CohortInputs& in, const FullState& x) {
  const std::int64_t earnings_node = node_index(in, in.average_earnings_grid, x.average_earnings);
  const std::int64_t asset_node = node_index(in, in.asset_grid, x.assets);
  return {x.log_earnings_grid, in.asset_grid[asset_node], in.average_earnings_grid[earnings_node], x.log_earnings};
}
ReducedState at_asset_and_earnings_nodes(const CohortInputs& in, const ReducedState& x) {
  const std::int64_t earnings_node = node_index(in, in.average_earnings_grid, x.average_earnings);
  const std::int64_t asset_node = node_index(in, in.asset_grid, x.assets);
  return {in.asset_grid[asset_node], in.average_earnings_grid[earnings_node]};
}

}  // namespace

template <class Table, class State>
double asset_limit_snap(const CohortInputs& in, double A, double L1, const Table& assets, std::int64_t p,
                        std::int64_t j, const State& x) {
  if (!(L1 < A && A < L1 + snap_window)) return A;
  const double choice_at_nodes = locate(in, at_asset_and_earnings_nodes(in, x)).interpolate(assets.block(j, p));
  return choice_at_nodes < L1 + asset_limit_margin ? L1 : A;
}

template double asset_limit_snap<FullTable, FullState>(const CohortInputs&, double, double, const FullTable&,
                                                       std::int64_t, std::int64_t, const FullState&);
template double asset_limit_snap<ReducedTable, ReducedState>(const CohortInputs&, double, double,
                                                             const ReducedTable&, std::int64_t, std::int64_t,
                                                             const ReducedState&);

namespace {

enum class Tier { none, first, second };

// Tier 1 when the tested assets lie within the tier-1 limit and the take-up value claims; tier 2,
// where offered, only for tested assets above that range and within the tier-2 limit.
// (docs/cohort_run.md, "The transfer: income tests, tiers and take-up").
template <class Point>
Tier transfer_tier(const AgentPeriod& ap, const Budget& budget, const Point& here, std::span<const double> take_up) {
  if (!budget.eligible) return Tier::none;
  const auto claims = [&] { return here.interpolate(take_up) <= choice_threshold; };
  if (budget.tested_assets <= ap.in.tier1_asset_limit.at(ap.t) + asset_limit_margin)
    return claims() ? Tier::first : Tier::none;
  if (budget.second_tier && budget.tested_assets <= ap.in.tier2_asset_limit + asset_limit_margin)
    return claims() ? Tier::second : Tier::none;
  return Tier::none;
}

}  // namespace

template <class Point>
void settle_budget(const AgentPeriod& ap, const Budget& budget, const Point& here, std::span<const double> take_up) {
  const CohortInputs& in = ap.in;
  const double R = in.gross_return;
  const double a = ap.now(Variable::assets);
  const double h = ap.now(Variable::housing);
  const double o = in.outlay.at(ap.t);
  const double a_next = ap.next(Variable::assets);
  const double h_next = ap.next(Variable::housing);
  const double M = budget.moving_cost;
  const double y = budget.income;
  // Each tier's sum adds its terms left to right in its own order; the bits depend on it, so keep the three apart.
  double consumption = 0.0;
  switch (transfer_tier(ap, budget, here, take_up)) {
    case Tier::none:
      consumption = y + R * a - o - a_next - h_next + h - M;
      break;
    case Tier::first: {
      const double b = budget.tier1_amount;
      consumption = R * a - a_next - h_next + h - M + b + y;
      ap.now(Variable::transfer) = b;
      ap.contribute(Sum::transfers, b);
      break;
    }
    case Tier::second: {
      const double b = budget.tier2_amount;
      consumption = R * a - o - a_next - h_next + h - M + y + b;
      ap.now(Variable::transfer) = b;
      ap.contribute(Sum::transfers, b);
      break;
    }
  }
  ap.now(Variable::consumption) = consumption;
}

template void settle_budget<TrilinearPoint>(const AgentPeriod&, const Budget&, const TrilinearPoint&,
                                            std::span<const double>);
template void settle_budget<BilinearPoint>(const AgentPeriod&, const Budget&, const BilinearPoint&,
                                           std::span<const double>);

namespace {

// All 15 variables of period t + 1 set to 0.0: the row of an agent dead in t + 1.
// (docs/cohort_run.md, "Survival and the rows of the dead").
void clear_next_row(const AgentPeriod& ap) {
  for (std::int64_t v = 0; v < n_variables; ++v) ap.next(static_cast<Variable>(v)) = 0.0;
}

}  // namespace

void survival_step(const AgentPeriod& ap) {
  if (ap.in.survival_draw.at(ap.i, ap.t) > ap.in.survival_probability.at(ap.t))
    clear_next_row(ap);
  else
    ap.next(Variable::alive) = 1.0;
}

}  // namespace lifecycle::cohort
