// Initialisation, the income-state update and the stage blocks of cohort_run without the window,
// each rule on a small cohort built from the plain fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "simulator/blocks.hpp"
#include "simulator/income_state.hpp"
#include "tests/support/simulator_fixture.hpp"

namespace lifecycle::test_support {
namespace {

using namespace cohort;

const double nan = std::numeric_limits<double>::quiet_NaN();

CohortResult run_with(const CohortShape& shape, const std::function<void(CohortCall&)>& change) {
  CohortCall c = plain_cohort(shape);
  change(c);
  return run(c);
}

TEST(Initialisation, DrawsStatusAssetsHousingAndShockStateFromTheCumulativeWeights) {
  CohortCall c = plain_cohort({.N = 5, .T = 2, .nA = 3, .nH = 2});
  c["start_non_working_share"] = {0.3};
  c["start_shock_probability"] = {0.25};
  c["shock_shift"] = {0.3};
  c["start_asset_weights_working"] = {0.5, 0.5, 0.0};  // status 1: cumulative (0.5, 1, 1)
  c["start_asset_weights_other"] = {0.2, 0.2, 0.2};  // others: cumulative (0.2, 0.4, 0.6), short of 1
  c["start_housing_weights_working"] = {1.0, 0.0};
  c["start_housing_weights_other"] = {0.0, 1.0};
  c["start_status_draw"] = {0.3, 0.30001, nan, 0.9, 0.0};   // status: 3 when the share reaches the draw
  c["start_asset_draw"] = {0.9, 0.4999, 0.5, 1.0, 0.1};    // assets
  c["start_shock_draw"] = {0.25, 0.26, nan, 0.0, 0.9};    // shock state 1 when the probability reaches the draw
  c["start_log_earnings"] = {2.0, 2.1, 2.2, 2.3, 2.4};
  AgentHarness h(c);
  h.summary = {1, 2, 3, 4, 5};
  initialise_panel(h.in, PanelView(h.panel, 5), h.summary);
  const struct {
    double status, assets, housing, shock, log_earnings;
  } expected[] = {
      {3.0, 200.0, 21.0, 1.0, 2.0 - 0.3},  // beyond the others' total weight: the last category
      {1.0, 0.0, 1.0, 0.0, 2.1},           // below the first cumulative weight
      {1.0, 100.0, 1.0, 0.0, 2.2},         // a draw equal to a cumulative weight reaches it
      {1.0, 200.0, 1.0, 1.0, 2.3 - 0.3},
      {3.0, 0.0, 21.0, 0.0, 2.4},
  };
  for (std::int64_t i = 0; i < 5; ++i) {
    const AgentPeriod ap = h.agent(i, 1);
    EXPECT_EQ(ap.now(Variable::agent_number), i + 1.0);
    EXPECT_EQ(ap.now(Variable::status), expected[i].status) << i;
    EXPECT_EQ(ap.now(Variable::assets), expected[i].assets) << i;
    EXPECT_EQ(ap.now(Variable::housing), expected[i].housing) << i;
    EXPECT_EQ(ap.now(Variable::shock_state), expected[i].shock) << i;
    EXPECT_EQ(ap.now(Variable::log_earnings), expected[i].log_earnings) << i;
    EXPECT_EQ(ap.now(Variable::average_earnings), 100.0);
    EXPECT_EQ(ap.now(Variable::alive), 1.0);
    for (Variable v : {Variable::income, Variable::consumption, Variable::period, Variable::transfer})
      EXPECT_EQ(ap.now(v), 0.0);
  }
  EXPECT_EQ(h.summary, (std::array<double, 5>{}));
}

TEST(Initialisation, WeightsOfEitherSignSelectTheFirstCategoryWhoseSumExceedsTheDraw) {
  // Cumulative asset weights (0.5, 0.2, 0.8) fall and rise again: the draw is compared from the
  // first category on, never by a search that assumes ascending sums. The binder refuses a
  // negative weight (badValue), so the weights are handed to the routine after binding.
  CohortCall c = plain_cohort({.N = 4, .T = 2, .nA = 3});
  c["start_asset_draw"] = {0.1, 0.3, 0.6, 0.9};
  AgentHarness h(c);
  const std::vector<double> weights{0.5, -0.3, 0.6};
  h.in.start_asset_weights_working = weights;
  initialise_panel(h.in, PanelView(h.panel, 4), h.summary);
  const double expected[] = {0.0, 0.0, 200.0, 200.0};  // categories 1, 1, 3 and the last
  for (std::int64_t i = 0; i < 4; ++i) EXPECT_EQ(h.agent(i, 1).now(Variable::assets), expected[i]) << i;
}

TEST(Initialisation, WithoutAgentsLeavesThePanelAloneAndZeroesTheSums) {
  CohortCall c = plain_cohort({.N = 0, .T = 3});
  const CohortInputs in = c.inputs();
  std::vector<double> panel(10, 9.0);
  std::array<double, 5> summary{1, 2, 3, 4, 5};
  run_cohort(in, panel, summary);
  EXPECT_EQ(panel, std::vector<double>(10, 9.0));
  EXPECT_EQ(summary, (std::array<double, 5>{}));
}

TEST(IncomeStateUpdate, DriftsByStatusAndPhaseBoundsAndMovesTheShockState) {
  // L = 3 and S = 1: period 1 and 2 use the early drift, period 3 the late one. Drifts 0.1 / 0.2
  // (working) and -0.1 / -0.2 (other statuses); shift 0.5; bounds -1 and 3; shock-state exit 0.4,
  // entry 0.3.
  struct Case {
    const char* what;
    std::int64_t t;
    double status, shock, x, innovation, draw;
    double log_earnings, shock_next;  // 77 where nothing is written
  };
  const double lo = -1.0, hi = 3.0;
  const auto bound = [&](double v) { return std::min(hi, std::max(lo, v)); };
  const std::vector<Case> cases = {
      {"working, early, stays out of state 1", 1, 1.0, 0.0, 1.0, 0.05, 0.9, bound((1.0 + 0.1) + 0.05), 0.0},
      {"working, late", 3, 1.0, 0.0, 1.0, 0.05, 0.9, bound((1.0 + 0.2) + 0.05), 0.0},
      {"non-working, early", 2, 3.0, 0.0, 1.0, 0.05, 0.9, bound((1.0 - 0.1) + 0.05), 0.0},
      {"newly non-working, late", 3, 2.0, 0.0, 1.0, 0.05, 0.9, bound((1.0 - 0.2) + 0.05), 0.0},
      {"status 0: nothing written", 1, 0.0, 0.0, 1.0, 0.05, 0.9, 77.0, 77.0},
      {"NaN status: nothing written", 1, nan, 0.0, 1.0, 0.05, 0.9, 77.0, 77.0},
      {"above the upper bound", 1, 1.0, 0.0, 2.95, 0.2, 0.9, 3.0, 0.0},
      {"below the lower bound", 1, 3.0, 0.0, -0.95, -0.5, 0.9, -1.0, 0.0},
      {"entering state 1 at a draw equal to the probability", 1, 1.0, 0.0, 1.0, 0.05, 0.3,
       std::max(lo, bound((1.0 + 0.1) + 0.05) - 0.5), 1.0},
      {"entering state 1 near the lower bound", 1, 3.0, 0.0, -0.6, 0.0, 0.1, -1.0, 1.0},
      {"staying in state 1", 1, 1.0, 1.0, 1.0, 0.05, 0.41, bound((1.0 + 0.1) + 0.05), 1.0},
      {"leaving state 1 near the upper bound", 1, 1.0, 1.0, 2.8, 0.0, 0.4, 3.0, 0.0},
      {"an unknown shock state keeps its next value", 1, 1.0, 0.5, 1.0, 0.05, 0.0, bound((1.0 + 0.1) + 0.05), 77.0},
  };
  CohortCall c = plain_cohort({.N = static_cast<std::int32_t>(cases.size()), .T = 4, .L = 3, .W = 1, .S = 1});
  c["early_drift_working"] = {0.1};
  c["late_drift_working"] = {0.2};
  c["early_drift_other"] = {-0.1};
  c["late_drift_other"] = {-0.2};
  c["shock_shift"] = {0.5};
  c["log_earnings_lower_bound"] = {lo};
  c["log_earnings_upper_bound"] = {hi};
  c["shock_exit_probability"] = std::vector<double>(4, 0.4);
  c["shock_entry_probability"] = std::vector<double>(4, 0.3);
  const std::int64_t N = static_cast<std::int64_t>(cases.size());
  for (std::int64_t i = 0; i < N; ++i) {
    c["log_earnings_innovation"][(cases[i].t - 1) * N + i] = cases[i].innovation;
    c["shock_draw"][(cases[i].t - 1) * N + i] = cases[i].draw;
  }
  AgentHarness h(c);
  for (std::int64_t i = 0; i < N; ++i) {
    const Case& k = cases[i];
    const AgentPeriod ap = h.agent(i, k.t);
    ap.now(Variable::status) = k.status;
    ap.now(Variable::shock_state) = k.shock;
    ap.now(Variable::log_earnings) = k.x;
    ap.next(Variable::log_earnings) = ap.next(Variable::shock_state) = 77.0;
    update_income_state(ap);
    EXPECT_EQ(ap.next(Variable::log_earnings), k.log_earnings) << k.what;
    EXPECT_EQ(ap.next(Variable::shock_state), k.shock_next) << k.what;
  }
}

TEST(IncomeStateUpdate, AfterTheRetirementPeriodCarriesBothOverWhateverTheStatus) {
  AgentHarness h(plain_cohort({.N = 1, .T = 3, .L = 1}));
  const AgentPeriod ap = h.agent(0, 2);
  ap.now(Variable::status) = 0.0;
  ap.now(Variable::shock_state) = 0.5;
  ap.now(Variable::log_earnings) = 99.0;  // outside the bounds
  update_income_state(ap);
  EXPECT_EQ(ap.next(Variable::log_earnings), 99.0);
  EXPECT_EQ(ap.next(Variable::shock_state), 0.5);
}

// Working-life cohort: periods 1 and 2 are working life (L = 3, T = 3), one agent.
constexpr CohortShape working_life{.N = 1, .T = 3, .L = 3, .q = 1, .W = 1};

TEST(WorkingLife, StatusTransitions) {
  const TableValue by_housing = [](auto, auto, auto, auto j, auto) { return j == 1 ? 1.0 : 0.0; };
  const struct {
    const char* what;
    std::function<void(CohortCall&)> change;
    double next_status, stays_out;
  } cases[] = {
      {"forced exit at a draw equal to the probability, no table consulted",
       [](CohortCall& c) { c["forced_exit_probability_shock0"][0] = 0.25; c["forced_exit_draw"][0] = 0.25; }, 2.0, 0.0},
      {"a continuation value of exactly 0.5 keeps working",
       [](CohortCall& c) { c["forced_exit_probability_shock0"][0] = 0.25; c["forced_exit_draw"][0] = 0.2500001; c["continuation_choice_shock0"] = full_table(working_life, 3, constant(0.5)); },
       1.0, 0.0},
      {"a continuation value below 0.5 leaves work",
       [](CohortCall& c) { c["continuation_choice_shock0"] = full_table(working_life, 3, constant(0.4999)); }, 2.0, 0.0},
      {"the shock-state-1 exit probability and table in state 1",
       [](CohortCall& c) {
         c["start_shock_probability"] = {1.0};
         c["forced_exit_probability_shock0"][0] = 1.0;
         c["continuation_choice_shock0"] = full_table(working_life, 3, constant(0.0));
       },
       1.0, 0.0},
      {"the continuation table at the next housing index",
       [&](CohortCall& c) {
         c["housing_policy_working_shock0"] = full_table(working_life, 3, constant(21.0));
         c["continuation_choice_shock0"] = full_table(working_life, 3, by_housing);
       },
       1.0, 0.0},
      {"the continuation table of the current shock state after entering state 1",
       [](CohortCall& c) {
         c["shock_entry_probability"][0] = 1.0;
         c["continuation_choice_shock1"] = full_table(working_life, 3, constant(0.0));
       },
       1.0, 0.0},
      {"staying out by choice", [](CohortCall& c) {
         c["start_non_working_share"] = {1.0};
         c["stay_out_choice_shock0"] = full_table(working_life, 3, constant(0.4999));
       },
       3.0, 1.0},
      {"a stay-out value of 0.5 wants to return; a return draw equal to the probability returns",
       [](CohortCall& c) {
         c["start_non_working_share"] = {1.0};
         c["stay_out_choice_shock0"] = full_table(working_life, 3, constant(0.5));
         c["return_probability_shock0"][0] = 0.6;
         c["return_draw"][0] = 0.6;
       },
       1.0, 0.0},
      {"a failed return draw stays out without the flag",
       [](CohortCall& c) {
         c["start_non_working_share"] = {1.0};
         c["return_probability_shock0"][0] = 0.6;
         c["return_draw"][0] = 0.61;
       },
       3.0, 0.0},
      {"the stay-out table at the next housing index",
       [&](CohortCall& c) {
         c["start_non_working_share"] = {1.0};
         c["housing_policy_non_working_shock0"] = full_table(working_life, 3, constant(21.0));
         c["stay_out_choice_shock0"] = full_table(working_life, 3, by_housing);
       },
       1.0, 0.0},
  };
  for (const auto& k : cases) {
    const CohortResult r = run_with(working_life, k.change);
    EXPECT_EQ(r.at(Variable::status, 0, 2), k.next_status) << k.what;
    EXPECT_EQ(r.at(Variable::stays_out, 0, 1), k.stays_out) << k.what;
  }
}

TEST(WorkingLife, AWorkingPeriodsAccounts) {
  // Net earnings 10 + 10 y on the log-earnings grid (0, 5); log earnings 1.3 rising by 0.1.
  CohortCall c = plain_cohort(working_life);
  c["start_log_earnings"] = {1.3};
  c["early_drift_working"] = {0.1};
  c["net_earnings_shock0"] = {10.0, 60.0, 12.0, 62.0, 0.0, 0.0};
  c["gross_return"] = {1.05};
  c["outlay"] = {0.3, 0.4, 0.5};
  c["asset_policy_working_shock0"] = full_table(working_life, 3, constant(47.5));
  c["housing_policy_working_shock0"] = full_table(working_life, 3, constant(21.0));
  c["moving_cost"] = {2.5};
  const CohortResult r = run(c);
  const double y1 = 1.3, y2 = (1.3 + 0.1) + 0.0;
  const double Y1 = std::exp(y1), Y2 = std::exp(y2);
  const double E1 = 10.0 + ((60.0 - 10.0) * (y1 - 0.0)) / 5.0, E2 = 12.0 + ((62.0 - 12.0) * (y2 - 0.0)) / 5.0;
  EXPECT_EQ(r.at(Variable::income, 0, 1), E1);
  EXPECT_EQ(r.at(Variable::income, 0, 2), E2);
  // The starting value counts as one period of the running mean.
  const double e2 = (100.0 * 1.0 + Y1) / 2.0;
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 2), e2);
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 3), (e2 * 2.0 + Y2) / 3.0);
  // The final pass adds the pensioner's gross minus net pension of period 3.
  EXPECT_EQ(r.sum(Sum::gross_minus_net), ((Y1 - E1) + (Y2 - E2)) + (25.0 - 20.0));
  EXPECT_EQ(r.at(Variable::assets_to_earnings, 0, 1), 0.0 / Y1);
  const double a2 = r.at(Variable::assets, 0, 2), a3 = r.at(Variable::assets, 0, 3);
  EXPECT_DOUBLE_EQ(a2, 47.5);
  EXPECT_EQ(r.at(Variable::assets_to_earnings, 0, 2), a2 / Y2);
  // No transfer: y + R a - o - a' - h' + h - M, moving from housing 1 to 21 in period 1.
  EXPECT_EQ(r.at(Variable::consumption, 0, 1), E1 + 1.05 * 0.0 - 0.3 - a2 - 21.0 + 1.0 - 2.5);
  EXPECT_EQ(r.at(Variable::consumption, 0, 2), E2 + 1.05 * a2 - 0.4 - a3 - 21.0 + 21.0 - 0.0);
  EXPECT_EQ(r.at(Variable::status, 0, 3), 1.0);
}

