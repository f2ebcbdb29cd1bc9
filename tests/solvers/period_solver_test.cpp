#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "interface/solver_modules.hpp"
#include "solvers/period_solvers.hpp"
#include "tests/support/solver_fixtures.hpp"
#include "tests/support/team_seams.hpp"

namespace lifecycle {
namespace {

using test_support::ProblemData;
using test_support::SolutionData;

SolutionData solve_plain(const PeriodProblem& p, const SolverSettings& settings = {}) {
  SolutionData out(p.n_asset * p.n_housing);
  plain::solve_period(out.view(), p, settings);
  return out;
}
SolutionData solve_screen(const PeriodProblem& p, const TransferRegions& r) {
  SolutionData out(p.n_asset * p.n_housing);
  screen::solve_period(out.view(), test_support::screen_inputs(p, r));
  return out;
}
SolutionData solve_tiered(const PeriodProblem& p, const TransferRegions& r, const SolverSettings& settings = {}) {
  SolutionData out(p.n_asset * p.n_housing);
  tiered::solve_period(out.view(), test_support::tiered_inputs(p, r), settings);
  return out;
}
SolutionData reference(const PeriodProblem& p, const TransferRegions& r, double floor) {
  SolutionData out(p.n_asset * p.n_housing);
  test_support::reference_solve(p, r, floor, out);
  return out;
}

// The pow paths this CPU runs on which the solvers must match the reference, whose utilities are
// exact_pow's: every exact path, and the libm path where std::pow is glibc's FMA variant.
std::vector<PowPath> paths_matching_the_reference() {
  std::vector<PowPath> paths;
  for (PowPath path : {PowPath::libm, PowPath::baseline, PowPath::scalar, PowPath::avx2, PowPath::avx512})
    if (pow_path_available(path) && (path != PowPath::libm || host_pow_is_fma_variant())) paths.push_back(path);
  return paths;
}

// The plain and the tiered solver on every such path against the reference.
void expect_reference_on_every_path(const PeriodProblem& p, const TransferRegions& r, const char* what, int trial) {
  const SolutionData plain_expected = reference(p, TransferRegions{}, plain::consumption_floor);
  const SolutionData tiered_expected = reference(p, r, tiered::consumption_floor);
  for (PowPath path : paths_matching_the_reference()) {
    EXPECT_TRUE(test_support::same_solution(solve_plain(p, {.pow_path = path}), plain_expected))
        << what << ", plain, " << pow_path_name(path) << ", trial " << trial;
    EXPECT_TRUE(test_support::same_solution(solve_tiered(p, r, {.pow_path = path}), tiered_expected))
        << what << ", tiered, " << pow_path_name(path) << ", trial " << trial;
  }
}

// Random problems against the point-by-point reference: any fault in the early exits, the
// region boundaries, the cash levels or the tie-breaks shows up as a differing bit.
TEST(PeriodSolvers, MatchThePointByPointReferenceBitForBit) {
  std::mt19937_64 rng(2024);
  for (int trial = 0; trial < 3000; ++trial) {
    ProblemData d = test_support::random_problem(rng);
    const PeriodProblem& p = d.problem;
    ASSERT_TRUE(test_support::same_solution(solve_plain(p), reference(p, TransferRegions{}, plain::consumption_floor)))
        << "plain, trial " << trial;
    const TransferRegions one = test_support::random_regions(rng, p.n_choice, false);
    ASSERT_TRUE(test_support::same_solution(solve_screen(p, one), reference(p, one, screen::consumption_floor)))
        << "screen, trial " << trial;
    const TransferRegions two = test_support::random_regions(rng, p.n_choice, true);
    ASSERT_TRUE(test_support::same_solution(solve_tiered(p, two), reference(p, two, tiered::consumption_floor)))
        << "tiered, trial " << trial;
  }
}

// Choice grids long enough for feasible runs of many blocks, so that region boundaries, scan stops
// and block tails fall at every position within a block of every path.
TEST(PeriodSolvers, EveryPowPathMatchesTheReferenceOnLongChoiceGrids) {
  std::mt19937_64 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    ProblemData d = trial == 0 ? test_support::standard_problem(12, 300, 3) : test_support::random_problem(rng, 90);
    const TransferRegions r = test_support::random_regions(rng, d.problem.n_choice, true);
    expect_reference_on_every_path(d.problem, r, "long grid", trial);
    if (HasFailure()) return;
  }
}

// Powers that glibc settles outside its main path (exponent 0 or tiny, results that overflow or
// underflow, NaN bases) come from the scalar form's special cases lane by lane, and infinite or
// NaN values go through the maxima as the scalar scans take them.
TEST(PeriodSolvers, EveryPowPathMatchesTheReferenceOffThePowersMainPath) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    void (*change)(ProblemData&, std::mt19937_64&);
  };
  const Case cases[] = {
      {"sigma 1: exponent 0, infinite utilities", [](ProblemData& d, std::mt19937_64&) { d.problem.sigma = 1.0; }},
      {"consumption share below 2^-65", [](ProblemData& d, std::mt19937_64&) { d.problem.alpha = 1e-30; }},
      {"aggregates whose powers overflow",
       [](ProblemData& d, std::mt19937_64&) {
         d.problem.sigma = 10.0;
         d.problem.utility_scale = 1e-34;
       }},
      {"aggregates whose powers underflow",
       [](ProblemData& d, std::mt19937_64&) {
         d.problem.sigma = -9.0;
         d.problem.utility_scale = 1e-32;
       }},
      {"negative housing base: NaN utilities", [](ProblemData& d, std::mt19937_64&) { d.problem.housing_shift = -10.0; }},
      {"NaN continuation values",
       [](ProblemData& d, std::mt19937_64& rng) {
         for (double& v : d.continuation)
           if (rng() % 3 == 0) v = nan;
       }},
  };
  std::mt19937_64 rng(77);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 40; ++trial) {
      ProblemData d = test_support::random_problem(rng, 60);
      c.change(d, rng);
      const TransferRegions r = test_support::random_regions(rng, d.problem.n_choice, true);
      expect_reference_on_every_path(d.problem, r, c.what, trial);
      if (HasFailure()) return;
    }
  }
}

