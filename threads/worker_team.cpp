#include "threads/worker_team.hpp"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX 1  // as MinGW's C++ library defines it, so that the two agree
#endif
#include <windows.h>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace lifecycle {
namespace {

// The platform's count of usable CPUs, or 0 where it has none to give.
std::int64_t cpus_of_process() {
#if defined(__linux__)
  // A fixed-size mask covers 1024 CPUs; on a larger machine the call fails and the fallback
  // below counts them.
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) return CPU_COUNT(&mask);
#elif defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    std::int64_t n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  return static_cast<std::int64_t>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
#elif defined(__APPLE__)
  int n = 0;
  std::size_t size = sizeof n;
  if (sysctlbyname("hw.activecpu", &n, &size, nullptr, 0) == 0) return n;
#endif
  return 0;
}

}  // namespace

std::int64_t usable_cpus() {
  const std::int64_t n = cpus_of_process();
  if (n > 0) return n;
  return std::max<std::int64_t>(1, std::thread::hardware_concurrency());
}

WorkerTeam::WorkerTeam(const TeamSettings& settings, std::int64_t parts)
    : size_(std::max<std::int64_t>(1, std::min({settings.threads, settings.cpus > 0 ? settings.cpus : usable_cpus(), parts}))),
      stop_request_(settings.stop),
      start_thread_(settings.start_thread) {}

bool WorkerTeam::should_stop(std::int64_t member) {
  if (member == 0 && !stopping() && stop_request_()) stop_.store(true, std::memory_order_relaxed);
  return stopping();
}

void WorkerTeam::record_failure(std::exception_ptr failure) noexcept {
  {
    const std::lock_guard lock(failure_mutex_);
    if (!failure_) failure_ = failure;
  }
  stop_.store(true, std::memory_order_relaxed);
}

void WorkerTeam::throw_if_unfinished() {
  if (failure_) std::rethrow_exception(failure_);
  if (stopping()) throw CallStopped{};
}

}  // namespace lifecycle
