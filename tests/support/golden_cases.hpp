// The golden cases: fixed inputs for every module from splitmix64 and exact arithmetic only (no
// standard-library distributions, whose draws differ between libraries), so that they are the
// same everywhere, and the hashes of every output array's bytes that every build, processor,
// operating system, pow path, thread count and host must give. Where a change is meant to alter
// results, tests/modules/golden_test.cpp shows the new table rows.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/simulator_fixture.hpp"
#include "tests/support/solver_fixtures.hpp"

namespace lifecycle::test_support {

// splitmix64, and doubles in [0, 1) from its top 53 bits.
class Splitmix {
 public:
  explicit Splitmix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

 private:
  std::uint64_t state_;
};

// FNV-1a 64 over the bytes of the doubles, each little-endian whatever the host's byte order.
inline std::uint64_t hash_of(std::span<const double> values) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const double v : values) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int byte = 0; byte < 8; ++byte) hash = (hash ^ ((bits >> (8 * byte)) & 0xff)) * 0x100000001b3;
  }
  return hash;
}

inline std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
  return text;
}

// One period problem for all three solvers, with the regions of the screened and tiered ones.
struct SolverCase {
  const char* name;
  ProblemData data;
  TransferRegions regions;
};

// The standard problem of the benchmarks with their regions.
inline std::vector<SolverCase> standard_case() {
  std::vector<SolverCase> cases;
  cases.push_back({"standard", standard_problem(100, 1000, 8),
                   {.lower_end = 200, .band_end = 400, .transfer = 2.0, .band_transfer = 1.0,
                    .log_transfer_factor = -0.1, .affordability_on_transfer_cash = true}});
  return cases;
}

// Problems of odd sizes with drawn continuation values, parameters and regions, and two whose
// powers leave glibc's main path (exponent 0, and aggregates whose powers overflow).
inline std::vector<SolverCase> small_cases() {
  std::vector<SolverCase> cases;
  Splitmix draw(20250301);
  struct Size {
    const char* name;
    std::int64_t n_asset, n_choice, n_housing;
  };
  for (const Size size : {Size{"2x3x1", 2, 3, 1}, Size{"7x13x3", 7, 13, 3}, Size{"33x257x5", 33, 257, 5}}) {
    ProblemData d = standard_problem(size.n_asset, size.n_choice, size.n_housing);
    for (double& v : d.continuation) v += draw.between(-0.5, 0.5);
    PeriodProblem& p = d.problem;
    p.income = draw.between(2.0, 8.0);
    p.sigma = draw.between(1.5, 4.0);
    p.alpha = draw.between(0.5, 0.95);
    p.log_consumption_scale = draw.between(-0.3, 0.3);
    p.moving_cost = draw.between(0.0, 2.0);
    const auto point = [&] { return static_cast<std::int64_t>(draw.next() % static_cast<std::uint64_t>(size.n_choice + 1)); };
    std::int64_t low = point(), high = point();
    if (low > high) std::swap(low, high);
    cases.push_back({size.name, std::move(d),
                     {.lower_end = low, .band_end = high, .transfer = draw.between(-1.0, 4.0),
                      .band_transfer = draw.between(-1.0, 2.0), .log_transfer_factor = draw.between(-0.5, 0.2),
                      .affordability_on_transfer_cash = true}});
  }
  const TransferRegions regions{.lower_end = 10, .band_end = 20, .transfer = 1.5, .band_transfer = 0.5,
                                .log_transfer_factor = -0.2, .affordability_on_transfer_cash = true};
  cases.push_back({"exponent 0", standard_problem(9, 31, 2), regions});
  cases.back().data.problem.sigma = 1.0;
  cases.push_back({"overflowing powers", standard_problem(9, 31, 2), regions});
  cases.back().data.problem.sigma = 10.0;
  cases.back().data.problem.utility_scale = 1e-34;
  return cases;
}