TEST(PeriodSolvers, ConsumptionFloorsAreTheWidenedSinglePrecisionValues) {
  EXPECT_EQ(plain::consumption_floor, 1.0000000031710769e-30);
  EXPECT_EQ(screen::consumption_floor, 9.99994610111476e-41);
  EXPECT_EQ(tiered::consumption_floor, 9.99994610111476e-41);
}

// One state, one choice point at 0, cash equal to `cash`, a large continuation: the value shows
// whether the point was evaluated (continuation added) or filled with the floor utility.
ProblemData single_point(double cash) {
  ProblemData d;
  d.asset_grid = {0.0, 1.0};
  d.choice_grid = {0.0};
  d.housing_grid = {1.0};
  d.continuation = {100.0, 100.0};
  d.bracket_index = {1};
  d.bracket_weight = {0.0};
  d.bind();
  d.problem.n_asset = 1;  // one state; the bracket still reads nodes 1 and 2 of the continuation
  d.problem.income = cash;
  d.problem.gross_return = 1.0;
  d.problem.sigma = 0.5;  // utility near zero at the floor, so the continuation shows
  d.problem.utility_scale = 1.0;
  d.problem.alpha = 0.8;
  d.problem.housing_shift = 0.5;
  return d;
}

TEST(PeriodSolvers, FeasibilityIsStrictAndUsesEachSolversFloor) {
  const auto evaluated_plain = [](double cash) { return solve_plain(single_point(cash).problem).value[0] > 50.0; };
  const auto evaluated_screen = [](double cash) {
    return solve_screen(single_point(cash).problem, TransferRegions{}).value[0] > 50.0;
  };
  EXPECT_TRUE(evaluated_plain(plain::consumption_floor));  // consumption equal to the floor is feasible
  EXPECT_FALSE(evaluated_plain(std::nextafter(plain::consumption_floor, 0.0)));
  EXPECT_FALSE(evaluated_plain(1e-35));
  EXPECT_TRUE(evaluated_screen(1e-35));
  EXPECT_TRUE(evaluated_screen(screen::consumption_floor));
  EXPECT_FALSE(evaluated_screen(std::nextafter(screen::consumption_floor, 0.0)));
}

// No-transfer consumption below the floor (yet positive, with a higher utility than a transfer
// option scaled down by a tiny factor): the transfer option is taken, the flag stays 0.
TEST(PeriodSolvers, AnInfeasibleNoTransferOptionIsNeverTaken) {
  ProblemData d = single_point(1e-45);
  const SolutionData out = solve_screen(d.problem, {.lower_end = 1, .band_end = 1, .transfer = 1.0,
                                                    .log_transfer_factor = -200.0, .affordability_on_transfer_cash = true});
  EXPECT_EQ(out.decline_flag[0], 0.0);
  EXPECT_GT(out.value[0], 50.0);
}

