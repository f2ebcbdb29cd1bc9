// The per-agent procedures shared by the stage blocks, each on a small fixture that shows its rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulator/agent_procedures.hpp"
#include "tests/support/simulator_fixture.hpp"

namespace lifecycle::test_support {
namespace {

using namespace cohort;

const double nan = std::numeric_limits<double>::quiet_NaN();

// The expected index is that of the last housing value not above the value plus 1, and 0 if there
// is none. For 19 the bound is 20, which reaches the second grid value; for 18.99 it is 19.99,
// which does not. NaN also gives 0.
TEST(HousingIndex, LandsOnTheHousingValueAtOrUpToOneBelowIt) {
  CohortCall c = plain_cohort({.nH = 3});
  c["housing_grid"] = {10, 20, 30};
  c["start_housing_weights_working"] = c["start_housing_weights_other"] = {1, 0, 0};
  const CohortInputs in = c.inputs();
  const struct {
    double value;
    std::int64_t index;
  } cases[] = {{10, 0}, {9, 0}, {8.5, 0}, {-5, 0}, {20, 1}, {19, 1}, {18.99, 0}, {29.5, 2}, {31, 2}, {1e9, 2}, {nan, 0}};
  for (const auto& k : cases) EXPECT_EQ(housing_index(in, k.value), k.index) << k.value;
}

// Grids of the lookup fixtures: assets (0, 100, 200), average earnings (0, 100, 200), log earnings
// (0, 5), housing values (1, 41). The agent stands at (50, 150, 2.5), halfway between nodes on
// every axis, so a housing table of values 1 ("good") and 26 ("bad") gives an interpolated choice
// 1 + 25 * (weight of bad corners): accepted when that weight is at most 0.4. The asset table
// 1000 i1 + 100 i2 + 10 i3 + 1 tells the point it was read at. Every block but the agent's own
// (housing index 1, column 2) holds NaN, so a read of another block shows.
constexpr CohortShape lookup_shape{.N = 1, .T = 3, .L = 3, .q = 2, .W = 2, .nL = 2, .nA = 3, .nE = 3, .nH = 2};
// Both differ from 0, so a lookup that ignored the housing index or the column and read the first
// block would return NaN assets and fail.
constexpr std::int64_t own_housing = 1, own_column = 2;

// Builds a call whose housing table is the case's own while the asset table stays fixed. The
// working and retired tables come from the same functions, so the lookups with and without a
// log-earnings axis can share one fixture.
CohortCall lookup_call(const std::function<double(std::int64_t, std::int64_t, std::int64_t)>& housing) {
  CohortCall c = plain_cohort(lookup_shape);
  c["average_earnings_grid"] = {0, 100, 200};
  c["housing_grid"] = {1, 41};
  const auto only_own_block = [](auto f) {
    // f is captured by value because the returned lambda outlives the wrapper's parameter.
    return [f](std::int64_t i1, std::int64_t i2, std::int64_t i3, std::int64_t j, std::int64_t p) {
      return j == own_housing && p == own_column ? f(i1, i2, i3) : nan;
    };
  };
  // The table is linear in the node indices, so each stage of the lookup gives its own number. At
  // the agent's point the indices are (0.5, 1.5, 0.5) and the value is 500 + 150 + 5 + 1 = 656;
  // with assets at their node it is 156, with log earnings at theirs too 151, and at the node (0,
  // 1, 0) it is 101.
  const auto assets = [](std::int64_t i1, std::int64_t i2, std::int64_t i3) { return 1000.0 * i1 + 100.0 * i2 + 10.0 * i3 + 1; };
  c["asset_policy_working_shock0"] = full_table(lookup_shape, 3, only_own_block(assets));
  c["housing_policy_working_shock0"] = full_table(lookup_shape, 3, only_own_block(housing));
  c["asset_policy_retired"] = reduced_table(lookup_shape, 3, only_own_block(assets));
  c["housing_policy_retired"] = reduced_table(lookup_shape, 3, only_own_block(housing));
  return c;
}

// m is the expected housing index. The level selects which point the expected assets are read at,
// so a lookup that reaches the right house by the wrong stage still fails on assets.
struct LookupCase {
  const char* what;
  std::function<double(std::int64_t, std::int64_t, std::int64_t)> housing;
  int level;  // 1 to 3: the point of acceptance; 4: node read
  std::int64_t m;
};

TEST(LookupChoices, ReplacesAssetsThenLogEarningsByTheirNodesThenReadsTheNodes) {
  // In the fourth case half the weight is bad: 1 + 25 * 0.5 = 13.5 lies 12.5 from the housing
  // value 1 and is rejected, while with assets at node 0 the choice is 1 and passes. In the fifth
  // the choices run 19.75, 13.5, 1. In the last they run 25, 24, 22, all too far from a housing
  // value, and the node's 18 is then taken although it is 17 away from 1.
  const std::vector<LookupCase> cases = {
      {"accepted as interpolated", [](auto, auto, auto) { return 41.0; }, 1, 1},
      {"a distance of exactly 10 is accepted", [](auto, auto, auto) { return 11.0; }, 1, 0},
      {"a NaN distance is accepted", [](auto, auto, auto) { return nan; }, 1, 0},
      {"assets at their node", [](auto i1, auto, auto) { return i1 >= 1 ? 26.0 : 1.0; }, 2, 0},
      {"then log earnings at their node", [](auto i1, auto, auto i3) { return i1 >= 1 || i3 == 1 ? 26.0 : 1.0; }, 3, 0},
      {"then both choices at the nodes, untested",
       [](auto i1, auto i2, auto i3) { return i1 == 0 && i2 == 1 && i3 == 0 ? 18.0 : 26.0; }, 4, 0},
  };
  for (const LookupCase& k : cases) {
    const CohortCall c = lookup_call(k.housing);
    const CohortInputs in = c.inputs();
    const FullState x{in.log_earnings_grid[0], 50.0, 150.0, 2.5};
    const PolicyTables<FullTable> tables{in.asset_policy_working[0], in.housing_policy_working[0], in.take_up_working[0]};
    const Choice choice = lookup_choices(in, tables, own_column, own_housing, x, locate(in, x));
    const std::span<const double> block = in.asset_policy_working[0].block(own_housing, own_column);
    // Row level - 1 holds the point of that stage. Average earnings stay at 150 in all three rows;
    // they move to their node, 100, only in the final node read.
    const double points[3][3] = {{50.0, 150.0, 2.5}, {0.0, 150.0, 2.5}, {0.0, 150.0, 0.0}};
    const double expected = k.level == 4 ? 101.0
                                         : interp_trilinear(in.asset_grid, in.average_earnings_grid, x.log_earnings_grid,
                                                            block, points[k.level - 1][0], points[k.level - 1][1],
                                                            points[k.level - 1][2]);
    EXPECT_EQ(choice.assets, expected) << k.what;
    EXPECT_EQ(choice.housing, k.m) << k.what;
  }
}

TEST(LookupChoices2d, ReplacesAssetsByTheirNodeThenReadsTheNodes) {
  // Without a log-earnings axis there is no level 3. In the last case the choice is 24 as
  // interpolated and 22 with assets at their node; both are rejected, and the node (0, 1) gives
  // 18, which maps to housing index 0.
  const std::vector<LookupCase> cases = {
      {"accepted as interpolated", [](auto, auto, auto) { return 41.0; }, 1, 1},
      {"assets at their node", [](auto i1, auto, auto) { return i1 >= 1 ? 26.0 : 1.0; }, 2, 0},
      {"then both choices at the nodes, untested",
       [](auto i1, auto i2, auto) { return i1 == 0 && i2 == 1 ? 18.0 : 26.0; }, 4, 0},
  };
  for (const LookupCase& k : cases) {
    const CohortCall c = lookup_call(k.housing);
    const CohortInputs in = c.inputs();
    const ReducedState x{50.0, 150.0};
    const PolicyTables<ReducedTable> tables{in.asset_policy_retired, in.housing_policy_retired, in.take_up_retired};
    const Choice choice = lookup_choices_2d(in, tables, own_column, own_housing, x, locate(in, x));
    const std::span<const double> block = in.asset_policy_retired.block(own_housing, own_column);
    // The three outcomes differ for this asset table: 651 as interpolated, 151 with assets at
    // their node and 101 at the node of both axes.
    const double expected = k.level == 4 ? 101.0
                            : k.level == 1
                                ? interp_bilinear(in.asset_grid, in.average_earnings_grid, block, 50.0, 150.0)
                                : interp_bilinear(in.asset_grid, in.average_earnings_grid, block, 0.0, 150.0);
    EXPECT_EQ(choice.assets, expected) << k.what;
    EXPECT_EQ(choice.housing, k.m) << k.what;
  }
}

TEST(WriteNextState, BoundsAssetsUpperFirstAndChargesTheMovingCostForAnyMove) {
  CohortCall c = plain_cohort({.N = 1, .T = 2});
  c["housing_grid"] = {1, 41};
  c["asset_upper_bound"] = {100.0};
  c["asset_lower_bound"] = {5.0};
  c["moving_cost"] = {2.5};
  {
    // This harness ends with the block, before the lower bound in c is changed; the changed call
    // gets a harness of its own.
    AgentHarness h(c);
    const AgentPeriod ap = h.agent(0, 1);
    const struct {
      double value, stored;
    } bounds[] = {{150, 100}, {1, 5}, {50.25, 50.25}, {100, 100}, {-1e300, 5}};
    for (const auto& b : bounds) {
      write_next_state(ap, b.value, 0);
      EXPECT_EQ(ap.next(Variable::assets), b.stored) << b.value;
    }
    // A move is judged by the housing value held now against the grid value of the chosen index.
    // Index 0 means housing 1, so holding 1.0 costs nothing, while index 1 means 41 and costs 2.5.
    ap.now(Variable::housing) = 1.0;
    EXPECT_EQ(write_next_state(ap, 10, 0), 0.0);
    EXPECT_EQ(ap.next(Variable::housing), 1.0);
    EXPECT_EQ(write_next_state(ap, 10, 1), 2.5);
    EXPECT_EQ(ap.next(Variable::housing), 41.0);
    ap.now(Variable::housing) = 41.0;
    EXPECT_EQ(write_next_state(ap, 10, 0), 2.5);  // a cheaper house costs the same
  }
  // With the lower bound above the upper one the lower bound wins: it is applied last.
  c["asset_lower_bound"] = {120.0};
  // Upper first gives min(110, 100) = 100 and then max(100, 120) = 120. The opposite order would
  // end at 100, so this case tells the two apart.
  AgentHarness h(c);
  write_next_state(h.agent(0, 1), 110.0, 0);
  EXPECT_EQ(h.agent(0, 1).next(Variable::assets), 120.0);
}

TEST(AssetLimitSnap, CountsAChoiceJustAboveTheLimitAsTheLimitWhenItsNodesLieBelow) {
  // Tier-1 limit 30; the agent at (50, 150, 2.5), whose asset and average-earnings nodes are 0 and 100.
  const auto table = [](double base, bool by_nodes, bool by_log_earnings) {
    return [=](std::int64_t i1, std::int64_t i2, std::int64_t i3, std::int64_t, std::int64_t) {
      return base + (by_nodes && (i1 >= 1 || i2 >= 2) ? 500.0 : 0.0) + (by_log_earnings && i3 == 1 ? 500.0 : 0.0);
    };
  };
  // A choice snaps to 30 only strictly between 30 and 1030 and with a node value strictly below
  // 40. With by_log_earnings the read at 2.5, halfway between the log-earnings nodes, gives 35 +
  // 250 = 285, so 500 stays 500. With by_nodes a read at the nodes gives 35 and snaps, where
  // interpolating in assets and average earnings would give 410.
  const struct {
    const char* what;
    double A;
    TableValue assets;
    double tested;
  } cases[] = {
      {"at the limit", 30.0, table(0.0, false, false), 30.0},
      {"at the top of the window", 1030.0, table(0.0, false, false), 1030.0},
      {"just above, node value below the limit plus 10", 30.5, table(39.99, false, false), 30.0},
      {"node value exactly the limit plus 10", 30.5, table(40.0, false, false), 30.5},
      {"read at the nodes of assets and average earnings", 500.0, table(35.0, true, false), 30.0},
      {"read at the log earnings themselves", 500.0, table(35.0, false, true), 500.0},
      {"NaN choice", nan, table(0.0, false, false), nan},
  };
  for (const auto& k : cases) {
    CohortCall c = plain_cohort(lookup_shape);
    c["average_earnings_grid"] = {0, 100, 200};
    c["asset_policy_working_shock0"] = full_table(lookup_shape, 3, k.assets);
    c["asset_policy_retired"] = reduced_table(lookup_shape, 3, k.assets);
    const CohortInputs in = c.inputs();
    const double full = asset_limit_snap(in, k.A, 30.0, in.asset_policy_working[0], 1, 0,
                                         FullState{in.log_earnings_grid[0], 50.0, 150.0, 2.5});
    const double reduced = asset_limit_snap(in, k.A, 30.0, in.asset_policy_retired, 1, 0, ReducedState{50.0, 150.0});
    // NaN never equals itself, so EXPECT_EQ could not confirm this case.
    if (std::isnan(k.tested)) {
      EXPECT_TRUE(std::isnan(full) && std::isnan(reduced)) << k.what;
    } else {
      EXPECT_EQ(full, k.tested) << k.what;
      // A reduced table has no log-earnings axis: there the last case snaps as well.
      EXPECT_EQ(reduced, k.assets(0, 1, 0, 0, 1) < 40.0 && 30.0 < k.A && k.A < 1030.0 ? 30.0 : k.A) << k.what;
    }
  }
}

// The budget fixture: tier-1 limit 30, tier-2 limit 60, and for each tier case many draws of
// assets, housing, outlay, income, moving cost and amounts of magnitudes from 0.005 to 1e6, so
// that any other order of a consumption formula gives other bits for a good share of them.
TEST(SettleBudget, PicksTheTierAndWritesEachTiersConsumptionInItsOwnOrder) {
  // The values index the consumption and paid arrays below, so the order of the enumerators must
  // match the order of their entries.
  enum Tier { none, first, second };
  const struct {
    const char* what;
    bool eligible;
    double tested;
    bool second_tier;
    double take_up;
    Tier tier;
  } cases[] = {
      {"not eligible", false, 10.0, true, 0.0, none},
      {"tier-1 range includes the limit plus 10; 0.5 claims", true, 40.0, true, 0.5, first},
      {"not claiming in the tier-1 range is not offered tier 2", true, 40.0, true, 0.5000001, none},
      {"just above the tier-1 range", true, 40.0000001, true, 0.5, second},
      {"tier-2 range includes its limit plus 10", true, 70.0, true, 0.2, second},
      {"above both ranges", true, 70.0000001, true, 0.2, none},
      {"no second tier offered", true, 45.0, false, 0.2, none},
      {"NaN tested assets", true, nan, true, 0.2, none},
      {"NaN take-up does not claim", true, 10.0, true, nan, none},
  };
  // One generator with a fixed seed serves all cases, so a run is repeatable, but adding a case or
  // a draw changes the numbers of those after it.
  MixedMagnitudes draw_value(5);
  for (const auto& k : cases) {
    for (int draw = 0; draw < 100; ++draw) {
      const double R = 1.0 + 0.1 * draw_value.unit(), o = draw_value(), y = draw_value(), M = draw_value();
      const double a = draw_value(), h = draw_value(), a1 = draw_value(), h1 = draw_value();
      const double b1 = draw_value(), b2 = draw_value();
      CohortCall c = plain_cohort({.N = 1, .T = 2, .L = 3});
      c["gross_return"] = {R};
      c["outlay"] = {o, o};
      c["tier1_asset_limit"] = {30.0, 30.0};
      c["tier2_asset_limit"] = {60.0};
      c["take_up_working_shock0"] = full_table(c.shape, 2, constant(k.take_up));
      AgentHarness harness(c);
      const AgentPeriod ap = harness.agent(0, 1);
      ap.now(Variable::assets) = a;
      ap.now(Variable::housing) = h;
      ap.next(Variable::assets) = a1;
      ap.next(Variable::housing) = h1;
      // At the grid nodes the take-up table reads back its value exactly.
      const FullState x{harness.in.log_earnings_grid[0], 0.0, 0.0, 0.0};
      const Budget budget{k.eligible, k.tested, k.second_tier, y, b1, b2, M};
      settle_budget(ap, budget, locate(harness.in, x), harness.in.take_up_working[0].block(0, 1));
      // The tier-1 formula leaves out the outlay o, while the other two subtract it. Income comes
      // first without a transfer, last in tier 1 and just before b2 in tier 2. C++ adds these
      // terms left to right and the comparison is exact, so rearranging one here or in the
      // procedure can change the last bits.
      const double consumption[] = {y + R * a - o - a1 - h1 + h - M, R * a - a1 - h1 + h - M + b1 + y,
                                    R * a - o - a1 - h1 + h - M + y + b2};
      const double paid[] = {0.0, b1, b2};
      EXPECT_EQ(ap.now(Variable::consumption), consumption[k.tier]) << k.what;
      EXPECT_EQ(ap.now(Variable::transfer), paid[k.tier]) << k.what;
      // The harness is built anew for each draw, so the sum holds the transfer of this one
      // settlement.
      EXPECT_EQ(harness.contribution(Sum::transfers), paid[k.tier]) << k.what;
    }
  }
}

TEST(TestedAssets, FlagsThePassedIncomeTestAndSnapsOnlyThen) {
  CohortCall c = plain_cohort({.N = 1, .T = 2});
  c["tier1_asset_limit"] = {30.0, 30.0};
  // A node value of 35 is below the limit plus 10, and 31 lies just above the limit of 30, so the
  // snap conditions hold in both calls. Only the income-test argument decides whether 31 is kept
  // or becomes 30.
  c["asset_policy_working_shock0"] = full_table(c.shape, 2, constant(35.0));
  AgentHarness h(c);
  const AgentPeriod ap = h.agent(0, 1);
  const FullState x{h.in.log_earnings_grid[0], 0.0, 0.0, 0.0};
  EXPECT_EQ(tested_assets(ap, false, 31.0, h.in.asset_policy_working[0], 1, 0, x), 31.0);
  EXPECT_EQ(ap.now(Variable::income_test), 0.0);
  EXPECT_EQ(tested_assets(ap, true, 31.0, h.in.asset_policy_working[0], 1, 0, x), 30.0);
  EXPECT_EQ(ap.now(Variable::income_test), 1.0);
}

TEST(SurvivalStep, ADrawEqualToTheProbabilitySurvivesALargerOneClearsTheNextRow) {
  CohortCall c = plain_cohort({.N = 2, .T = 2});
  c["survival_probability"] = {0.75, 0.75};
  // Agents vary fastest: the first two entries are the draws of agents 0 and 1 in the period
  // tested. Agent 0 draws exactly the probability, agent 1 slightly more.
  c["survival_draw"] = {0.75, 0.7500001, 0.0, 0.0};
  AgentHarness h(c);
  for (std::int64_t i = 0; i < 2; ++i) {
    const AgentPeriod ap = h.agent(i, 1);
    // The filler 7 shows what the step touches. For the survivor alive becomes 1 and status keeps
    // its 7; for the other agent every variable of the next row must be overwritten with 0.
    for (std::int64_t v = 0; v < n_variables; ++v) ap.next(static_cast<Variable>(v)) = 7.0;
    survival_step(ap);
  }
  EXPECT_EQ(h.agent(0, 1).next(Variable::alive), 1.0);
  EXPECT_EQ(h.agent(0, 1).next(Variable::status), 7.0);
  for (std::int64_t v = 0; v < n_variables; ++v) EXPECT_EQ(h.agent(1, 1).next(static_cast<Variable>(v)), 0.0);
}

}  // namespace
}  // namespace lifecycle::test_support
