// Calls of the C interface from several threads at once (also run under ThreadSanitizer): each
// gives the bits of the same call made alone, and an interrupt flag written by another thread
// stops a call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/capi/capi_calls.hpp"

namespace lifecycle {
namespace {

// Every output's bytes of one call, empty when it failed.
std::vector<std::vector<double>> outputs_of(const capi_test::ModuleCall& c, std::int64_t threads) {
  lifecycle_options options{};
  options.threads = threads;
  options.panel = LIFECYCLE_PANEL_PACKED;
  const int requested = c.module == "cohort_run" ? 2 : 4;
  lifecycle_result* r =
      lifecycle_call(c.module.c_str(), static_cast<int>(c.inputs.size()), c.inputs.data(), requested, &options);
  std::vector<std::vector<double>> outputs;
  if (lifecycle_result_ok(r))
    for (int k = 0; k < lifecycle_result_output_count(r); ++k) {
      const double* data = lifecycle_result_output_data(r, k);
      outputs.emplace_back(data, data + lifecycle_result_output_count_of(r, k));
    }
  lifecycle_result_free(r);
  return outputs;
}

TEST(CApiThreads, ConcurrentCallsGiveTheBitsOfACallAlone) {
  const test_support::ProblemData problem = test_support::standard_problem(30, 120, 3);
  const TransferRegions regions{.lower_end = 20, .band_end = 50, .transfer = 2.0, .band_transfer = 1.0,
                                .log_transfer_factor = -0.1, .shortcut_on_transfer_cash = true};
  const test_support::CohortCall cohort =
      test_support::synthetic_cohort({.N = 200, .T = 12, .L = 8, .q = 2, .W = 3, .S = 2, .nL = 3, .nA = 4, .nE = 3,
                                      .nH = 2},
                                     7u);
  std::vector<capi_test::ModuleCall> calls;
  calls.push_back(capi_test::solver_call<tiered::interface_table>(problem, regions));
  calls.push_back(capi_test::solver_call<screen::interface_table>(problem, regions));
  calls.push_back(capi_test::cohort_call(cohort));
  std::vector<std::vector<std::vector<double>>> alone;
  for (const capi_test::ModuleCall& c : calls) {
    alone.push_back(outputs_of(c, 1));
    ASSERT_FALSE(alone.back().empty()) << c.module;
  }

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const std::size_t k = static_cast<std::size_t>(t + round) % calls.size();
        if (outputs_of(calls[k], 1 + t % 3) != alone[k]) ++mismatches;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(CApiThreads, FlagWrittenByAnotherThreadStopsTheCall) {
  const test_support::CohortCall cohort = test_support::long_lived_cohort(
      {.N = 20000, .T = 60, .L = 40, .q = 2, .W = 5, .S = 3, .nL = 3, .nA = 4, .nE = 3, .nH = 2}, 11u);
  const capi_test::ModuleCall c = capi_test::cohort_call(cohort);
  int flag = 0;
  lifecycle_options options{};
  options.panel = LIFECYCLE_PANEL_PACKED;
  options.interrupt_flag = &flag;
  std::thread host([&flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);  // as a C host sets it
  });
  lifecycle_result* r = lifecycle_call("cohort_run", static_cast<int>(c.inputs.size()), c.inputs.data(), 2, &options);
  host.join();
  EXPECT_STREQ(lifecycle_result_error_identifier(r), "cohort_run:interrupted");
  EXPECT_EQ(lifecycle_result_output_count(r), 0);
  lifecycle_result_free(r);
}

}  // namespace
}  // namespace lifecycle
