// exact_pow_n on each path the CPU offers against a loop of std::pow, on blocks shaped like the
// period solvers' two calls per choice point: consumption terms (c k f)^alpha with alpha = 0.8,
// then the Cobb-Douglas aggregate to the power 1 - sigma with sigma = 2; and exact_exp against
// std::exp on log earnings.
//
// The baseline form runs on exact_fma; the same form on the C library's std::fma is measured beside
// it. Run with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA, that std::fma is glibc's software fma,
// as on a CPU without FMA, and the FMA scalar form is called directly where the processor has the
// instruction, so that one run gives the ratios of the three.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fastest_repetition.hpp"
#include "kernels/exact_exp.hpp"
#include "kernels/exact_pow.hpp"
#include "kernels/isa_entry_points.hpp"
#include "kernels/exact_scalar.hpp"

namespace {

using lifecycle::PowPath;

constexpr std::size_t block_length = 1000;
constexpr double alpha = 0.8;
constexpr double sigma = 2.0;

std::vector<double> log_uniform_bases(double lo, double hi) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> log_base(std::log(lo), std::log(hi));
  std::vector<double> x(block_length);
  for (double& v : x) v = std::exp(log_base(rng));
  return x;
}

const std::vector<double>& consumption_terms() {
  static const std::vector<double> x = log_uniform_bases(1e-6, 1e7);
  return x;
}

const std::vector<double>& aggregates() {
  static const std::vector<double> x = log_uniform_bases(1e-5, 1e6);
  return x;
}

void count_elements(benchmark::State& state) {
  state.counters["elements_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(block_length), benchmark::Counter::kIsRate);
}

void std_pow_loop(benchmark::State& state, const std::vector<double>& x, double y) {
  std::vector<double> out(x.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::pow(x[i], y);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_elements(state);
}

void exact_pow_n_path(benchmark::State& state, PowPath path, const std::vector<double>& x, double y) {
  std::vector<double> out(x.size());
  for (auto _ : state) {
    lifecycle::exact_pow_n_on(path, x, y, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_elements(state);
}

// The FMA scalar form, called directly where glibc hides the processor's FMA.
void exact_pow_n_fma_instruction(benchmark::State& state, const std::vector<double>& x, double y) {
  std::vector<double> out(x.size());
  for (auto _ : state) {
    lifecycle::pow_paths::pow_n_scalar(x.data(), static_cast<std::int64_t>(x.size()), y, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_elements(state);
}

// The baseline form with the C library's fma in place of exact_fma.
struct LibraryFma {
  static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

void exact_pow_n_baseline_library_fma(benchmark::State& state, const std::vector<double>& x, double y) {
  std::vector<double> out(x.size());
  for (auto _ : state) {
    lifecycle::pow_lanes::pow_n<lifecycle::scalar_math::ScalarLane<LibraryFma>>(
        x.data(), static_cast<std::int64_t>(x.size()), y, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_elements(state);
}

bool processor_has_fma() {
#if LIFECYCLE_FMA_POW_PATHS && defined(__GNUC__)
  return __builtin_cpu_supports("fma");  // the processor's own report, which glibc's tunables do not change
#else
  return false;
#endif
}

template <class Exp>
void exp_loop(benchmark::State& state, Exp exp) {
  const std::vector<double> x = log_uniform_bases(1.0, 1e7);  // log earnings 0 .. 16
  std::vector<double> log_earnings(x.size()), out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) log_earnings[i] = std::log(x[i]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = exp(log_earnings[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  count_elements(state);
}

// One benchmark per block kind for the std::pow loop and for each path this CPU can run.
const int registered = [] {
  struct Kind {
    const char* name;
    const std::vector<double>& (*bases)();
    double y;
  };
  for (const Kind kind : {Kind{"consumption_pow_alpha", consumption_terms, alpha},
                          Kind{"aggregate_pow_1_minus_sigma", aggregates, 1.0 - sigma}}) {
    const std::string prefix = std::string(kind.name) + "/";
    benchmark::RegisterBenchmark((prefix + "std_pow_loop").c_str(),
                                 [kind](benchmark::State& s) { std_pow_loop(s, kind.bases(), kind.y); })
        ->Apply(report_fastest_repetition);
    for (const PowPath path : {PowPath::baseline, PowPath::scalar, PowPath::avx2, PowPath::avx512}) {
      if (!lifecycle::pow_path_available(path)) continue;
      benchmark::RegisterBenchmark((prefix + "exact_pow_n_" + std::string(lifecycle::pow_path_name(path))).c_str(),
                                   [kind, path](benchmark::State& s) { exact_pow_n_path(s, path, kind.bases(), kind.y); })
          ->Apply(report_fastest_repetition);
    }
    benchmark::RegisterBenchmark((prefix + "exact_pow_n_baseline_on_library_fma").c_str(),
                                 [kind](benchmark::State& s) { exact_pow_n_baseline_library_fma(s, kind.bases(), kind.y); })
        ->Apply(report_fastest_repetition);
    if (!lifecycle::pow_path_available(PowPath::scalar) && processor_has_fma()) {
      benchmark::RegisterBenchmark((prefix + "exact_pow_n_scalar_fma_hidden_from_glibc").c_str(),
                                   [kind](benchmark::State& s) { exact_pow_n_fma_instruction(s, kind.bases(), kind.y); })
          ->Apply(report_fastest_repetition);
    }
  }
  benchmark::RegisterBenchmark("log_earnings_exp/std_exp_loop", [](benchmark::State& s) {
    exp_loop(s, [](double v) { return std::exp(v); });
  })->Apply(report_fastest_repetition);
  benchmark::RegisterBenchmark("log_earnings_exp/exact_exp", [](benchmark::State& s) {
    exp_loop(s, lifecycle::exact_exp);
  })->Apply(report_fastest_repetition);
  return 0;
}();

}  // namespace
