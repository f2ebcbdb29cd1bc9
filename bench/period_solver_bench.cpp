// Period solvers on the standard problem: n_asset 100, n_choice 1000, n_housing 8, sigma 2,
// alpha 0.8, ascending grids, a continuation increasing and concave in assets; and one period's
// batch of small slices in one call against the same slices called one by one. The counter
// "utility_evaluations" is the rate of flow-utility evaluations (feasible choice points, two
// where the transfer option competes with a feasible no-transfer option).
#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <vector>

#include "fastest_repetition.hpp"
#include "interface/solver_modules.hpp"
#include "solvers/period_solvers.hpp"
#include "tests/support/solver_fixtures.hpp"

namespace lifecycle {
namespace {

test_support::ProblemData standard() { return test_support::standard_problem(100, 1000, 8); }

// Number of utility evaluations the solver makes on the problem with the given regions.
double utility_evaluations(const PeriodProblem& p, const TransferRegions& r, double floor) {
  double count = 0;
  for (std::int64_t j = 0; j < p.n_housing; ++j)
    for (std::int64_t o = 0; o < p.n_asset; ++o)
      for (std::int64_t m = 0; m < p.n_housing; ++m) {
        const double move = m == j ? 0.0 : (p.housing_grid[j] - p.housing_grid[m]) - p.moving_cost;
        const double cash = (p.income - p.outlay) + p.gross_return * p.asset_grid[o] + move;
        const double transfer_cash = (p.income + r.transfer) + p.gross_return * p.asset_grid[o] + move;
        if ((r.affordability_on_transfer_cash ? transfer_cash : cash) - p.choice_grid[0] < 0) continue;
        for (std::int64_t s = 0; s < p.n_choice; ++s) {
          const double g = p.choice_grid[s];
          if (s < r.lower_end) {
            if (transfer_cash - g >= floor) count += cash - g >= floor ? 2 : 1;
          } else {
            count += (s < r.band_end ? cash + r.band_transfer : cash) - g >= floor;
          }
        }
      }
  return count;
}

void report(benchmark::State& state, double evaluations) {
  state.counters["utility_evaluations"] =
      benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate);
}

// The solver's pow path from the benchmark's argument, shown as its label; false (the benchmark
// skipped) where the CPU lacks it.
bool take_pow_path(benchmark::State& state, PowPath& path) {
  path = static_cast<PowPath>(state.range(0));
  state.SetLabel(std::string(pow_path_name(path)));
  if (pow_path_available(path)) return true;
  state.SkipWithError("not available on this CPU");
  return false;
}

// Each solver with each implementation of the powers: std::pow (libm), our scalar FMA form, AVX2
// and AVX-512.
void BM_period_solve_plain(benchmark::State& state) {
  PowPath path;
  if (!take_pow_path(state, path)) return;
  test_support::ProblemData d = standard();
  test_support::SolutionData out(800);
  for (auto _ : state) plain::solve_period(out.view(), d.problem, {.pow_path = path});
  report(state, utility_evaluations(d.problem, TransferRegions{}, plain::consumption_floor));
}

void BM_period_solve_screen(benchmark::State& state) {
  PowPath path;
  if (!take_pow_path(state, path)) return;
  test_support::ProblemData d = standard();
  test_support::SolutionData out(800);
  const TransferRegions regions{
      .lower_end = 200, .band_end = 200, .transfer = 2.0, .log_transfer_factor = -0.1, .affordability_on_transfer_cash = true};
  const screen::Inputs in = test_support::screen_inputs(d.problem, regions);
  for (auto _ : state) screen::solve_period(out.view(), in, {.pow_path = path});
  report(state, utility_evaluations(d.problem, regions, screen::consumption_floor));
}

void BM_period_solve_tiered(benchmark::State& state) {
  PowPath path;
  if (!take_pow_path(state, path)) return;
  test_support::ProblemData d = standard();
  test_support::SolutionData out(800);
  const TransferRegions regions{.lower_end = 200,
                                .band_end = 400,
                                .transfer = 2.0,
                                .band_transfer = 1.0,
                                .log_transfer_factor = -0.1,
                                .affordability_on_transfer_cash = true};
  const tiered::Inputs in = test_support::tiered_inputs(d.problem, regions);
  for (auto _ : state) tiered::solve_period(out.view(), in, {.pow_path = path});
  report(state, utility_evaluations(d.problem, regions, tiered::consumption_floor));
}

// The plain solver on 1, 2, 4, ... threads (wall time), for the parallel efficiency; 1024 threads
// asked for are lowered to the usable CPUs.
void BM_period_solve_plain_threads(benchmark::State& state) {
  test_support::ProblemData d = standard();
  test_support::SolutionData out(800);
  for (auto _ : state) plain::solve_period(out.view(), d.problem, {.team = {.threads = state.range(0)}});
  report(state, utility_evaluations(d.problem, TransferRegions{}, plain::consumption_floor));
}

// One period of the demo's shape: K continuation slices of 25 asset nodes x 3 housing values with
// 200 choice points (K = 140 in a working period, 215 in a window period), solved by the tiered
// solver. Slice s has the income, transfer and thresholds of set s % sets: every slice its own
// when sets = K.
struct PeriodBatch {
  test_support::ProblemData grids = test_support::standard_problem(25, 200, 3);
  std::vector<double> continuation;
  std::vector<tiered::Inputs> slices;
  test_support::SolutionData out;
  std::vector<PeriodSolution> solutions;

