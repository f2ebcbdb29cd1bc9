// The threads of a team never call the C library's allocator: with glibc a thread's first malloc
// or free gives it a heap arena of its own (64 MB of address space, kept until the process ends).
// This program replaces malloc and its kin with ones that count the calls made on any thread but
// the test's own, and runs the modules' threaded calls, from the first start of their threads to
// their shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "simulator/cohort_run.hpp"
#include "solvers/period_solver.hpp"
#include "solvers/period_solvers.hpp"
#include "tests/support/simulator_fixture.hpp"
#include "tests/support/solver_fixtures.hpp"
#include "threads/parked_threads.hpp"
#include "threads/system_thread.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> calls_elsewhere{0};
// Constant-initialised in the program itself: reading it allocates nothing, on any thread.
thread_local bool on_test_thread = false;

void count_call() {
  if (counting.load(std::memory_order_relaxed) && !on_test_thread) calls_elsewhere.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
  count_call();
  return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) noexcept {
  count_call();
  return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) noexcept {
  count_call();
  return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
  count_call();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
  count_call();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t n) noexcept {
  count_call();
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  *p = __libc_memalign(alignment, n);
  return *p == nullptr && n != 0 ? ENOMEM : 0;
}
void* valloc(std::size_t n) noexcept {
  count_call();
  return __libc_valloc(n);
}
void* pvalloc(std::size_t n) noexcept {
  count_call();
  return __libc_pvalloc(n);
}
// A thread that ends frees glibc's buffers of strsignal and strerror_l, null unless it called
// them; a free of null does nothing at all, and is not counted.
void free(void* p) noexcept {
  if (p != nullptr) count_call();
  __libc_free(p);
}
}

namespace lifecycle {
namespace {

// The allocator's calls made off the test's thread while `work` runs.
template <class Work>
std::int64_t heap_calls_elsewhere(Work work) {
  on_test_thread = true;
  calls_elsewhere = 0;
  counting = true;
  work();
  counting = false;
  return calls_elsewhere.load();
}

constexpr std::int64_t threads = 4;
const SolverSettings four_threads{.team = {.threads = threads, .cpus = threads}};

// The counter sees a team thread's allocations: a thread that allocates and frees is counted.
TEST(TeamThreadsAllocateNothing, TheCounterSeesAThreadThatAllocates) {
  const auto allocate = [](void*, std::int64_t) {
    void* volatile block = std::malloc(64);  // volatile: the pair is not optimised away
    std::free(block);
  };
  EXPECT_GE(heap_calls_elsewhere([&] { start_system_thread(1, {allocate, nullptr}).join(); }), 2);
}

// Every module's threaded call, the threads started by the first of them and shut down after
// the last: no call of the allocator on them, while each call's storage is allocated on the
// calling thread.
TEST(TeamThreadsAllocateNothing, InEveryModulesThreadedCalls) {
  const test_support::ProblemData standard = test_support::standard_problem(100, 1000, 8);
  const TransferRegions regions{.lower_end = 200, .band_end = 400, .transfer = 2.0, .band_transfer = 1.0,
                                .log_transfer_factor = -0.1, .affordability_on_transfer_cash = true};
  const screen::Inputs screened = test_support::screen_inputs(standard.problem, regions);
  const tiered::Inputs tiered_in = test_support::tiered_inputs(standard.problem, regions);
  test_support::SolutionData out(standard.problem.n_asset * standard.problem.n_housing);

  // A batch whose groups of equal scalars are solved sixteen slices to a claim.
  std::mt19937_64 rng(20270102);
  const test_support::SliceBatch batch = test_support::grouped_batch(rng, 200);
  test_support::SolutionData batch_out(batch.slices() * batch.cells());
  std::vector<PeriodSlice> slices;
  for (std::int64_t k = 0; k < batch.slices(); ++k) {
    const auto part = [&](std::vector<double>& v) { return std::span<double>(v).subspan(k * batch.cells(), batch.cells()); };
    slices.push_back({batch.problems[k], batch.regions[k],
                      {part(batch_out.value), part(batch_out.asset_choice), part(batch_out.housing_choice),
                       part(batch_out.decline_flag)}});
  }

  const test_support::CohortCall cohort = test_support::synthetic_cohort(
      {.N = 1000, .T = 14, .L = 10, .q = 2, .W = 4, .S = 3, .nL = 3, .nA = 4, .nE = 3, .nH = 3}, 11u);
  const cohort::CohortInputs cohort_in = cohort.inputs();
  std::vector<double> panel(static_cast<std::size_t>(cohort_in.n_agents * cohort::n_variables * cohort_in.n_periods));
  std::vector<double> summary(cohort::n_summary_sums);

  shut_down_parked_threads();
  const std::int64_t calls = heap_calls_elsewhere([&] {
    for (int round = 0; round < 3; ++round) {
      plain::solve_period(out.view(), standard.problem, four_threads);
      screen::solve_period(out.view(), screened, four_threads);
      tiered::solve_period(out.view(), tiered_in, four_threads);
      solve_period_slices(slices, tiered::consumption_floor, four_threads);
      cohort::run_cohort(cohort_in, panel, summary, {.threads = threads, .cpus = threads});
    }
    shut_down_parked_threads();
  });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace lifecycle
