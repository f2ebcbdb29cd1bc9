// Stand-ins for the system and the host in tests of threaded calls: a thread starter that
// refuses chosen team members as a system short of threads would, and a stop request that answers
// yes after a given number of questions, as a host does once Ctrl-C is pressed.
#pragma once

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include "threads/worker_team.hpp"

namespace lifecycle::test_support {

// Refuses the thread of member `first_refused` and of every member after it.
template <std::int64_t first_refused>
SystemThread refuse_from(std::int64_t member, MemberJob job) {
  if (member >= first_refused) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return start_system_thread(member, job);
}

// Counts the threads started, across every call of the test.
inline std::atomic<std::int64_t> threads_started{0};
inline SystemThread count_started(std::int64_t member, MemberJob job) {
  threads_started.fetch_add(1);
  return start_system_thread(member, job);
}

// Answers yes from the question after the first `no_answers` on; remembers whether it was asked
// on any thread but the one that created it.
struct StopAfter {
  explicit StopAfter(std::int64_t no_answers) : left(no_answers) {}

  StopRequest request() const { return {&StopAfter::answer, this}; }

  mutable std::atomic<std::int64_t> left;
  mutable std::atomic<bool> asked_elsewhere{false};
  std::thread::id owner = std::this_thread::get_id();

 private:
  static bool answer(const void* context) {
    const auto* self = static_cast<const StopAfter*>(context);
    if (std::this_thread::get_id() != self->owner) self->asked_elsewhere = true;
    return self->left.fetch_sub(1) <= 0;
  }
};

}  // namespace lifecycle::test_support
