// The threads of the system that a team's members run on. Each is started with a small stack of
// the library's own size instead of the system's default (8 MB of address space per thread on
// Linux), and runs a job that the caller describes by a function and a context, so that starting
// one allocates on the calling thread only: with glibc, a thread's first malloc or free gives it
// a heap arena of its own, 64 MB of address space kept until the process ends, which is why no
// member of a team allocates (docs/threads.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lifecycle {

// What a team member's thread runs: run(context, member).
struct MemberJob {
  void (*run)(void* context, std::int64_t member) = nullptr;
  void* context = nullptr;
};

// The stack of each thread the library starts: a member's deepest use, measured on every
// module's tests, was 8 KB in the test programs and 38 KB in Octave, whose threads' static TLS
// sits at the top of the stack (bench/results/2027-01-02-thread-address-space.md); the rest is
// margin. The sanitizers' instrumented frames are larger.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LIFECYCLE_SANITIZED_FRAMES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(LIFECYCLE_SANITIZED_FRAMES)
inline constexpr std::size_t thread_stack_bytes = std::size_t{1} << 20;
#else
inline constexpr std::size_t thread_stack_bytes = std::size_t{256} << 10;
#endif

// A started thread, joined by join() or at the latest by the destructor. Its start record is
// allocated by the thread that starts it and freed by the one that joins it.
class SystemThread {
 public:
  struct Started;

  SystemThread() = default;
  explicit SystemThread(Started* started) : started_(started) {}
  SystemThread(SystemThread&& other) noexcept : started_(other.started_) { other.started_ = nullptr; }
  ~SystemThread() { join(); }

  bool joinable() const { return started_ != nullptr; }
  // Waits for the thread's job to return and frees its start record.
  void join();

 private:
  Started* started_ = nullptr;
};

// Starts a thread with a stack of thread_stack_bytes running job.run(job.context, member). Throws
// std::system_error when the system refuses the thread, std::bad_alloc when its start record
// does not fit.
SystemThread start_system_thread(std::int64_t member, MemberJob job);

// How the threads of a team are started: start_system_thread, or a test's stand-in that refuses
// some members or counts them.
using ThreadStarter = SystemThread (*)(std::int64_t member, MemberJob job);

}  // namespace lifecycle
