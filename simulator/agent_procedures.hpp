// The per-agent procedures every stage block is built from: locating the housing state, looking
// up the asset and housing choices with their grid-node fallback, the next-period state, the
// asset-limit snap and income test, the transfer tier and the budget, and survival.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "kernels/interpolation.hpp"
#include "simulator/cohort_inputs.hpp"
#include "simulator/panel.hpp"

namespace lifecycle::cohort {

// Largest accepted distance between an interpolated housing choice and the housing value it lands
// on; beyond it the lookup falls back to grid nodes (docs/cohort_run.md, "Choices and the fall-backs").
inline constexpr double housing_tolerance = 10.0;
// Margin above an asset limit within which assets still count as within it: in the asset-limit
// snap (the node value) and in the transfer tiers' tests (the tested assets).
// (docs/cohort_run.md, "The transfer: income tests, tiers and take-up").
inline constexpr double asset_limit_margin = 10.0;
// Width above the tier-1 asset limit in which an asset choice is re-examined at the grid nodes.
// (docs/cohort_run.md, "Choices and the fall-backs").
inline constexpr double snap_window = 1000.0;
// An interpolated yes/no choice is compared with this; a take-up value at or below it claims.
// (docs/cohort_run.md, "Choices and the fall-backs").
inline constexpr double choice_threshold = 0.5;

// Position of the largest point of one of the call's grids not above x, or of the first point when
// x lies below the grid.
inline std::int64_t node_index(const CohortInputs& in, std::span<const double> grid, double x) {
  return std::max<std::int64_t>(1, std::min<std::int64_t>(static_cast<std::int64_t>(grid.size()),
                                                          locate_bracket(grid, x, in.grid_search))) -
         1;
}

// Housing index of a housing value: the largest housing value not above value + 1.0, so that an
// interpolated choice slightly below a housing value lands on it.
// (docs/cohort_run.md, "Choices and the fall-backs").
inline std::int64_t housing_index(const CohortInputs& in, double value) {
  return node_index(in, in.housing_grid, value + 1.0);
}

// An agent's state on the axes of a full table: assets, average earnings and log earnings on the
// earnings grid of the table's shock-state variant.
struct FullState {
  std::span<const double> log_earnings_grid;
  double assets;
  double average_earnings;
  double log_earnings;
};

// An agent's state on the axes of a reduced table.
struct ReducedState {
  double assets;
  double average_earnings;
};

inline TrilinearPoint locate(const CohortInputs& in, const FullState& x) {
  return {in.asset_grid,      in.average_earnings_grid, x.log_earnings_grid, x.assets, x.average_earnings,
          x.log_earnings, in.grid_search};
}
inline BilinearPoint locate(const CohortInputs& in, const ReducedState& x) {
  return {in.asset_grid, in.average_earnings_grid, x.assets, x.average_earnings, in.grid_search};
}
// The same where the last coordinate is already located on its grid (the schedules read at it).
inline TrilinearPoint locate(const CohortInputs& in, const FullState& x, const LinearPoint& log_earnings) {
  return {in.asset_grid,   in.average_earnings_grid, x.log_earnings_grid,   x.assets,
          x.average_earnings, x.log_earnings,       log_earnings.lower(), in.grid_search};
}
inline BilinearPoint locate(const CohortInputs& in, const ReducedState& x, const LinearPoint& average_earnings) {
  return {in.asset_grid, in.average_earnings_grid, x.assets, x.average_earnings, average_earnings.lower(),
          in.grid_search};
}

// The asset, housing and take-up tables a step reads, all of one form.
template <class Table>
struct PolicyTables {
  const Table& assets;
  const Table& housing;
  const Table& take_up;
};

// The choices of a lookup: next-period assets A (unbounded) and the next housing index m.
struct Choice {
  double assets;
  std::int64_t housing;
};

// Asset and housing choices from full tables at column p and current housing index j. `here` is
// x located on the tables' grids. When the interpolated housing choice lies more than the housing
// tolerance from its housing value, assets, then log earnings are replaced by the grid node at or
// below them, and finally both choices are read at the nodes of all three coordinates.
Choice lookup_choices(const CohortInputs& in, const PolicyTables<FullTable>& tables, std::int64_t p, std::int64_t j,
                      const FullState& x, const TrilinearPoint& here);
// The same from reduced tables: assets replaced by their node, then a node read.
Choice lookup_choices_2d(const CohortInputs& in, const PolicyTables<ReducedTable>& tables, std::int64_t p,
                         std::int64_t j, const ReducedState& x, const BilinearPoint& here);

// The cost of moving from the current housing value to the chosen one: zero when they are equal
// exactly (a move to a cheaper house costs the same as any other).
inline double moving_cost(const CohortInputs& in, double chosen, double current) {
  return chosen == current ? 0.0 : in.moving_cost;
}

// Writes next-period assets (value bounded above, then below) and housing, and returns the moving
// cost.
double write_next_state(const AgentPeriod& ap, double value, std::int64_t m);

// The asset value the transfer tests see: a choice strictly between the tier-1 limit L1 and
// L1 + snap_window counts as L1 when the asset table at the grid nodes of assets and average
// earnings lies below L1 + asset_limit_margin (the choice exceeds L1 only by mixing nodes on both
// sides). Defined for full tables with FullState and reduced tables with ReducedState.
template <class Table, class State>
double asset_limit_snap(const CohortInputs& in, double A, double L1, const Table& assets, std::int64_t p,
                        std::int64_t j, const State& x);

// The income test of the period: when passed, flags it (variable 10) and returns the snapped
// asset value; otherwise the choice itself.
template <class Table, class State>
double tested_assets(const AgentPeriod& ap, bool eligible, double A, const Table& assets, std::int64_t p,
                     std::int64_t j, const State& x) {
  if (!eligible) return A;
  ap.now(Variable::income_test) = 1.0;
  return asset_limit_snap(ap.in, A, ap.in.tier1_asset_limit.at(ap.t), assets, p, j, x);
}

// What the budget of a step depends on beyond the panel.
struct Budget {
  bool eligible;
  double tested_assets;  // A'
  bool second_tier;      // whether tier 2 is offered
  double income;         // y
  double tier1_amount;
  double tier2_amount;
  double moving_cost;    // M
};

// Decides the transfer tier (the take-up table's block read at `here`, the agent's own state) and
// writes consumption, the transfer received and summary element 2. Consumption uses the assets
// and housing already written for period t + 1.
template <class Point>
void settle_budget(const AgentPeriod& ap, const Budget& budget, const Point& here, std::span<const double> take_up);

// The value of a yes/no choice table's block (m, p) at a state.
inline double choice_value(const CohortInputs& in, const FullTable& table, std::int64_t m, std::int64_t p,
                           const FullState& x) {
  return locate(in, x).interpolate(table.block(m, p));
}

// The table variant of a shock state: 0 for 0.0, 1 for 1.0. Callers have checked that the state
// is one of the two.
inline bool is_shock_state(double z) { return z == 0.0 || z == 1.0; }
inline int shock_variant(double z) { return z == 1.0 ? 1 : 0; }

// The agent's period-(t + 1) state as written so far, on the given log-earnings grid.
inline FullState next_state(const AgentPeriod& ap, std::span<const double> log_earnings_grid) {
  return {log_earnings_grid, ap.next(Variable::assets), ap.next(Variable::average_earnings),
          ap.next(Variable::log_earnings)};
}

// The agent survives into t + 1 unless its survival draw exceeds the survival probability; a death
// clears everything the period wrote for t + 1.
void survival_step(const AgentPeriod& ap);

}  // namespace lifecycle::cohort