TEST(PeriodSolvers, WithoutStatesNothingIsWritten) {
  ProblemData d = test_support::standard_problem(5, 7, 2);
  for (auto [n_asset, n_housing] : {std::pair{0, 2}, std::pair{5, 0}}) {
    PeriodProblem p = d.problem;
    p.n_asset = n_asset;
    p.n_housing = n_housing;
    SolutionData out(10);
    std::fill(out.value.begin(), out.value.end(), -7.0);
    plain::solve_period(out.view(), p);
    tiered::solve_period(out.view(), {.problem = p,
                                      .threshold_low = 1,
                                      .threshold_high = 2,
                                      .transfer = 1.0,
                                      .band_transfer = 1.0,
                                      .log_transfer_factor = 0.0});
    for (double x : out.value) EXPECT_EQ(x, -7.0);
  }
}

TEST(PeriodSolvers, AnAllInfeasibleStateTakesTheFirstChoicesAndTheFloorUtility) {
  ProblemData d = test_support::standard_problem(4, 6, 3);
  d.problem.income = -1000.0;
  const SolutionData out = solve_tiered(d.problem, {.lower_end = 2, .band_end = 4, .transfer = 1.0,
                                                    .band_transfer = 1.0, .affordability_on_transfer_cash = true});
  const double floor_utility = flow_utility(tiered::consumption_floor, d.housing_grid[0], d.problem.utility_scale,
                                            1.0 - d.problem.sigma, std::exp(d.problem.log_consumption_scale),
                                            d.problem.alpha, d.problem.housing_shift, 1.0);
  for (std::size_t s = 0; s < out.value.size(); ++s) {
    EXPECT_EQ(out.value[s], floor_utility);
    EXPECT_EQ(out.asset_choice[s], d.choice_grid[0]);
    EXPECT_EQ(out.housing_choice[s], d.housing_grid[0]);
    EXPECT_EQ(out.decline_flag[s], 0.0);
  }
}

