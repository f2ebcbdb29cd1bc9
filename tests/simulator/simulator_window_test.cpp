// The pre-retirement window, each rule on a small cohort built from the plain fixture.
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/window.hpp"
#include "tests/support/simulator_fixture.hpp"

namespace lifecycle::test_support {
namespace {

using cohort::Sum;

CohortResult run_with(const CohortShape& shape, const std::function<void(CohortCall&)>& change) {
  CohortCall c = plain_cohort(shape);
  change(c);
  return run(c);
}

// A schedule or table whose column p holds f(p) everywhere.
std::vector<double> by_column(std::int64_t rows, std::int64_t columns, const std::function<double(std::int64_t)>& f) {
  std::vector<double> v;
  for (std::int64_t p = 1; p <= columns; ++p) v.insert(v.end(), static_cast<std::size_t>(rows), f(p));
  return v;
}

// Working life in periods 1 and 2, the window in periods 3 to 5 (columns 1 to 3), L = 6 (column
// W = 4), retired in period 7, final pass in period 8. The agent is forced out of work at the end
// of period 2, applies in period 3 (application table 1 in column 1 only) and is awarded.
TEST(Window, AnEarlyRetireeFromTheFirstWindowColumnToTheLast) {
  const CohortShape shape{.N = 1, .T = 8, .L = 6, .q = 1, .W = 4};
  const std::int64_t cells = 3 * 2 * 2 * 2;
  const CohortResult r = run_with(shape, [&](CohortCall& c) {
    c["forced_exit_probability_shock0"][1] = 1.0;
    c["earnings_change_threshold"] = {0.1};  // no change of log earnings counts as a fall
    c["application_choice_shock0"] = by_column(cells, 4, [](std::int64_t p) { return p == 1 ? 1.0 : 0.0; });
    c["award_probability_shock0"] = {1.0};
    c["asset_policy_window_shock0"] = by_column(cells, 4, [](std::int64_t p) { return 100.0 + p; });
    c["net_pension_early_retired"] = by_column(2, 4, [](std::int64_t p) { return 10.0 * p; });
    c["gross_pension_early_retired"] = by_column(2, 4, [](std::int64_t p) { return 12.0 * p + 1.0; });
  });
  const double statuses[] = {1, 1, 2, 4, 4, 4, 5, 5};
  for (std::int64_t t = 1; t <= 8; ++t) EXPECT_EQ(r.at(Variable::status, 0, t), statuses[t - 1]) << t;
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 0, 4), 101.0) << "window column 1 in the first window period";
  EXPECT_EQ(r.at(Variable::income, 0, 4), 20.0);
  EXPECT_EQ(r.at(Variable::income, 0, 5), 30.0) << "window column W - 1 in the last window period";
  EXPECT_EQ(r.at(Variable::income, 0, 6), 40.0) << "window column W at L";
  for (std::int64_t t = 3; t <= 6; ++t) EXPECT_EQ(r.at(Variable::stays_out, 0, t), 1.0) << t;
  const double e4 = r.at(Variable::average_earnings, 0, 4);
  EXPECT_EQ(e4, r.at(Variable::average_earnings, 0, 3) * 3.0 / 4.0);
  for (std::int64_t t = 5; t <= 8; ++t) EXPECT_EQ(r.at(Variable::average_earnings, 0, t), e4) << t;
  EXPECT_EQ(r.sum(Sum::early_retiree_pensions), (25.0 + 37.0) + 49.0);
}

