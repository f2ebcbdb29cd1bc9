// cohort_run's host-free computation on synthetic cohorts with tables of realistic sizes
// (nA = 60, nE = 10, nL = 15, nH = 6; also nA = 300): the full panel (N = 65000, T = 180) and
// N = 10000, T = 60, each with a working life, a window, the retirement period, retired periods
// and the final pass.
// The counter "agent_periods" is the rate of simulated agent-periods (N T per call). The panel is
// allocated once: run_cohort writes every cell of it in each call (the host's page faults on a
// fresh output are not timed here; bench/octave/time_cohort_run.m times whole calls).
//
// BM_cohort_run/N/T/nA/search/threads: the grid lookups by block count (search 0) or by the linear
// scan (search 1), which finds the same brackets; 1, 2, 4, 8 threads, one per core and 1024 (which
// the call lowers to the usable CPUs). Compare
// figures of one run only; on a shared machine, with a few repetitions and
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "tests/support/simulator_fixture.hpp"
#include "fastest_repetition.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle {
namespace {

void BM_cohort_run(benchmark::State& state) {
  const auto N = static_cast<std::int32_t>(state.range(0));
  const auto T = static_cast<std::int32_t>(state.range(1));
  const auto nA = static_cast<std::int32_t>(state.range(2));
  const std::int32_t L = 2 * T / 3;
  const test_support::CohortShape shape{.N = N, .T = T, .L = L, .q = 1, .W = T / 12, .S = T / 6,
                                   .nL = 15, .nA = nA, .nE = 10, .nH = 6};
  const test_support::CohortCall call = test_support::synthetic_cohort(shape, 42);
  cohort::CohortInputs in = call.inputs();
  in.grid_search = state.range(3) == 0 ? GridSearch::block_count : GridSearch::linear_scan;
  const std::int64_t threads = state.range(4);
  std::vector<double> panel(static_cast<std::size_t>(N) * cohort::n_variables * T);
  std::array<double, cohort::n_summary_sums> summary{};
  for (auto _ : state) {
    cohort::run_cohort(in, panel, summary, {.threads = threads});
    benchmark::DoNotOptimize(summary.data());
  }
  state.counters["agent_periods"] =
      benchmark::Counter(static_cast<double>(N) * T, benchmark::Counter::kIsIterationInvariantRate);
}

void cases(benchmark::internal::Benchmark* b) {
  for (const std::int64_t search : {0, 1}) {
    b->Args({10000, 60, 60, search, 1});
    b->Args({10000, 60, 300, search, 1});
    b->Args({65000, 180, 60, search, 1});
  }
  const std::int64_t cores = usable_cpus();
  for (const std::int64_t threads : {2, 4, 8})
    if (threads < cores) b->Args({65000, 180, 60, 0, threads});
  b->Args({65000, 180, 60, 0, cores});
  b->Args({65000, 180, 60, 0, 1024});
}

BENCHMARK(BM_cohort_run)
    ->ArgNames({"N", "T", "nA", "search", "threads"})
    ->Apply(cases)
    ->Apply(report_fastest_repetition)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lifecycle

BENCHMARK_MAIN();