TEST(WorkingLife, ANonWorkingPeriodsAccounts) {
  CohortCall c = plain_cohort(working_life);
  c["start_non_working_share"] = {1.0};
  c["stay_out_choice_shock0"] = full_table(working_life, 3, constant(0.0));  // stays out
  c["non_labour_income"] = {2.25, 3.5, 4.0, 0.75, 1.25, 0.5};          // L x 2
  c["asset_policy_non_working_shock0"] = full_table(working_life, 3, constant(47.5));
  const CohortResult r = run(c);
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 2), 100.0 * 1.0 / 2.0);
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 3), 50.0 * 2.0 / 3.0);
  EXPECT_EQ(r.at(Variable::income, 0, 1), 2.25 + 0.75);
  EXPECT_EQ(r.at(Variable::income, 0, 2), 3.5 + 1.25);
  EXPECT_EQ(r.sum(Sum::non_labour_income), 2.25 + 3.5);
  const double a2 = r.at(Variable::assets, 0, 2), a3 = r.at(Variable::assets, 0, 3);
  EXPECT_EQ(r.at(Variable::consumption, 0, 2), (3.5 + 1.25) + 1.0 * a2 - 1.0 - a3 - 1.0 + 1.0 - 0.0);
  EXPECT_EQ(r.at(Variable::assets_to_earnings, 0, 1), 0.0);
  EXPECT_EQ(r.sum(Sum::gross_minus_net), 25.0 - 20.0) << "only the final pass";
}

