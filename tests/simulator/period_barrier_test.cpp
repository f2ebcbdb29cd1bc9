#include "simulator/period_barrier.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace lifecycle::cohort {
namespace {

// Every thread records its arrival in a phase and, once released, checks that all expected
// threads had arrived and that the completion step ran exactly once for the phase, before any
// thread could arrive in the next one.
struct PhaseLog {
  static constexpr int phases = 2000;
  std::vector<std::atomic<int>> arrived = std::vector<std::atomic<int>>(phases);
  std::atomic<int> completions{0};
  std::atomic<int> faults{0};
};

struct CountCompletion {
  PhaseLog* log;
  void operator()() noexcept { log->completions.fetch_add(1, std::memory_order_relaxed); }
};

void run_phases(PeriodBarrier<CountCompletion>& barrier, PhaseLog& log, int expected) {
  for (int p = 0; p < PhaseLog::phases; ++p) {
    log.arrived[p].fetch_add(1, std::memory_order_relaxed);
    barrier.arrive_and_wait();
    if (log.arrived[p].load(std::memory_order_relaxed) != expected) log.faults.fetch_add(1);
    if (log.completions.load(std::memory_order_relaxed) != p + 1) log.faults.fetch_add(1);
    if (p + 1 < PhaseLog::phases && log.arrived[p + 1].load(std::memory_order_relaxed) > expected)
      log.faults.fetch_add(1);
  }
}

TEST(PeriodBarrier, ReleasesAPhaseOnlyWhenEveryThreadHasArrivedAndAfterItsCompletion) {
  for (const int threads : {1, 2, 3, 8}) {
    PhaseLog log;
    PeriodBarrier<CountCompletion> barrier(threads, CountCompletion{&log});
    std::vector<std::thread> workers;
    for (int b = 1; b < threads; ++b) workers.emplace_back([&] { run_phases(barrier, log, threads); });
    run_phases(barrier, log, threads);
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(log.faults.load(), 0) << threads << " threads";
    EXPECT_EQ(log.completions.load(), PhaseLog::phases) << threads << " threads";
  }
}

TEST(PeriodBarrier, AThreadDroppedWhileOthersWaitIsNotAwaitedAgain) {
  // Three threads expected, two started; the third is dropped once the two may already wait in
  // the first phase.
  PhaseLog log;
  PeriodBarrier<CountCompletion> barrier(3, CountCompletion{&log});
  std::vector<std::thread> workers;
  for (int b = 0; b < 2; ++b) workers.emplace_back([&] { run_phases(barrier, log, 2); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  barrier.arrive_and_drop();
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(log.faults.load(), 0);
  EXPECT_EQ(log.completions.load(), PhaseLog::phases);
}

}  // namespace
}  // namespace lifecycle::cohort
