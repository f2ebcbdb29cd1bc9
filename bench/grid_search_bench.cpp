// One grid lookup (the count of grid points not above a point) by the block count and by the
// linear scan, on evenly spaced grids of the simulator's usual sizes, at points drawn across the
// grid and a little beyond its ends. Each point depends on the previous lookup's result, as a
// simulated agent's next lookup depends on its last one, so the figure is the latency of a lookup.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "fastest_repetition.hpp"
#include "kernels/interpolation.hpp"

namespace lifecycle {
namespace {

constexpr std::size_t n_points = 4096;  // a power of two: the next point's index is masked

void BM_grid_search(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const GridSearch search = state.range(1) == 0 ? GridSearch::block_count : GridSearch::linear_scan;
  std::vector<double> grid(n);
  for (std::size_t i = 0; i < n; ++i) grid[i] = 400.0 * static_cast<double>(i) / static_cast<double>(n - 1);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> point(-20.0, 420.0);
  std::vector<double> x(n_points);
  for (double& v : x) v = point(rng);
  std::int64_t k = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < n_points; ++i)
      k = locate_bracket(grid, x[(i + static_cast<std::size_t>(k)) & (n_points - 1)], search);
    benchmark::DoNotOptimize(k);
  }
  state.counters["ns_per_lookup"] = benchmark::Counter(
      static_cast<double>(n_points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_grid_search)
    ->ArgNames({"points", "search"})
    ->ArgsProduct({{6, 10, 15, 60, 300}, {0, 1}})
    ->Apply(report_fastest_repetition);

}  // namespace
}  // namespace lifecycle

BENCHMARK_MAIN();