TEST(WorkingLife, EligibilityOfNonWorkingAgentsByTheFlagsFloor) {
  const struct {
    double flag, passed;
  } cases[] = {{1.0, 1.0}, {1.7, 1.0}, {1.99, 1.0}, {0.99, 0.0}, {2.0, 0.0}, {nan, 0.0}, {1e300, 0.0}, {-1.5, 0.0}};
  for (const auto& k : cases) {
    const CohortResult r = run_with(working_life, [&](CohortCall& c) {
      c["start_non_working_share"] = {1.0};
      c["transfer_eligibility"][0] = k.flag;
    });
    EXPECT_EQ(r.at(Variable::income_test, 0, 1), k.passed) << k.flag;
  }
}

TEST(WorkingLife, GrossEarningsEqualToTheIncomeLimitPassTheTest) {
  for (const double step : {0.0, -1.0}) {
    const CohortResult r = run_with(working_life, [&](CohortCall& c) {
      c["working_income_limit"][0] = std::nextafter(std::exp(1.0), step == 0.0 ? INFINITY : 0.0);
      if (step == 0.0) c["working_income_limit"][0] = std::exp(1.0);
    });
    EXPECT_EQ(r.at(Variable::income_test, 0, 1), step == 0.0 ? 1.0 : 0.0);
  }
}

