#include "threads/worker_team.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "tests/support/team_seams.hpp"

namespace lifecycle {
namespace {

using test_support::StopAfter;

TEST(WorkerTeam, ThreadCountIsLoweredToTheUsableCpusAndTheWork) {
  EXPECT_GE(usable_cpus(), 1);
  EXPECT_EQ(WorkerTeam({.threads = 1024}, 1 << 20).size(), usable_cpus());
  EXPECT_EQ(WorkerTeam({.threads = 1024}, 1).size(), 1);
  EXPECT_EQ(WorkerTeam({.threads = 1024}, 0).size(), 1);
  EXPECT_EQ(WorkerTeam({.threads = 1}, 1 << 20).size(), 1);
  EXPECT_EQ(WorkerTeam({.threads = 1024, .cpus = 6}, 1 << 20).size(), 6);
  EXPECT_EQ(WorkerTeam({.threads = 5, .cpus = 6}, 3).size(), 3);
  test_support::threads_started = 0;
  WorkerTeam({.threads = 1024, .start_thread = test_support::count_started}, 1 << 20).run([](std::int64_t) {});
  EXPECT_EQ(test_support::threads_started.load(), usable_cpus() - 1);
}

#if defined(__linux__)
// Run as under `taskset -c` with two CPUs: the mask of the calling thread is what counts.
TEST(WorkerTeam, UsableCpusFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "needs two CPUs";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const std::int64_t cpus = usable_cpus();
  const std::int64_t team = WorkerTeam({.threads = 1024}, 1 << 20).size();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(cpus, 2);
  EXPECT_EQ(team, 2);
}
#endif

// Members from the refused one on are handed to left_out before member 0 runs; the others run.
TEST(WorkerTeam, ARefusedThreadAndThoseAfterItAreLeftOut) {
  const auto run_with = [](ThreadStarter starter) {
    WorkerTeam team({.threads = 4, .start_thread = starter, .cpus = 4}, 100);
    std::vector<std::atomic<int>> ran(static_cast<std::size_t>(team.size()));
    std::vector<int> left_out(static_cast<std::size_t>(team.size()), 0);
    team.run([&](std::int64_t b) { ran[b].fetch_add(1); },
             [&](std::int64_t b) {
               EXPECT_EQ(ran[0].load(), 0) << "member 0 began before member " << b << " was left out";
               ++left_out[b];
             });
    std::vector<int> outcome;
    for (std::size_t b = 0; b < ran.size(); ++b) outcome.push_back(ran[b] - left_out[b]);
    return outcome;
  };
  EXPECT_EQ(run_with(test_support::refuse_from<1>), (std::vector<int>{1, -1, -1, -1}));
  EXPECT_EQ(run_with(test_support::refuse_from<2>), (std::vector<int>{1, 1, -1, -1}));
  EXPECT_EQ(run_with(test_support::refuse_from<3>), (std::vector<int>{1, 1, 1, -1}));
  EXPECT_EQ(run_with([](std::int64_t member, MemberJob job) {
              if (member == 2) throw std::bad_alloc();
              return start_system_thread(member, job);
            }),
            (std::vector<int>{1, 1, -1, -1}));
}

// A member that throws stops the others at their next claim; its exception reaches the caller
// once every thread has joined.
TEST(WorkerTeam, AMemberThatThrowsStopsTheOthersAndItsExceptionReachesTheCaller) {
  WorkerTeam team({.threads = 4}, 100);
  std::atomic<std::int64_t> claims{0};
  const auto job = [&](std::int64_t b) {
    if (b == team.size() - 1) throw std::runtime_error("member failed");
    while (!team.should_stop(b) && claims.fetch_add(1) < 100000000) std::this_thread::yield();
  };
  EXPECT_THROW(team.run(job), std::runtime_error);
  EXPECT_LT(claims.load(), 100000000);
}

// The host is asked on the calling thread only; once it says stop, every member stops and the
// run throws CallStopped.
TEST(WorkerTeam, AStopRequestIsAskedOnTheCallingThreadAndStopsEveryMember) {
  for (const std::int64_t threads : {1, 4}) {
    const StopAfter host(50);
    WorkerTeam team({.threads = threads, .stop = host.request()}, 100);
    std::atomic<std::int64_t> claims{0};
    EXPECT_THROW(team.run([&](std::int64_t b) {
      while (!team.should_stop(b)) claims.fetch_add(1);
    }),
                 CallStopped);
    EXPECT_FALSE(host.asked_elsewhere.load());
    EXPECT_GE(claims.load(), 50);
  }
  // A request that never answers yes stops nothing.
  WorkerTeam team({.threads = 4, .stop = StopRequest{}}, 100);
  EXPECT_NO_THROW(team.run([&](std::int64_t b) { EXPECT_FALSE(team.should_stop(b)); }));
}

}  // namespace
}  // namespace lifecycle
