// The golden cases (tests/support/golden_cases.hpp) run host-free: a hash of every output array's
// bytes compared with the hashes written there, which every build, processor, operating system,
// pow path and thread count must give. Where a change is meant to alter results, the failures
// show the new table rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "interface/solver_modules.hpp"
#include "kernels/exact_pow.hpp"
#include "solvers/period_solvers.hpp"
#include "tests/support/golden_cases.hpp"

namespace lifecycle {
namespace {

using test_support::expected_hashes;
using test_support::golden_cohorts;
using test_support::Hashes;
using test_support::hash_of;
using test_support::hex;
using test_support::SolverCase;
using test_support::small_cases;
using test_support::standard_case;

// Each case yields three rows, named by solver and case. That name is the key expect_expected
// looks up, so changing a solver label or a case name here means changing the written row too.
std::vector<Hashes> solver_hashes(const std::vector<SolverCase>& cases, std::int64_t threads) {
  std::vector<Hashes> out;
  for (const SolverCase& c : cases) {
    const PeriodProblem& p = c.data.problem;
    const TransferRegions& r = c.regions;
    const SolverSettings settings{.team = {.threads = threads, .cpus = threads}};
    const auto record = [&](const char* solver, test_support::SolutionData& s) {
      out.push_back({std::string(solver) + " " + c.name,
                     {hash_of(s.value), hash_of(s.asset_choice), hash_of(s.housing_choice), hash_of(s.decline_flag)}});
    };
    // The copies are made before the first solve, so screen and tiered start from freshly
    // constructed contents and not from plain's results.
    test_support::SolutionData plain(p.n_asset * p.n_housing), screen(plain), tiered(plain);
    plain::solve_period(plain.view(), p, settings);
    record("plain", plain);
    screen::solve_period(screen.view(), test_support::screen_inputs(p, r), settings);
    record("screen", screen);
    tiered::solve_period(tiered.view(), test_support::tiered_inputs(p, r), settings);
    record("tiered", tiered);
  }
  return out;
}

std::vector<Hashes> cohort_hashes(std::int64_t threads) {
  std::vector<Hashes> out;
  for (const auto& [name, call] : golden_cohorts()) {
    const cohort::CohortInputs in = call.inputs();
    // Both buffers start zero-filled, so an element the run leaves unwritten is hashed as 0.0 and
    // cannot vary between runs.
    std::vector<double> panel(static_cast<std::size_t>(in.n_agents * cohort::n_variables * in.n_periods));
    std::vector<double> summary(cohort::n_summary_sums);
    cohort::run_cohort(in, panel, summary, {.threads = threads, .cpus = threads});
    out.push_back({name, {hash_of(panel), hash_of(summary)}});
  }
  return out;
}

// Failures are non-fatal and the loop goes on, so one run prints a replacement row for each result
// that differs or has no written row. Hashes are compared as whole lists, so their order within a
// row counts.
void expect_expected(const std::vector<Hashes>& actual) {
  for (const Hashes& a : actual) {
    const Hashes* e = nullptr;
    for (const Hashes& candidate : expected_hashes())
      if (candidate.name == a.name) e = &candidate;
    if (e != nullptr && e->hashes == a.hashes) continue;
    std::string row = "      {\"" + a.name + "\", {";
    for (std::size_t k = 0; k < a.hashes.size(); ++k) row += (k == 0 ? "" : ", ") + hex(a.hashes[k]);
    ADD_FAILURE() << (e == nullptr ? "no hashes written for " : "other bits from ") << a.name
                  << "; this run's row:\n" << row << "}},";
  }
}

// The parameter is the thread count. It does not enter the row names, so runs with 1 and with 8
// threads are held to the same hashes.
class GoldenHashes : public ::testing::TestWithParam<std::int64_t> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running. On a path other than libm the hashes are
    // compared whatever pow the host has.
    if (active_pow_path() == PowPath::libm && !host_pow_is_fma_variant()) {
      GTEST_SKIP() << "the libm path's powers are this C library's std::pow, not glibc's FMA pow";
    }
  }
};

TEST_P(GoldenHashes, StandardPeriodProblem) { expect_expected(solver_hashes(standard_case(), GetParam())); }

TEST_P(GoldenHashes, SmallPeriodProblems) { expect_expected(solver_hashes(small_cases(), GetParam())); }

TEST_P(GoldenHashes, CohortRun) { expect_expected(cohort_hashes(GetParam())); }

// GoogleTest accepts only letters, digits and underscores in these suffixes, hence names such as
// 8_threads.
INSTANTIATE_TEST_SUITE_P(Threads, GoldenHashes, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                           return std::to_string(info.param) + "_threads";
                         });

}  // namespace
}  // namespace lifecycle