// An eligible agent whose choice 30.5 lies just above the tier-1 limit 30 with node values below
// 40 is tested at 30 and claims tier 1 (take-up 0). Working life: agent 1 works, agent 2 does not;
// period 2 is the retirement period (L = 2, W = 1).
TEST(SnappedAssets, OnlyTheWorkingLifeCarriesTheSnappedChoiceIntoTheNextPeriod) {
  const CohortShape shape{.N = 2, .T = 3, .L = 2, .q = 1, .W = 1};
  CohortCall c = plain_cohort(shape);
  c["start_status_draw"] = {0.5, 0.0};
  c["start_non_working_share"] = {0.0};
  c["asset_policy_working_shock0"] = c["asset_policy_non_working_shock0"] = full_table(shape, 3, constant(30.5));
  c["asset_policy_window_shock0"] = full_table(shape, 1, constant(30.5));
  c["take_up_working_shock0"] = c["take_up_non_working_shock0"] = full_table(shape, 3, constant(0.0));
  c["take_up_window_shock0"] = full_table(shape, 1, constant(0.0));
  c["tier1_asset_limit"] = {30.0, 30.0, 30.0};
  c["working_income_limit"] = {1e9, 1e9, 1e9};
  c["transfer_eligibility"] = {1.5, 1.5, 1.5};
  c["stay_out_choice_shock0"] = full_table(shape, 3, constant(0.0));  // the non-working agent stays out
  const CohortResult r = run(c);
  EXPECT_EQ(r.at(Variable::assets, 0, 2), 30.0) << "working life, working";
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 1, 2), 30.5) << "working life, not working";
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 0, 3), 30.5) << "retirement period, working";
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 1, 3), 30.5) << "retirement period, not working";
  for (std::int64_t i = 0; i < 2; ++i)
    for (std::int64_t t = 1; t <= 2; ++t) {
      EXPECT_EQ(r.at(Variable::transfer, i, t), i == 0 ? 5.0 : 6.0) << i << ", " << t;  // tier-1 amounts
      EXPECT_EQ(r.at(Variable::income_test, i, t), 1.0);
    }
}