// The transfer option's consumption factor decides between the options of the lower region.
TEST(PeriodSolvers, DeclineFlagMarksAStrictlyBetterNoTransferOptionAtTheOptimum) {
  ProblemData d = test_support::standard_problem(6, 40, 2);
  d.problem.outlay = 0.0;
  const std::int64_t all = d.problem.n_choice;
  struct Case {
    const char* what;
    double transfer, log_factor;
    std::int64_t threshold;
    double flag;
  };
  const Case cases[] = {
      {"factor below one: declined", 0.0, -2.0, all, 1.0},
      {"equal options: the transfer option wins ties", 0.0, 0.0, all, 0.0},
      {"no lower region: never declined", 0.0, -2.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    const SolutionData out = solve_screen(
        d.problem, {.lower_end = c.threshold, .band_end = c.threshold, .transfer = c.transfer,
                    .log_transfer_factor = c.log_factor, .affordability_on_transfer_cash = true});
    for (double flag : out.decline_flag) EXPECT_EQ(flag, c.flag) << c.what;
  }
}

TEST(PeriodSolvers, TieredWithAnEmptyBandIsTheScreenedSolver) {
  std::mt19937_64 rng(99);
  for (int trial = 0; trial < 300; ++trial) {
    ProblemData d = test_support::random_problem(rng);
    const TransferRegions r = test_support::random_regions(rng, d.problem.n_choice, false);
    ASSERT_TRUE(test_support::same_solution(solve_screen(d.problem, r), solve_tiered(d.problem, r)));
  }
}

// Every implementation of the powers gives the solvers the same bits as std::pow where std::pow is
// glibc's FMA variant; on other hosts only the paths' agreement with each other is checked.
TEST(PeriodSolvers, EveryPowPathGivesTheSameSolution) {
  std::mt19937_64 rng(17);
  for (int trial = 0; trial < 300; ++trial) {
    ProblemData d = trial == 0 ? test_support::standard_problem(30, 300, 4) : test_support::random_problem(rng);
    const PeriodProblem& p = d.problem;
    const TransferRegions r = test_support::random_regions(rng, p.n_choice, true);
    const tiered::Inputs in = test_support::tiered_inputs(p, r);
    SolutionData baseline(p.n_asset * p.n_housing);
    tiered::solve_period(baseline.view(), in, {.pow_path = PowPath::baseline});
    for (PowPath path : {PowPath::libm, PowPath::scalar, PowPath::avx2, PowPath::avx512}) {
      if (!pow_path_available(path) || (path == PowPath::libm && !host_pow_is_fma_variant())) continue;
      SolutionData other(p.n_asset * p.n_housing);
      tiered::solve_period(other.view(), in, {.pow_path = path});
      ASSERT_TRUE(test_support::same_solution(baseline, other)) << pow_path_name(path) << ", trial " << trial;
    }
  }
}

// States are solved alone, so every split of them over threads gives the same bits.
TEST(PeriodSolvers, ResultsAreIdenticalForEveryThreadCount) {
  std::mt19937_64 rng(31);
  ProblemData standard = test_support::standard_problem(40, 200, 5);
  for (int trial = 0; trial < 40; ++trial) {
    ProblemData d = trial == 0 ? standard : test_support::random_problem(rng);
    const PeriodProblem& p = d.problem;
    const TransferRegions r = test_support::random_regions(rng, p.n_choice, true);
    const tiered::Inputs in = test_support::tiered_inputs(p, r);
    SolutionData one(p.n_asset * p.n_housing);
    tiered::solve_period(one.view(), in);
    for (std::int64_t threads : {2, 3, 8, 1000}) {
      SolutionData many(p.n_asset * p.n_housing);
      tiered::solve_period(many.view(), in, {.team = {.threads = threads, .cpus = threads}});
      ASSERT_TRUE(test_support::same_solution(one, many)) << threads << " threads, trial " << trial;
    }
  }
}

// Outputs of a batch: one block of b.block elements per slice, all first set to a sentinel that
// the solvers must leave in every block's tail.
struct BatchOutputs {
  static constexpr double sentinel = -3.25;
  SolutionData data;
  std::vector<PeriodSolution> views;

  explicit BatchOutputs(const test_support::SliceBatch& b) : data(b.slices() * b.block) {
    for (std::vector<double>* v : {&data.value, &data.asset_choice, &data.housing_choice, &data.decline_flag})
      std::fill(v->begin(), v->end(), sentinel);
    const auto part = [&](std::vector<double>& v, std::int64_t k) {
      return std::span<double>(v).subspan(k * b.block, b.cells());
    };
    for (std::int64_t k = 0; k < b.slices(); ++k)
      views.push_back({part(data.value, k), part(data.asset_choice, k), part(data.housing_choice, k),
                       part(data.decline_flag, k)});
  }

  // Slice k's block, whole.
  SolutionData block(const test_support::SliceBatch& b, std::int64_t k) const {
    SolutionData out(b.block);
    const auto copy = [&](const std::vector<double>& from, std::vector<double>& to) {
      std::copy_n(from.begin() + k * b.block, b.block, to.begin());
    };
    copy(data.value, out.value);
    copy(data.asset_choice, out.asset_choice);
    copy(data.housing_choice, out.housing_choice);
    copy(data.decline_flag, out.decline_flag);
    return out;
  }
};

// Every slice of a batch, solved in one call, against the same slice solved alone into a block
// of the batch's length: the same bits in the first n_asset * n_housing elements, and the block's
// tail untouched, for every solver, pow path and a few thread counts.
void expect_every_slice_is_its_separate_call(const test_support::SliceBatch& b, const std::string& batch) {
  std::vector<PowPath> paths;
  for (PowPath path : {PowPath::libm, PowPath::scalar, PowPath::avx2, PowPath::avx512})
    if (pow_path_available(path)) paths.push_back(path);
  std::vector<plain::Inputs> plain_slices;
  std::vector<screen::Inputs> screen_slices;
  std::vector<tiered::Inputs> tiered_slices;
  for (std::int64_t k = 0; k < b.slices(); ++k) {
    const PeriodProblem& p = b.problems[k];
    const TransferRegions& r = b.regions[k];
    plain_slices.push_back(p);
    screen_slices.push_back(test_support::screen_inputs(p, r));
    tiered_slices.push_back(test_support::tiered_inputs(p, r));
  }
  const auto check = [&](const char* solver, const auto& slices, auto solve_periods, auto solve_period) {
    for (PowPath path : paths) {
      for (std::int64_t threads : {1, 3, 8}) {
        BatchOutputs batch_out(b);
        solve_periods(batch_out.views, slices, {.team = {.threads = threads, .cpus = threads}, .pow_path = path});
        for (std::int64_t k = 0; k < b.slices(); ++k) {
          BatchOutputs alone(b);
          solve_period(alone.views[0], slices[k], {.pow_path = path});
          ASSERT_TRUE(test_support::same_solution(batch_out.block(b, k), alone.block(b, 0)))
              << solver << ", slice " << k << " of " << b.slices() << ", " << pow_path_name(path) << ", "
              << threads << " threads, " << batch;
        }
      }
    }
  };
  check("plain", plain_slices, plain::solve_periods, plain::solve_period);
  check("screen", screen_slices, screen::solve_periods, screen::solve_period);
  check("tiered", tiered_slices, tiered::solve_periods, tiered::solve_period);
}

// Random batches, whose per-call scalars and regions differ between slices or are shared, and
// batches of many slices with equal scalars, which share their flow utilities: slices of one set
// solved together, a set's slices spread over several runs and threads, sets that differ in a
// threshold or a NaN payload only.
TEST(PeriodSolvers, EverySliceOfABatchIsItsSeparateCallOnEveryPathAndThreadCount) {
  std::mt19937_64 rng(12);
  for (int trial = 0; trial < 40; ++trial) {
    expect_every_slice_is_its_separate_call(
        test_support::random_batch(rng, 1 + static_cast<std::int64_t>(rng() % 7), trial % 10 == 0 ? 90 : 24),
        "random batch " + std::to_string(trial));
    if (HasFailure()) return;
  }
  for (int trial = 0; trial < 8; ++trial) {
    expect_every_slice_is_its_separate_call(test_support::grouped_batch(rng, trial % 4 == 0 ? 90 : 24),
                                            "grouped batch " + std::to_string(trial));
    if (HasFailure()) return;
  }
}

// A thread the system will not start leaves its states to the others: every state is solved,
// with the bits of one thread. Outputs start as NaN, so a state left unsolved would show.
TEST(PeriodSolvers, ARefusedThreadLeavesItsStatesToTheOthers) {
  ProblemData d = test_support::standard_problem(40, 200, 5);
  const tiered::Inputs in{.problem = d.problem,
                          .threshold_low = 60,
                          .threshold_high = 120,
                          .transfer = 2.0,
                          .band_transfer = 1.0,
                          .log_transfer_factor = -0.1};
  const std::int64_t cells = d.problem.n_asset * d.problem.n_housing;
  SolutionData one(cells);
  tiered::solve_period(one.view(), in);
  for (const ThreadStarter starter : {test_support::refuse_from<1>, test_support::refuse_from<2>, test_support::refuse_from<3>}) {
    SolutionData many(cells);
    for (std::vector<double>* v : {&many.value, &many.asset_choice, &many.housing_choice, &many.decline_flag})
      v->assign(v->size(), std::numeric_limits<double>::quiet_NaN());
    tiered::solve_period(many.view(), in, {.team = {.threads = 4, .start_thread = starter, .cpus = 4}});
    EXPECT_TRUE(test_support::same_solution(one, many));
  }
}

// However many threads are asked for, no more are started than the process has CPUs; each one
// that runs allocates its own workspace, so the workspaces follow.
TEST(PeriodSolvers, ThreadsBeyondTheUsableCpusAreNotStarted) {
  ProblemData d = test_support::standard_problem(400, 50, 4);
  SolutionData out(d.problem.n_asset * d.problem.n_housing);
  test_support::threads_started = 0;
  plain::solve_period(out.view(), d.problem, {.team = {.threads = 1024, .start_thread = test_support::count_started}});
  EXPECT_LE(test_support::threads_started.load(), usable_cpus() - 1);
}

// The host's stop request is asked between runs of states on the calling thread; a yes ends the
// solve with CallStopped, and the next solve gives the usual bits.
TEST(PeriodSolvers, AStopRequestEndsTheSolveAndTheNextSolveIsUnchanged) {
  ProblemData d = test_support::standard_problem(400, 200, 5);
  const std::int64_t cells = d.problem.n_asset * d.problem.n_housing;
  SolutionData expected(cells);
  plain::solve_period(expected.view(), d.problem);
  // With several threads the calling one may find every state claimed after its first question.
  const struct {
    std::int64_t threads, no_answers;
  } cases[] = {{1, 0}, {1, 3}, {1, 40}, {4, 0}};
  for (const auto [threads, no_answers] : cases) {
    SolutionData out(cells);
    const test_support::StopAfter host(no_answers);
    EXPECT_THROW(plain::solve_period(out.view(), d.problem, {.team = {.threads = threads, .stop = host.request(), .cpus = threads}}),
                 CallStopped);
    EXPECT_FALSE(host.asked_elsewhere.load());
    plain::solve_period(out.view(), d.problem, {.team = {.threads = threads}});
    EXPECT_TRUE(test_support::same_solution(expected, out)) << threads << " threads";
  }
}

}  // namespace
}  // namespace lifecycle