  PeriodBatch(std::int64_t k, std::int64_t sets) : out(k * 75) {
    for (std::int64_t s = 0; s < k; ++s)
      for (double v : grids.continuation) continuation.push_back(v - 0.01 * s);
    for (std::int64_t s = 0; s < k; ++s) {
      PeriodProblem p = grids.problem;
      p.continuation = std::span<const double>(continuation).subspan(s * 75, 75);
      const std::int64_t set = s % sets;
      p.income = 2.0 + 0.05 * set;
      const auto low = static_cast<std::int32_t>(20 + set % 40);
      slices.push_back({.problem = p,
                        .threshold_low = low,
                        .threshold_high = static_cast<std::int32_t>(low + 30),
                        .transfer = 1.0 + 0.01 * set,
                        .band_transfer = 0.5,
                        .log_transfer_factor = -0.1});
      const auto part = [&](std::vector<double>& v) { return std::span<double>(v).subspan(s * 75, 75); };
      solutions.push_back({part(out.value), part(out.asset_choice), part(out.housing_choice), part(out.decline_flag)});
    }
  }
};

// The period's slices in one call, the threads sharing out the whole batch (wall time).
void BM_period_batch(benchmark::State& state) {
  PeriodBatch b(state.range(0), state.range(0));
  for (auto _ : state) tiered::solve_periods(b.solutions, b.slices, {.team = {.threads = state.range(1)}});
}

// As BM_period_batch, with 15 slices to a set of per-slice scalars, as in the demo's transfer
// periods: the slices of a set share their flow utilities.
void BM_period_batch_shared_scalars(benchmark::State& state) {
  PeriodBatch b(state.range(0), state.range(0) / 15);
  for (auto _ : state) tiered::solve_periods(b.solutions, b.slices, {.team = {.threads = state.range(1)}});
}

// The same slices one call each, each call on the given threads (wall time).
void BM_period_one_by_one(benchmark::State& state) {
  PeriodBatch b(state.range(0), state.range(0));
  for (auto _ : state)
    for (std::size_t s = 0; s < b.slices.size(); ++s)
      tiered::solve_period(b.solutions[s], b.slices[s], {.team = {.threads = state.range(1)}});
}

// K = 140 and 215 slices at 1, 2, 4 and 8 threads, in wall time.
void period_shapes(benchmark::internal::Benchmark* b) {
  for (int k : {140, 215})
    for (int threads : {1, 2, 4, 8}) b->Args({k, threads});
  b->Apply(report_fastest_repetition)->ArgNames({"K", "threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

// Every pow path, as the benchmark's argument.
void each_pow_path(benchmark::internal::Benchmark* b) {
  for (PowPath path : {PowPath::libm, PowPath::scalar, PowPath::avx2, PowPath::avx512}) b->Arg(static_cast<int>(path));
}

BENCHMARK(BM_period_solve_plain)->Apply(each_pow_path)->Apply(report_fastest_repetition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_period_solve_screen)->Apply(each_pow_path)->Apply(report_fastest_repetition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_period_solve_tiered)->Apply(each_pow_path)->Apply(report_fastest_repetition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_period_solve_plain_threads)
    ->Apply(report_fastest_repetition)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Arg(1024)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_period_batch)->Apply(period_shapes);
BENCHMARK(BM_period_batch_shared_scalars)->Apply(period_shapes);
BENCHMARK(BM_period_one_by_one)->Apply(period_shapes);

}  // namespace
}  // namespace lifecycle

BENCHMARK_MAIN();