// Retirement at L = 1, retired periods 2 and 3, final pass in period 4. Retired schedules by
// column r: net 20 + r, gross 25 + r; the gross pension of column 1 equals the income limit of
// period 2. Retired choices 95 stay above the tier-1 range (limit 30) but within the tier-2 range
// (limit 60), where a pensioner gets nothing.
TEST(Retired, PensionStepFromTheRetiredColumnsWithFrozenAverageEarnings) {
  const CohortShape shape{.N = 1, .T = 4, .L = 1, .q = 2, .W = 1};
  CohortCall c = plain_cohort(shape);
  c["net_pension_retired"] = c["gross_pension_retired"] = std::vector<double>(2 * 4);
  for (std::int64_t r = 1; r <= 4; ++r)
    for (std::int64_t i = 0; i < 2; ++i) {
      c["net_pension_retired"][(r - 1) * 2 + i] = 20.0 + r;
      c["gross_pension_retired"][(r - 1) * 2 + i] = 25.0 + r;
    }
  c["pension_income_limit"] = {0.0, 26.0, 26.0, 0.0};
  c["tier1_asset_limit"] = {30.0, 30.0, 30.0, 30.0};
  c["tier2_asset_limit"] = {60.0};
  c["asset_policy_retired"] = reduced_table(shape, 4, constant(65.0));
  c["take_up_retired"] = reduced_table(shape, 4, constant(0.0));
  c["gross_return"] = {1.25};
  const CohortResult r = run(c);
  const double e = r.at(Variable::average_earnings, 0, 2);
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 3), e);
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 4), e);
  EXPECT_EQ(r.at(Variable::income, 0, 2), 21.0) << "column r = 1 in the first retired period";
  EXPECT_EQ(r.at(Variable::income, 0, 3), 22.0);
  EXPECT_EQ(r.at(Variable::income_test, 0, 2), 1.0) << "a gross pension equal to the limit passes";
  EXPECT_EQ(r.at(Variable::income_test, 0, 3), 0.0);
  EXPECT_EQ(r.at(Variable::transfer, 0, 2), 0.0) << "no second tier for pensioners";
  EXPECT_EQ(r.at(Variable::consumption, 0, 3), 22.0 + 1.25 * 65.0 - 1.0 - 65.0 - 1.0 + 1.0 - 0.0);
  EXPECT_EQ(r.at(Variable::status, 0, 3), 5.0);
  EXPECT_EQ(r.sum(Sum::retired_pensions), 26.0 + 27.0) << "periods 2 and 3, not period T";
  EXPECT_EQ(r.at(Variable::income, 0, 4), 22.0) << "column q in period T";
}

