// Whole cohorts through run_cohort: reproducibility, the summary sums against the panel, legal
// status paths through every stage, and the dead-row convention.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "kernels/interpolation.hpp"
#include "simulator/stages.hpp"
#include "tests/support/simulator_fixture.hpp"
#include "tests/support/team_seams.hpp"

namespace lifecycle::test_support {
namespace {

using cohort::Sum;

constexpr CohortShape whole_life{.N = 60, .T = 14, .L = 10, .q = 2, .W = 4, .S = 3, .nL = 3, .nA = 4, .nE = 3, .nH = 3};
constexpr CohortShape without_window{.N = 60, .T = 12, .L = 8, .q = 3, .W = 1, .S = 2, .nL = 3, .nA = 4, .nE = 3, .nH = 3};

TEST(CohortRun, TheSameCallTwiceGivesTheSameBits) {
  const CohortCall call = synthetic_cohort(whole_life, 1);
  const CohortResult first = run(call);
  const CohortResult second = run(call);
  EXPECT_EQ(first.panel, second.panel);
  EXPECT_EQ(first.summary, second.summary);
}

TEST(CohortRun, LookupsByBlockCountAndByLinearScanGiveTheSameBits) {
  CohortShape many = whole_life;
  many.N = 2000;
  // An asset grid of more than 64 points and an earnings grid of more than 16, so that every
  // level of the block count is used.
  const CohortShape large_grids{.N = 500, .T = 6, .L = 4, .q = 1, .W = 2, .S = 1, .nL = 3, .nA = 65, .nE = 17, .nH = 2};
  for (const CohortShape& shape : {without_window, whole_life, many, large_grids}) {
    const CohortCall call = synthetic_cohort(shape, 5);
    cohort::CohortInputs in = call.inputs();
    const CohortResult counted = run(call);
    in.grid_search = GridSearch::linear_scan;
    CohortResult scanned = counted;
    std::fill(scanned.panel.begin(), scanned.panel.end(), 0.0);
    cohort::run_cohort(in, scanned.panel, scanned.summary);
    EXPECT_EQ(scanned.panel, counted.panel);
    EXPECT_EQ(scanned.summary, counted.summary);
  }
}

TEST(CohortRun, EveryThreadCountGivesTheSameBits) {
  // 2000 agents make 32 chunks of 64; 1001 leave a short last chunk; 70 agents make two chunks,
  // so more threads than chunks are asked for. The order of the sums matters for these data
  // (see the test of the sums below).
  CohortShape many = whole_life, odd = whole_life, few = whole_life, one_period = whole_life;
  many.N = 2000;
  odd.N = 1001;
  few.N = 70;
  one_period.N = 300;
  one_period.T = 1;
  for (const CohortShape& shape : {many, odd, few, one_period}) {
    const CohortCall call = synthetic_cohort(shape, 6);
    const cohort::CohortInputs in = call.inputs();
    const CohortResult single = run(call);
    for (const std::int64_t threads : {2, 3, 8}) {
      CohortResult shared = single;
      std::fill(shared.panel.begin(), shared.panel.end(), 0.0);
      shared.summary = {};
      cohort::run_cohort(in, shared.panel, shared.summary, {.threads = threads, .cpus = threads});
      EXPECT_EQ(shared.panel, single.panel) << "N " << shape.N << ", T " << shape.T << ", " << threads << " threads";
      EXPECT_EQ(shared.summary, single.summary) << "N " << shape.N << ", T " << shape.T << ", " << threads << " threads";
    }
  }
}

// 2000 agents make 32 chunks of 64, so that every thread has chunks in every period.
constexpr CohortShape many_agents{.N = 2000, .T = 14, .L = 10, .q = 2, .W = 4, .S = 3, .nL = 3, .nA = 4, .nE = 3, .nH = 3};

// run_cohort with a team, on a panel that starts as NaN.
CohortResult run_with(const cohort::CohortInputs& in, const TeamSettings& team) {
  CohortResult r;
  r.N = in.n_agents;
  r.panel.assign(static_cast<std::size_t>(in.n_agents * cohort::n_variables * in.n_periods),
                 std::numeric_limits<double>::quiet_NaN());
  cohort::run_cohort(in, r.panel, r.summary, team);
  return r;
}

// A thread the system will not start is dropped from the period barrier and its chunks are
// taken by the others, in every period: the same bits as one thread.
TEST(CohortRun, ARefusedThreadLeavesItsAgentsToTheOthers) {
  const CohortCall call = synthetic_cohort(many_agents, 6);
  const CohortResult single = run(call);
  for (const ThreadStarter starter : {refuse_from<1>, refuse_from<2>, refuse_from<3>}) {
    const CohortResult shared = run_with(call.inputs(), {.threads = 4, .start_thread = starter, .cpus = 4});
    EXPECT_EQ(shared.panel, single.panel);
    EXPECT_EQ(shared.summary, single.summary);
  }
}

// A stop decided during a period ends the run for every thread at that period's barrier (a
// thread that went on would wait for the others for ever); the next run gives the usual bits.
TEST(CohortRun, AStopRequestEndsTheRunOfEveryThreadAndTheNextRunIsUnchanged) {
  const CohortCall call = synthetic_cohort(many_agents, 6);
  const CohortResult expected = run(call);
  for (const std::int64_t threads : {1, 3, 8})
    for (const std::int64_t no_answers : {0, 1, 20}) {
      const StopAfter host(no_answers);
      EXPECT_THROW(run_with(call.inputs(), {.threads = threads, .stop = host.request(), .cpus = threads}), CallStopped);
      EXPECT_FALSE(host.asked_elsewhere.load());
      const CohortResult next = run_with(call.inputs(), {.threads = threads, .cpus = threads});
      EXPECT_EQ(next.panel, expected.panel) << threads << " threads";
      EXPECT_EQ(next.summary, expected.summary) << threads << " threads";
    }
}

TEST(CohortRun, WritesEveryCellOfThePackedPanelWhateverItHeldBefore) {
  CohortShape one_period = whole_life;
  one_period.T = 1;
  for (const CohortShape& shape : {whole_life, without_window, one_period}) {
    const CohortCall call = synthetic_cohort(shape, 7);
    const cohort::CohortInputs in = call.inputs();
    const CohortResult expected = run(call);
    for (const double held : {std::numeric_limits<double>::quiet_NaN(), -1.0, 1e300}) {
      CohortResult r = expected;
      // One more cell than the panel, which must keep what it held.
      r.panel.assign(expected.panel.size() + 1, held);
      r.summary.fill(held);
      cohort::run_cohort(in, r.panel, r.summary, {.threads = 3, .cpus = 3});
      EXPECT_TRUE(std::equal(expected.panel.begin(), expected.panel.end(), r.panel.begin())) << held;
      EXPECT_EQ(r.summary, expected.summary) << held;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.panel.back()), std::bit_cast<std::uint64_t>(held));
    }
  }
}

