// What a team of threads costs a call before any work is done: threads started and joined for the
// call (as a test's own thread starter does) against the threads parked between calls, for teams
// whose members have nothing to do. The difference is what parked threads save every call.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/fastest_repetition.hpp"
#include "threads/worker_team.hpp"

namespace {

using lifecycle::WorkerTeam;

using lifecycle::MemberJob;
using lifecycle::SystemThread;

// The system's threads under another name, so that the team starts them for the call.
SystemThread start_for_the_call(std::int64_t member, MemberJob job) { return lifecycle::start_system_thread(member, job); }

void BM_team_threads_of_the_call(benchmark::State& state) {
  const std::int64_t threads = state.range(0);
  for (auto _ : state) {
    WorkerTeam team({.threads = threads, .start_thread = start_for_the_call, .cpus = threads}, threads);
    team.run([](std::int64_t) {});
  }
}

void BM_team_parked_threads(benchmark::State& state) {
  const std::int64_t threads = state.range(0);
  for (auto _ : state) {
    WorkerTeam team({.threads = threads, .cpus = threads}, threads);
    team.run([](std::int64_t) {});
  }
}

BENCHMARK(BM_team_threads_of_the_call)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Apply(report_fastest_repetition);
BENCHMARK(BM_team_parked_threads)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Apply(report_fastest_repetition);

}  // namespace

BENCHMARK_MAIN();