TEST(Retired, WithoutARetirementPeriodEveryoneIsAPensionerFromPeriodOne) {
  const CohortShape shape{.N = 2, .T = 3, .L = 0, .q = 1, .W = 1};
  CohortCall c = plain_cohort(shape);
  c["start_status_draw"] = {0.5, 0.0};
  c["start_non_working_share"] = {0.0};
  const CohortResult r = run(c);
  EXPECT_EQ(r.at(Variable::status, 0, 1), 1.0);
  EXPECT_EQ(r.at(Variable::status, 1, 1), 3.0);
  for (std::int64_t i = 0; i < 2; ++i) {
    EXPECT_EQ(r.at(Variable::status, i, 2), 5.0);
    EXPECT_EQ(r.at(Variable::income, i, 1), 20.0);
  }
}

TEST(RetirementPeriod, EveryStatusLivesPeriodLByItsRulesAndRetires) {
  // L = 2 after one working-life period; agent 1 works, agent 2 does not and is in shock state 1
  // (its tables of state 1 and grid 25 hold NaN), agent 3 dies at the end of period L.
  const CohortShape shape{.N = 3, .T = 4, .L = 2, .q = 1, .W = 1};
  CohortCall c = plain_cohort(shape);
  c["start_status_draw"] = {0.5, 0.0, 0.5};
  c["start_non_working_share"] = {0.0};
  c["start_shock_draw"] = {0.5, 0.0, 0.5};
  c["start_shock_probability"] = {0.0};
  c["stay_out_choice_shock0"] = c["stay_out_choice_shock1"] = full_table(shape, 4, constant(0.0));  // stay out in period 1
  c["log_earnings_grid_shock1"] = {0.0, 6.0};
  c["asset_policy_window_shock0"] = full_table(shape, 1, [](auto, auto, auto i3, auto, auto) { return 40.0 + 10.0 * i3; });
  c["asset_policy_window_shock1"] = c["housing_policy_window_shock1"] = c["take_up_window_shock1"] = full_table(shape, 1, constant(nan));
  c["survival_draw"] = {0.5, 0.5, 0.5, 0.5, 0.5, 1.5, 0.5, 0.5, 0.5};
  const CohortResult r = run(c);
  for (std::int64_t i = 0; i < 2; ++i) EXPECT_EQ(r.at(Variable::status, i, 3), 5.0);
  EXPECT_EQ(r.at(Variable::stays_out, 0, 2), 0.0);
  EXPECT_EQ(r.at(Variable::stays_out, 1, 2), 1.0);
  EXPECT_NE(r.at(Variable::assets_to_earnings, 0, 2), 0.0);
  EXPECT_EQ(r.at(Variable::assets_to_earnings, 1, 2), 0.0);
  // The non-working agent's choice comes from the shock-state-0 window table on grid 24 (0, 5).
  const double y = r.at(Variable::log_earnings, 1, 2);
  EXPECT_EQ(r.at(Variable::assets, 1, 3), interp_linear(std::vector<double>{0.0, 5.0}, std::vector<double>{40.0, 50.0}, y));
  EXPECT_EQ(r.at(Variable::average_earnings, 1, 3), r.at(Variable::average_earnings, 1, 2) * 2.0 / 3.0);
  // Dead after L: period 3 keeps only the header, period 4 only agent number and period.
  for (std::int64_t v = 0; v < n_variables; ++v) {
    const auto var = static_cast<Variable>(v);
    const double header3 = var == Variable::agent_number ? 3.0 : var == Variable::period ? 3.0 : 0.0;
    const double header4 = var == Variable::agent_number ? 3.0 : var == Variable::period ? 4.0 : 0.0;
    EXPECT_EQ(r.at(var, 2, 3), header3) << v;
    EXPECT_EQ(r.at(var, 2, 4), header4) << v;
  }
}

