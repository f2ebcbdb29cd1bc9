// How one call's work runs on several threads: a team of the calling thread and parked threads
// that wait between calls (parked_threads.hpp), never more than the CPUs the process may use nor
// than the pieces of work. Members
// take their work in small claims from shared counters, so the results never depend on how many
// members there are: a thread the system will not start just leaves its claims to the others.
// Between claims the calling thread asks the host whether the call is to stop (Ctrl-C); the other
// members see the answer at their next claim. No member's work outlives run().
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "threads/parked_threads.hpp"
#include "threads/system_thread.hpp"

namespace lifecycle {

// The host's request to stop the running call, asked on the calling thread only.
struct StopRequest {
  bool (*requested)(const void* context) = nullptr;
  const void* context = nullptr;

  bool operator()() const { return requested != nullptr && requested(context); }
};

// How a call is to run: the threads the caller asks for, the host's stop request, and how the
// team's threads are started (tests refuse some).
struct TeamSettings {
  std::int64_t threads = 1;
  StopRequest stop{};
  ThreadStarter start_thread = start_system_thread;
  // The CPUs the team may use; 0 stands for usable_cpus(). Tests set it to run as many threads
  // as they ask for on a machine with fewer CPUs.
  std::int64_t cpus = 0;
};

// The CPUs the process may run on: its affinity mask on Linux, the processors of its affinity
// mask (or the active processors) on Windows, the active CPUs on macOS; at least 1.
std::int64_t usable_cpus();

// Thrown by WorkerTeam::run when the host asked the call to stop before its work was done.
struct CallStopped : std::exception {
  const char* what() const noexcept override { return "the call was stopped at the host's request"; }
};

class WorkerTeam {
 public:
  // A team for work that comes in `parts` pieces (at least one): the requested thread count
  // lowered to the usable CPUs and to the pieces.
  WorkerTeam(const TeamSettings& settings, std::int64_t parts);

  // Members planned, started or not; member 0 is the calling thread.
  std::int64_t size() const { return size_; }

  // Whether members are to stop taking work: asked before each claim. Member 0 first asks the
  // host.
  bool should_stop(std::int64_t member);
  // Whether a stop has been decided, without asking the host: for any thread.
  bool stopping() const { return stop_.load(std::memory_order_relaxed); }

  // Runs job(member) for members 1 .. size() - 1 on other threads and member 0 on the calling
  // thread. A member whose thread the system does not start (nor any after it) is handed
  // to left_out(member) before member 0 begins; its claims go to the others. A member whose
  // parked thread has not begun when member 0 returns is not run at all, so a job must leave no
  // work to the others once member 0 is done: it takes claims until none is left, or waits for
  // every member (a barrier). When every member that began has finished, the first exception a
  // member threw is rethrown (the others were told to stop), or CallStopped thrown if a stop was
  // requested. A job that waits for the other members must not throw. Members 1, 2, ... must not
  // allocate, nor throw in a module's call (an exception is allocated on its thread): with glibc
  // a thread's first allocation gives it a heap of its own for the process's life
  // (system_thread.hpp), so a job takes its storage from the caller.
  template <class Job, class LeftOut>
  void run(Job&& job, LeftOut&& left_out);
  template <class Job>
  void run(Job&& job) {
    run(job, [](std::int64_t) {});
  }

 private:
  void record_failure(std::exception_ptr failure) noexcept;
  void throw_if_unfinished();

  std::int64_t size_;
  StopRequest stop_request_;
  ThreadStarter start_thread_;
  std::atomic<bool> stop_{false};
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

template <class Job, class LeftOut>
void WorkerTeam::run(Job&& job, LeftOut&& left_out) {
  const auto member = [this, &job](std::int64_t b) noexcept {
    try {
      job(b);
    } catch (...) {
      record_failure(std::current_exception());
    }
  };
  const auto run_member = [](void* context, std::int64_t b) { (*static_cast<decltype(member)*>(context))(b); };
  const MemberJob member_job{run_member, const_cast<void*>(static_cast<const void*>(&member))};
  // With the system's threads the members run on parked threads, which outlive the call; a
  // test's own starter, or a team started while another runs, gets threads of the call's own.
  ParkedThreads* parked = size_ > 1 && start_thread_ == start_system_thread ? claim_parked_threads() : nullptr;
  std::vector<SystemThread> threads;
  std::int64_t started = 1;
  if (parked != nullptr) {
    started = parked->begin(size_, member_job);
  } else {
    try {
      threads.reserve(static_cast<std::size_t>(size_ - 1));
      for (; started < size_; ++started) threads.push_back(start_thread_(started, member_job));
    } catch (const std::system_error&) {
      // Fewer threads: the members started so far take the work of the rest.
    } catch (const std::bad_alloc&) {
    }
  }
  for (std::int64_t b = started; b < size_; ++b) left_out(b);
  member(0);
  if (parked != nullptr) {
    parked->wait();
    parked->release();
  }
  for (SystemThread& t : threads) t.join();
  throw_if_unfinished();
}

}  // namespace lifecycle