// A few hundred agents through every stage (working life, window, early and late retirement),
// once with and once without the window; each cohort's draws from its own seed.
inline std::vector<std::pair<std::string, CohortCall>> golden_cohorts() {
  const CohortShape shapes[] = {
      {.N = 300, .T = 14, .L = 10, .q = 2, .W = 4, .S = 3, .nL = 3, .nA = 4, .nE = 3, .nH = 3},
      {.N = 257, .T = 12, .L = 8, .q = 3, .W = 1, .S = 2, .nL = 5, .nA = 7, .nE = 3, .nH = 2}};
  std::vector<std::pair<std::string, CohortCall>> cohorts;
  std::uint64_t seed = 7;
  for (const CohortShape& shape : shapes) {
    Splitmix draw(seed++);
    cohorts.emplace_back("cohort " + std::to_string(shape.N) + " agents",
                         synthetic_cohort(shape, [&draw] { return draw.unit(); }));
  }
  return cohorts;
}

struct Hashes {
  std::string name;
  std::vector<std::uint64_t> hashes;
};

// The hashes every build must give, in the order the runs above record them.
inline const std::vector<Hashes>& expected_hashes() {
  static const std::vector<Hashes> expected = {
      // name, then the hashes of value, asset_choice, housing_choice, decline_flag
      {"plain standard", {0xc6a503b5e4176fb9, 0xa71de393f93224c4, 0xce3cbf08abc5eea3, 0x7501636cb8119725}},
      {"screen standard", {0xbb42e3dc2446b36d, 0xeac38b7ea57cd347, 0x271afcae564fb394, 0x7501636cb8119725}},
      {"tiered standard", {0x3959ab18ff5ec011, 0xc9710f3c84fff360, 0x21b8f5a44a54bcdf, 0x7501636cb8119725}},
      {"plain 2x3x1", {0x6b73a8e435c9bae1, 0x8727c9b9602c30f4, 0x2be2cbea19a827c5, 0x88201fb960ff6465}},
      {"screen 2x3x1", {0x6b73a8e435c9bae1, 0x8727c9b9602c30f4, 0x2be2cbea19a827c5, 0x88201fb960ff6465}},
      {"tiered 2x3x1", {0x6b73a8e435c9bae1, 0x8727c9b9602c30f4, 0x2be2cbea19a827c5, 0x88201fb960ff6465}},
      {"plain 7x13x3", {0x74d381ae1caa7b2f, 0xdb4394740ebed24d, 0x256b19c448da5df8, 0x35da762063936645}},
      {"screen 7x13x3", {0x6614f200e1007b13, 0xdb4394740ebed24d, 0x673a9912aef357a1, 0x35da762063936645}},
      {"tiered 7x13x3", {0x7c9257b0da7e4be2, 0xdb4394740ebed24d, 0x673a9912aef357a1, 0x35da762063936645}},
      {"plain 33x257x5", {0x39e0fb4f91931c55, 0xfc9f23ce549db071, 0x32a1dffe42ca9655, 0x81d85865f59cc045}},
      {"screen 33x257x5", {0x0c552f5488d3ff2d, 0xae0726c5de8cd2d2, 0x1f82319fa61e68d3, 0xb4c31d20e73c6ec5}},
      {"tiered 33x257x5", {0x0c552f5488d3ff2d, 0xae0726c5de8cd2d2, 0x1f82319fa61e68d3, 0xb4c31d20e73c6ec5}},
      {"plain exponent 0", {0x37a35a912f12a4c5, 0xec32669a74fcae65, 0xb4889a273b0cd8c5, 0xec32669a74fcae65}},
      {"screen exponent 0", {0x37a35a912f12a4c5, 0xec32669a74fcae65, 0xb4889a273b0cd8c5, 0xec32669a74fcae65}},
      {"tiered exponent 0", {0x37a35a912f12a4c5, 0xec32669a74fcae65, 0xb4889a273b0cd8c5, 0xec32669a74fcae65}},
      {"plain overflowing powers", {0x932c7a57cea0e502, 0xec32669a74fcae65, 0xb4889a273b0cd8c5, 0xec32669a74fcae65}},
      {"screen overflowing powers", {0x65b9254ec86c3498, 0xec32669a74fcae65, 0xb4889a273b0cd8c5, 0x28c13e612e41ccc5}},
      {"tiered overflowing powers", {0x65b9254ec86c3498, 0xec32669a74fcae65, 0xb4889a273b0cd8c5, 0x28c13e612e41ccc5}},
      // name, then the hashes of the panel and the summary sums
      {"cohort 300 agents", {0x03f37fd0f0d9809c, 0x79406fdb272a6bf9}},
      {"cohort 257 agents", {0x132cc56338530e68, 0x6e4a4e3945695f86}},
  };
  return expected;
}

}  // namespace lifecycle::test_support