// Period T = 1 of a working agent, a pensioner here. Retired column q = 2 with transfer amount b,
// tier-1 limit 30; gross return, outlay, net pension, transfer amount, moving cost, starting
// assets and housing values drawn over mixed magnitudes, so that every order of the sums gives
// its own bits for some draws.
struct FinalCase {
  const char* what;
  double choice;       // retired asset choice
  double node_choice;  // its value at the asset and average-earnings nodes
  double take_up;
  double limit;        // pension income limit; the gross pension is 25
  int housing;         // chosen housing index; the agent holds index 0
  double tested;       // expected tested value A'
  int formula;         // 0: paid, 1: within the limit but not claimed, 2: otherwise
};

TEST(FinalPass, ConsumptionFromTheTestedValueInEachCasesOrder) {
  const std::vector<FinalCase> cases = {
      {"just above the limit, node value L1 + 3: tested at L1", 35.0, 33.0, 0.0, 25.0, 0, 30.0, 0},
      {"node value L1 + 10: stays L1 + 5, still tested", 35.0, 40.0, 0.0, 25.0, 0, 35.0, 0},
      {"a take-up value of 0.5 claims", 20.0, 20.0, 0.5, 25.0, 1, 20.0, 0},
      {"not claimed within the limit", 20.0, 20.0, 0.75, 25.0, 0, 20.0, 1},
      {"beyond the limit", 45.0, 45.0, 0.0, 25.0, 1, 45.0, 2},
      {"gross pension above the limit: no test, no transfer", 20.0, 20.0, 0.0, 24.99, 0, 20.0, 2},
      {"a choice above the upper asset bound enters unbounded", 5e6, 5e6, 0.0, 25.0, 1, 5e6, 2},
  };
  const CohortShape shape{.N = 1, .T = 1, .L = 3, .q = 2, .W = 1, .nA = 3};
  MixedMagnitudes draw(9);
  for (const FinalCase& k : cases) {
    for (int n = 0; n < 40; ++n) {
      const double R = 1.0 + 0.1 * draw.unit(), o = draw(), Pn = draw(), b = draw(), M = draw(), a = draw();
      const double h = draw(), other_housing = h + 2.0 + draw();
      CohortCall c = plain_cohort(shape);
      // Average earnings 100 lie halfway between the nodes 0 and 200: the choice interpolates to
      // k.choice while the snap reads the node below, node_choice.
      c["asset_policy_retired"] = reduced_table(shape, 2, [&](auto, auto i2, auto, auto, auto) {
        return i2 == 0 ? k.node_choice : 2.0 * k.choice - k.node_choice;
      });
      c["housing_grid"] = {h, other_housing};
      c["housing_policy_retired"] = reduced_table(shape, 2, constant(c["housing_grid"][k.housing]));
      c["take_up_retired"] = reduced_table(shape, 2, constant(k.take_up));
      c["transfer_amount_retired"] = std::vector<double>(2 * 2, b);
      c["net_pension_retired"] = std::vector<double>(2 * 2, Pn);
      c["gross_pension_retired"] = std::vector<double>(2 * 2, 25.0);
      c["pension_income_limit"] = {k.limit};
      c["tier1_asset_limit"] = {30.0};
      c["outlay"] = {o};
      c["gross_return"] = {R};
      c["moving_cost"] = {M};
      c["asset_upper_bound"] = {1e6};
      c["asset_grid"] = {0.0, a, a + 100.0};
      c["start_asset_weights_working"] = c["start_asset_weights_other"] = {0.0, 1.0, 0.0};
      const CohortResult r = run(c);
      ASSERT_EQ(r.at(Variable::assets, 0, 1), a);
      const double hn = c["housing_grid"][k.housing], moving = k.housing == 0 ? 0.0 : M, an = k.tested;
      const double expected[] = {R * a - an - hn + h - moving + Pn + b, R * a - an - hn - o + h - moving + Pn,
                                 R * a - hn - o + h - moving + Pn - an};
      EXPECT_EQ(r.at(Variable::consumption, 0, 1), expected[k.formula]) << k.what;
      EXPECT_EQ(r.at(Variable::transfer, 0, 1), k.formula == 0 ? b : 0.0) << k.what;
      EXPECT_EQ(r.sum(Sum::transfers), k.formula == 0 ? b : 0.0) << k.what;
      EXPECT_EQ(r.at(Variable::income_test, 0, 1), k.limit >= 25.0 ? 1.0 : 0.0) << k.what;
      EXPECT_EQ(r.at(Variable::income, 0, 1), Pn);
      EXPECT_EQ(r.sum(Sum::gross_minus_net), 25.0 - Pn);
      EXPECT_EQ(r.sum(Sum::retired_pensions), 0.0);
    }
  }
}

TEST(FinalPass, SkipsAgentsDeadInPeriodT) {
  const CohortShape shape{.N = 2, .T = 2, .L = 3, .q = 1, .W = 1};
  CohortCall c = plain_cohort(shape);
  c["survival_draw"] = {0.5, 2.0, 0.5, 0.5};  // agent 2 dies after period 1
  const CohortResult r = run(c);
  EXPECT_EQ(r.at(Variable::income, 1, 2), 0.0);
  EXPECT_EQ(r.at(Variable::consumption, 1, 2), 0.0);
  EXPECT_EQ(r.at(Variable::agent_number, 1, 2), 2.0);
  EXPECT_EQ(r.at(Variable::period, 1, 2), 2.0);
  EXPECT_EQ(r.at(Variable::income, 0, 2), 20.0);
  // Period 1: two working agents; period 2: the survivor's pension only.
  const double Y = std::exp(1.0);
  EXPECT_EQ(r.sum(Sum::gross_minus_net), ((Y - 30.0) + (Y - 30.0)) + (25.0 - 20.0));
}

}  // namespace
}  // namespace lifecycle::test_support