TEST(CohortRun, ClearsOutputOneBeyondThePackedPanelAndNothingElse) {
  const CohortCall call = synthetic_cohort(whole_life, 8);
  const cohort::CohortInputs in = call.inputs();
  const std::size_t packed = static_cast<std::size_t>(whole_life.N) * cohort::n_variables * whole_life.T;
  // Rests of 0, 1 and of several pieces of 8 MB (one thread each), one thread refused.
  for (const std::size_t rest : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20 | 5})
    for (const TeamSettings team : {TeamSettings{.threads = 1}, TeamSettings{.threads = 4, .cpus = 4},
                                    TeamSettings{.threads = 4, .start_thread = refuse_from<2>, .cpus = 4}}) {
      std::vector<double> output(packed + rest, -7.0);
      cohort::clear_beyond_packed_panel(output, in, team);
      EXPECT_EQ(std::count(output.begin(), output.end(), -7.0), static_cast<std::ptrdiff_t>(packed)) << rest;
      EXPECT_EQ(std::count(output.begin() + static_cast<std::ptrdiff_t>(packed), output.end(), 0.0),
                static_cast<std::ptrdiff_t>(rest)) << rest;
    }
}

// The five sums rebuilt from the panel: each living agent-period's contribution by its stage and
// status, added agents first within a period (or, with agent_major, periods first within an agent).
std::array<double, 5> sums_from_panel(const CohortCall& c, const CohortResult& r, bool agent_major) {
  const CohortShape s = c.shape;
  const auto gross_pension = [&](InputName input, std::int64_t column, double e) {
    const std::vector<double>& schedule = c[input];
    return interp_linear(c["average_earnings_grid"],
                         std::span<const double>(schedule).subspan(static_cast<std::size_t>((column - 1) * s.nE), s.nE), e);
  };
  std::array<double, 5> sums{};
  const auto add = [&](Sum which, double amount) { sums[static_cast<std::size_t>(which)] += amount; };
  const auto contribute = [&](std::int64_t i, std::int64_t t) {
    if (r.at(Variable::alive, i, t) != 1.0) return;
    const double status = r.at(Variable::status, i, t), e = r.at(Variable::average_earnings, i, t);
    const double income = r.at(Variable::income, i, t);
    add(Sum::transfers, r.at(Variable::transfer, i, t));
    if (t == s.T) {
      add(Sum::gross_minus_net, gross_pension("gross_pension_retired", s.q, e) - income);
      return;
    }
    if (t > s.L) {
      const double gross = gross_pension("gross_pension_retired", t - s.L, e);
      add(Sum::gross_minus_net, gross - income);
      add(Sum::retired_pensions, gross);
    } else if (status == 1.0) {
      add(Sum::gross_minus_net, std::exp(r.at(Variable::log_earnings, i, t)) - income);
    } else if (status == 2.0 || status == 3.0) {
      add(Sum::non_labour_income, c["non_labour_income"][t - 1]);
    } else {
      const double gross = gross_pension("gross_pension_early_retired", t - (s.L - s.W), e);
      add(Sum::gross_minus_net, gross - income);
      add(Sum::early_retiree_pensions, gross);
    }
  };
  if (agent_major) {
    for (std::int64_t i = 0; i < s.N; ++i)
      for (std::int64_t t = 1; t <= s.T; ++t) contribute(i, t);
  } else {
    for (std::int64_t t = 1; t <= s.T; ++t)
      for (std::int64_t i = 0; i < s.N; ++i) contribute(i, t);
  }
  return sums;
}

