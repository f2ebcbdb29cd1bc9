// A "min" statistic beside Google Benchmark's mean, median and spread: the fastest repetition,
// the figure least disturbed by other work on a shared machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline void report_fastest_repetition(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}
