// Threads that wait between calls for the members of the next team. Starting and joining threads
// costs from a few hundred microseconds to milliseconds per call on a virtual machine, which is
// much of a call that takes a few milliseconds; parked threads are woken instead. They run no
// host code, allocate nothing (system_thread.hpp), so that between calls each holds only its small
// stack, are started only when a team asks for more than there are, and are all joined by
// shut_down_parked_threads, which the gateways register with the host to run when it unloads the
// module (mexAtExit), and which unmaps their stacks. A child process made by fork has none of its
// parent's threads: its first team starts threads of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "threads/system_thread.hpp"

namespace lifecycle {

class ParkedThreads {
 public:
  explicit ParkedThreads(ThreadStarter start);
  // Tells every thread to end and joins it; no team may be running.
  ~ParkedThreads();
  ParkedThreads(const ParkedThreads&) = delete;
  ParkedThreads& operator=(const ParkedThreads&) = delete;

  // Hands members 1 .. s - 1 of a team of `size` to parked threads, starting threads where
  // fewer are parked, and returns s: size, or less when the system refused a thread. The caller
  // then runs member 0 and finally calls wait(). One team at a time.
  std::int64_t begin(std::int64_t size, MemberJob job);
  // Closes the team to members that have not begun yet, and returns when every member that
  // began has finished. A thread the system wakes late (it may wait behind another thread for
  // its processor) then finds the team closed and runs nothing: by the time member 0 has
  // finished, a member taking its work in claims finds none left.
  void wait();

  // Whether a team is running on these threads, for the one that would start another.
  bool try_claim() { return !claimed_.exchange(true, std::memory_order_acquire); }
  void release() { claimed_.store(false, std::memory_order_release); }

  std::int64_t parked() const { return static_cast<std::int64_t>(threads_.size()); }

 private:
  void serve(std::int64_t member);
  // Admits a member to the current team unless wait() has closed it; under mutex_.
  bool admit();

  ThreadStarter start_;
  std::vector<SystemThread> threads_;  // thread k serves member k + 1
  std::atomic<bool> claimed_{false};
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<std::uint64_t> generation_{0};  // one more for every team run, and at shutdown
  bool quit_ = false;
  MemberJob job_;
  std::int64_t members_ = 0;  // members of the current run, member 0 included
  // Members admitted to the current run and not yet finished, plus `closed` once wait() has
  // closed the run; reset by begin.
  static constexpr std::int64_t closed = std::int64_t{1} << 62;
  std::atomic<std::int64_t> admitted_{0};
};

// The parked threads of this process (made on first use), or null when another team is using
// them; a non-null result must be given back with release().
ParkedThreads* claim_parked_threads();

// Joins and frees the parked threads of this process; the next team starts new ones.
void shut_down_parked_threads();

}  // namespace lifecycle