TEST(CohortRun, SummarySumsAddEveryContributionAgentsFirstWithinEachPeriod) {
  for (const CohortShape& shape : {without_window, whole_life}) {
    const CohortCall call = synthetic_cohort(shape, 2);
    const CohortResult r = run(call);
    EXPECT_EQ(r.summary, sums_from_panel(call, r, false));
    // The data make the order matter: periods first within each agent gives other bits.
    EXPECT_NE(r.summary, sums_from_panel(call, r, true));
  }
}

// The status transitions each stage allows into t + 1, as (from, to) pairs.
using Transitions = std::set<std::pair<int, int>>;
const Transitions working_life_moves{{1, 1}, {1, 2}, {2, 1}, {2, 3}, {3, 1}, {3, 3}};
const Transitions window_moves{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {2, 4}, {3, 1}, {3, 3}, {4, 4}};
const Transitions retirement_moves{{1, 5}, {2, 5}, {3, 5}, {4, 5}};
const Transitions retired_moves{{5, 5}};

TEST(CohortRun, EveryStatusPathIsLegalAndEveryTransitionOccurs) {
  CohortShape shape = whole_life;
  shape.N = 600;
  const CohortCall call = synthetic_cohort(shape, 4);
  const CohortResult r = run(call);
  std::map<cohort::Stage, Transitions> seen;
  for (std::int64_t i = 0; i < shape.N; ++i)
    for (std::int64_t t = 1; t < shape.T; ++t) {
      if (r.at(Variable::alive, i, t + 1) != 1.0) continue;
      const cohort::Stage stage = t < shape.L ? (t > shape.L - shape.W ? cohort::Stage::window : cohort::Stage::working_life)
                                  : t == shape.L ? cohort::Stage::retirement_period
                                                 : cohort::Stage::retired;
      const auto move = std::make_pair(static_cast<int>(r.at(Variable::status, i, t)),
                                       static_cast<int>(r.at(Variable::status, i, t + 1)));
      const Transitions& allowed = stage == cohort::Stage::working_life ? working_life_moves
                                   : stage == cohort::Stage::window     ? window_moves
                                   : stage == cohort::Stage::retirement_period ? retirement_moves
                                                                               : retired_moves;
      EXPECT_TRUE(allowed.count(move)) << "agent " << i << ", period " << t << ": " << move.first << " -> " << move.second;
      seen[stage].insert(move);
    }
  EXPECT_EQ(seen[cohort::Stage::working_life], working_life_moves);
  EXPECT_EQ(seen[cohort::Stage::window], window_moves);
  EXPECT_EQ(seen[cohort::Stage::retirement_period], retirement_moves);
  EXPECT_EQ(seen[cohort::Stage::retired], retired_moves);
}

TEST(CohortRun, DeadAgentsKeepOnlyTheirNumberAndThePeriod) {
  CohortShape shape = whole_life;
  shape.N = 300;
  const CohortCall call = synthetic_cohort(shape, 3);
  const CohortResult r = run(call);
  int dead_rows = 0;
  for (std::int64_t t = 2; t <= shape.T; ++t)
    for (std::int64_t i = 0; i < shape.N; ++i) {
      if (r.at(Variable::alive, i, t) == 1.0) continue;
      ++dead_rows;
      for (std::int64_t v = 0; v < cohort::n_variables; ++v) {
        const auto var = static_cast<Variable>(v);
        const double expected = var == Variable::agent_number ? i + 1.0 : var == Variable::period ? t : 0.0;
        EXPECT_EQ(r.at(var, i, t), expected) << "agent " << i << ", period " << t << ", variable " << v + 1;
      }
    }
  EXPECT_GT(dead_rows, 50);
}

}  // namespace
}  // namespace lifecycle::test_support
