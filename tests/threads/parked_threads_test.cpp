// The threads that wait between calls: reused from team to team, started only as far as a team
// needs them, a refused one leaving its members to the caller, shut out of a team that has
// finished, joined at shutdown, and absent in a child process made by fork, which starts its own.
#include "threads/parked_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/team_seams.hpp"
#include "threads/worker_team.hpp"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lifecycle {
namespace {

// Which members of a team of `size` ran, counted on the parked threads. The caller (member 0)
// waits for every member that has a thread, as a job with a barrier does.
std::vector<int> members_run(ParkedThreads& threads, std::int64_t size) {
  std::vector<std::atomic<int>> ran(static_cast<std::size_t>(size));
  const auto run = [](void* context, std::int64_t member) {
    static_cast<std::vector<std::atomic<int>>*>(context)->at(static_cast<std::size_t>(member)).fetch_add(1);
  };
  const std::int64_t started = threads.begin(size, {run, &ran});
  ran[0].fetch_add(1);
  for (std::int64_t b = 1; b < started; ++b)
    while (ran[b].load() == 0) std::this_thread::yield();
  threads.wait();
  std::vector<int> counts;
  for (std::int64_t b = 0; b < size; ++b) counts.push_back(b < started ? ran[b].load() : -ran[b].load() - 1);
  return counts;
}

TEST(ParkedThreads, TeamsReuseTheThreadsAndStartOnlyWhatTheyNeed) {
  test_support::threads_started = 0;
  ParkedThreads threads(test_support::count_started);
  EXPECT_EQ(members_run(threads, 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(test_support::threads_started.load(), 2);
  // A smaller team leaves the third thread idle; a larger one starts only the missing threads.
  EXPECT_EQ(members_run(threads, 2), (std::vector<int>{1, 1}));
  EXPECT_EQ(members_run(threads, 5), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(test_support::threads_started.load(), 4);
  for (int call = 0; call < 200; ++call) ASSERT_EQ(members_run(threads, 5), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(test_support::threads_started.load(), 4);
}

// A member whose thread the system refuses is not run (-1 below): the team's caller hands it to
// the others. Later teams try again.
TEST(ParkedThreads, ARefusedThreadLeavesItsMembersToTheCaller) {
  ParkedThreads threads(test_support::refuse_from<3>);
  EXPECT_EQ(members_run(threads, 5), (std::vector<int>{1, 1, 1, -1, -1}));
  EXPECT_EQ(members_run(threads, 3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(threads.parked(), 2);
}

// A team closed by wait() admits no more members: a thread that wakes after that runs nothing,
// and wait() returns only when the members that began have finished. The job's context, which
// lives on the caller's stack in a worker team, is never touched after wait().
TEST(ParkedThreads, MembersWokenAfterTheTeamClosedRunNothing) {
  struct Call {
    std::atomic<bool> returned{false};
    std::atomic<int> runs{0}, late{0};
  };
  std::vector<Call> calls(300);
  {
    ParkedThreads threads(test_support::count_started);
    for (Call& call : calls) {
      const auto run = [](void* context, std::int64_t) {
        Call& c = *static_cast<Call*>(context);
        c.runs.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (c.returned.load()) c.late.fetch_add(1);
      };
      const std::int64_t started = threads.begin(4, {run, &call});
      threads.wait();  // at once: members still waking are shut out
      call.returned.store(true);
      ASSERT_LE(call.runs.load(), started - 1);
    }
  }  // joins the threads: every run has ended
  for (const Call& call : calls) ASSERT_EQ(call.late.load(), 0);
}

// A job that waits for every member (a barrier, as in a period of the simulation).
void wait_for_every_member(std::atomic<int>& arrived, int members) {
  arrived.fetch_add(1);
  while (arrived.load() < members) std::this_thread::yield();
}

// Through the worker team: a job that waits for the others gets every member once per team, on
// as many threads as the team has, however often teams follow each other, also after the
// threads were shut down.
TEST(ParkedThreads, WorkerTeamsRunOnThemAndSurviveAShutdown) {
  for (int round = 0; round < 2; ++round) {
    for (int call = 0; call < 100; ++call) {
      WorkerTeam team({.threads = 4, .cpus = 4}, 100);
      std::vector<std::atomic<int>> ran(4);
      std::atomic<int> arrived{0};
      team.run([&](std::int64_t b) {
        ran[static_cast<std::size_t>(b)].fetch_add(1);
        wait_for_every_member(arrived, 4);
      });
      for (const std::atomic<int>& r : ran) ASSERT_EQ(r.load(), 1) << "round " << round << ", call " << call;
    }
    shut_down_parked_threads();
  }
}

#if !defined(_WIN32)
// A child made by fork has no parked threads of its parent's: its teams start their own and
// give the same results. (A parallel pool of worker processes forks the host.)
TEST(ParkedThreads, AForkedChildStartsItsOwnThreads) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer stops a child that starts threads after a multi-threaded fork";
#endif
  // scripts/test-platforms sets it for its qemu-user runs: qemu-user itself fails an assertion
  // when a multi-threaded program forks.
  if (std::getenv("LIFECYCLE_TEST_EMULATOR") != nullptr) GTEST_SKIP() << "fork under " << std::getenv("LIFECYCLE_TEST_EMULATOR");
  const auto team_sum = [] {
    WorkerTeam team({.threads = 4, .cpus = 4}, 100);
    std::atomic<std::int64_t> sum{0};
    std::atomic<int> arrived{0};
    team.run([&](std::int64_t b) {
      sum.fetch_add(b + 1);
      wait_for_every_member(arrived, 4);
    });
    return sum.load();
  };
  ASSERT_EQ(team_sum(), 10);  // the parent's threads are parked now
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(team_sum() == 10 && team_sum() == 10 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(team_sum(), 10);
}
#endif

}  // namespace
}  // namespace lifecycle