// Working life in period 1, the window in periods 2 and 3 (columns 1 and 2), L = 4; a working
// agent with log earnings 1, no drift, an innovation into period 3 and a threshold on the change.
TEST(Window, WorkingAgentsLeaveByTheChangeOfLogEarnings) {
  const CohortShape shape{.N = 1, .T = 5, .L = 4, .q = 1, .W = 3};
  const auto setup = [](double innovation, double threshold, bool forced) {
    return [=](CohortCall& c) {
      c["log_earnings_innovation"][1] = innovation;
      c["earnings_change_threshold"] = {threshold};
      if (forced) c["forced_exit_probability_shock0"][1] = 0.5;  // equal to the draw
    };
  };
  // A yes/no table with `value` in the column period 2 reads (1.0, keep working, elsewhere).
  const auto with_table = [&](InputName input, std::int64_t columns, std::int64_t column_read, double value, auto base) {
    return [=](CohortCall& c) {
      base(c);
      c[input] = full_table(shape, columns, [=](auto, auto, auto, auto, auto p) { return p == column_read ? value : 1.0; });
    };
  };
  const struct {
    const char* what;
    std::function<void(CohortCall&)> change;
    double next_status;
  } cases[] = {
      {"forced, the change below the threshold", setup(-0.25, -0.2, true), 2.0},
      {"forced, a change equal to the threshold is no fall", setup(-0.25, -0.25, true), 3.0},
      {"forced, no fall", setup(0.0, -0.25, true), 3.0},
      {"exit table below 0.5 after a fall", with_table("exit_choice_shock0", 3, 1, 0.4999, setup(-0.25, -0.2, false)), 2.0},
      {"exit table of exactly 0.5 keeps working", with_table("exit_choice_shock0", 3, 1, 0.5, setup(-0.25, -0.2, false)), 1.0},
      {"continuation below 0.5 without a fall", with_table("continuation_choice_shock0", 5, 2, 0.4999, setup(-0.25, -0.25, false)), 3.0},
      {"continuation of exactly 0.5 keeps working", with_table("continuation_choice_shock0", 5, 2, 0.5, setup(-0.25, -0.25, false)), 1.0},
      {"the exit table at the next housing index and window column",
       [&](CohortCall& c) {
         setup(-0.25, -0.2, false)(c);
         c["housing_policy_working_shock0"] = full_table(shape, 5, constant(21.0));
         c["exit_choice_shock0"] = full_table(shape, 3, [](auto, auto, auto, auto j, auto p) { return j == 1 && p == 1 ? 0.0 : 1.0; });
       },
       2.0},
  };
  for (const auto& k : cases) {
    const CohortResult r = run_with(shape, k.change);
    ASSERT_EQ(r.at(Variable::status, 0, 2), 1.0) << k.what;
    EXPECT_EQ(r.at(Variable::status, 0, 3), k.next_status) << k.what;
    EXPECT_EQ(r.at(Variable::stays_out, 0, 2), 0.0) << k.what;
  }
}

TEST(Window, AWorkingPeriodsAccountsCarryTheUnsnappedChoice) {
  // Window from period 1; eligible for tier 1 (limit 30, choice 30.5 with node values below 40).
  const CohortShape shape{.N = 1, .T = 4, .L = 3, .q = 1, .W = 3};
  const CohortResult r = run_with(shape, [&](CohortCall& c) {
    c["asset_policy_working_shock0"] = full_table(shape, 4, constant(30.5));
    c["take_up_working_shock0"] = full_table(shape, 4, constant(0.0));
    c["tier1_asset_limit"] = std::vector<double>(4, 30.0);
    c["working_income_limit"] = std::vector<double>(4, 1e9);
    c["start_log_earnings"] = {1.7};
  });
  const double Y = std::exp(1.7), e = 100.0;
  EXPECT_EQ(r.at(Variable::average_earnings, 0, 2), (Y + e * 1.0) / 2.0);
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 0, 2), 30.5);
  EXPECT_EQ(r.at(Variable::transfer, 0, 1), 5.0);
  EXPECT_EQ(r.at(Variable::income_test, 0, 1), 1.0);
  EXPECT_EQ(r.at(Variable::assets_to_earnings, 0, 1), 0.0 / Y);
  EXPECT_EQ(r.sum(Sum::gross_minus_net), (Y - 30.0) + (std::exp(r.at(Variable::log_earnings, 0, 2)) - 30.0) +
                                             (std::exp(r.at(Variable::log_earnings, 0, 3)) - 30.0) + (25.0 - 20.0));
}

