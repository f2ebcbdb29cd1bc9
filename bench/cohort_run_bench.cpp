// cohort_run's host-free computation on synthetic cohorts with tables of realistic sizes
// (nA = 60, nE = 10, nL = 15, nH = 6): the full panel (N = 65000, T = 180) and N = 10000, T = 60,
// each with a working life, a window, the retirement period, retired periods and the final pass.
// The counter "agent_periods" is the rate of simulated agent-periods (N T per call). The panel is
// zero-filled before every call, outside the timing, as the host hands it over.
//
// BM_cohort_run/N/T/search: the grid lookups by bisection (search 0) or by the linear scan it
// replaced (search 1), which finds the same brackets. Compare them within one run, ideally with
// --benchmark_enable_random_interleaving=true and a few repetitions on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "../tests/simulator_fixture.hpp"

namespace lifecycle {
namespace {

void BM_cohort_run(benchmark::State& state) {
  const auto N = static_cast<std::int32_t>(state.range(0));
  const auto T = static_cast<std::int32_t>(state.range(1));
  const std::int32_t L = 2 * T / 3;
  const testing::CohortShape shape{.N = N, .T = T, .L = L, .q = 1, .W = T / 12, .S = T / 6,
                                   .nL = 15, .nA = 60, .nE = 10, .nH = 6};
  const testing::CohortCall call = testing::synthetic_cohort(shape, 42);
  cohort::CohortInputs in = call.inputs();
  in.grid_search = state.range(2) == 0 ? GridSearch::bisection : GridSearch::linear_scan;
  std::vector<double> panel(static_cast<std::size_t>(N) * cohort::n_variables * T);
  std::array<double, cohort::n_summary_sums> summary{};
  for (auto _ : state) {
    state.PauseTiming();
    std::ranges::fill(panel, 0.0);
    state.ResumeTiming();
    cohort::run_cohort(in, panel, summary);
    benchmark::DoNotOptimize(summary.data());
  }
  state.counters["agent_periods"] =
      benchmark::Counter(static_cast<double>(N) * T, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_cohort_run)
    ->ArgNames({"N", "T", "search"})
    ->ArgsProduct({{10000}, {60}, {0, 1}})
    ->ArgsProduct({{65000}, {180}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lifecycle

BENCHMARK_MAIN();