// Working life in period 1, where the agent is forced out (status 2 whatever its earnings), the
// window in periods 2 and 3 (columns 1 and 2), L = 4. Log earnings 1, then 1 + innovation.
TEST(Window, NewlyNonWorkingAgentsApplyAfterAFallIntoThePeriod) {
  const CohortShape shape{.N = 1, .T = 5, .L = 4, .q = 1, .W = 3};
  const auto setup = [&](double innovation, double threshold, double application, double award_draw) {
    return [=](CohortCall& c) {
      c["forced_exit_probability_shock0"][0] = 1.0;
      c["log_earnings_innovation"][0] = innovation;
      c["earnings_change_threshold"] = {threshold};
      c["application_choice_shock0"] = full_table(shape, 3, constant(application));
      c["award_probability_shock0"] = {0.6};
      c["award_draw"][1] = award_draw;
    };
  };
  const struct {
    const char* what;
    std::function<void(CohortCall&)> change;
    double next_status, stays_out;
  } cases[] = {
      {"applies and is awarded at a draw equal to the probability", setup(-0.25, -0.2, 1.0, 0.6), 4.0, 1.0},
      {"applies and is refused", setup(-0.25, -0.2, 1.0, 0.61), 3.0, 1.0},
      {"a change equal to the threshold cannot apply: wants to return and does",
       setup(-0.25, -0.25, 1.0, 0.0), 1.0, 0.0},
      {"does not apply below 0.5: the stay-out rule keeps it out",
       [&](CohortCall& c) {
         setup(-0.25, -0.2, 0.4999, 0.0)(c);
         c["stay_out_choice_shock0"] = full_table(shape, 5, constant(0.4));
       },
       3.0, 1.0},
      {"does not apply, a failed return draw stays out without the flag",
       [&](CohortCall& c) {
         setup(-0.25, -0.2, 0.0, 0.0)(c);
         c["return_probability_shock0"][1] = 0.3;
       },
       3.0, 0.0},
      {"the application table at the current log earnings, not the next",
       [&](CohortCall& c) {
         setup(-0.25, -0.2, 0.0, 0.0)(c);
         c["log_earnings_innovation"][1] = 4.0;  // log earnings 0.75 now, 4.75 next
         c["application_choice_shock0"] = full_table(shape, 3, [](auto, auto, auto i3, auto, auto) { return i3 == 0 ? 1.0 : 0.0; });
       },
       4.0, 1.0},
  };
  for (const auto& k : cases) {
    const CohortResult r = run_with(shape, k.change);
    ASSERT_EQ(r.at(Variable::status, 0, 2), 2.0) << k.what;
    EXPECT_EQ(r.at(Variable::status, 0, 3), k.next_status) << k.what;
    EXPECT_EQ(r.at(Variable::stays_out, 0, 2), k.stays_out) << k.what;
    EXPECT_EQ(r.at(Variable::average_earnings, 0, 3), r.at(Variable::average_earnings, 0, 2) * 2.0 / 3.0) << k.what;
  }
}

TEST(Window, AnApplicationValueOfExactlyOneHalfApplies) {
  // The agent's next-period state at grid nodes, where the application table reads back 0.5.
  const CohortShape shape{.N = 1, .T = 5, .L = 4, .q = 1, .W = 3};
  CohortCall c = plain_cohort(shape);
  c["asset_policy_window_shock0"] = full_table(shape, 3, constant(0.0));
  c["application_choice_shock0"] = full_table(shape, 3, constant(0.5));
  c["earnings_change_threshold"] = {-0.2};
  c["award_probability_shock0"] = {0.6};
  c["award_draw"][1] = 0.6;
  AgentHarness h(c);
  const cohort::AgentPeriod ap = h.agent(0, 2);
  h.agent(0, 1).now(Variable::log_earnings) = 0.25;
  ap.now(Variable::status) = 2.0;
  ap.now(Variable::log_earnings) = 0.0;
  ap.now(Variable::average_earnings) = 0.0;
  ap.now(Variable::housing) = 1.0;
  cohort::window_newly_non_working_step(ap, 0, 0);
  EXPECT_EQ(ap.next(Variable::assets), 0.0);
  EXPECT_EQ(ap.next(Variable::status), 4.0);
  EXPECT_EQ(ap.now(Variable::stays_out), 1.0);
}

TEST(Window, NewlyNonWorkingAgentsUseTheWindowTablesNonWorkingAgentsThePeriodTables) {
  // Agent 1 becomes newly non-working in the working life, agent 2 starts non-working and stays
  // out; in period 2 (window column 1) their choices come from asset_policy_window_shock0 and
  // asset_policy_non_working_shock0.
  const CohortShape shape{.N = 2, .T = 5, .L = 4, .q = 1, .W = 3};
  const CohortResult r = run_with(shape, [&](CohortCall& c) {
    c["start_status_draw"] = {0.5, 0.0};
    c["start_non_working_share"] = {0.0};
    c["forced_exit_probability_shock0"][0] = 1.0;
    c["stay_out_choice_shock0"] = full_table(shape, 5, constant(0.0));
    c["asset_policy_window_shock0"] = by_column(3 * 2 * 2 * 2, 3, [](std::int64_t p) { return 70.0 + p; });
    c["asset_policy_non_working_shock0"] = by_column(3 * 2 * 2 * 2, 5, [](std::int64_t p) { return 80.0 + p; });
  });
  EXPECT_EQ(r.at(Variable::status, 0, 2), 2.0);
  EXPECT_EQ(r.at(Variable::status, 1, 2), 3.0);
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 0, 3), 71.0);
  EXPECT_DOUBLE_EQ(r.at(Variable::assets, 1, 3), 82.0);
  EXPECT_EQ(r.at(Variable::stays_out, 1, 2), 1.0);
  EXPECT_EQ(r.sum(Sum::non_labour_income), 7 * 2.0) << "agent 2 in periods 1 to 4, agent 1 in 2 to 4";
}

}  // namespace
}  // namespace lifecycle::test_support
