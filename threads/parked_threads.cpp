#include "threads/parked_threads.hpp"

#include <new>
#include <system_error>

#include "threads/spin_pause.hpp"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace lifecycle {
namespace {

// Polls before a waiting thread sleeps: some tens of microseconds, enough for the next claim of a
// team that is still running, short enough not to keep a core busy between calls.
constexpr int spin_limit = 4096;

std::atomic<ParkedThreads*> process_threads{nullptr};

#if !defined(_WIN32)
// In a child made by fork the parent's threads do not exist, and their mutexes may be held for
// ever: the child forgets them (their storage is never freed) and starts its own.
void forget_parent_threads() { process_threads.store(nullptr, std::memory_order_relaxed); }
#endif

}  // namespace

ParkedThreads::ParkedThreads(ThreadStarter start) : start_(start) {}

ParkedThreads::~ParkedThreads() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  for (SystemThread& t : threads_) t.join();
}

std::int64_t ParkedThreads::begin(std::int64_t size, MemberJob job) {
  const auto serve_member = [](void* context, std::int64_t member) { static_cast<ParkedThreads*>(context)->serve(member); };
  try {
    // Room for every thread first: a started thread is never left without its place.
    threads_.reserve(static_cast<std::size_t>(size - 1));
    while (parked() < size - 1) threads_.push_back(start_(parked() + 1, {serve_member, this}));
  } catch (const std::system_error&) {
    // Fewer threads: the members that have one take the work of the rest.
  } catch (const std::bad_alloc&) {
  }
  const std::int64_t members = std::min(size, parked() + 1);
  {
    const std::lock_guard lock(mutex_);
    job_ = job;
    members_ = members;
    admitted_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  return members;
}

void ParkedThreads::wait() {
  if (admitted_.fetch_or(closed, std::memory_order_acq_rel) == 0) return;
  for (int i = 0; i < spin_limit; ++i) {
    if (admitted_.load(std::memory_order_acquire) == closed) return;
    pause_while_spinning();
  }
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return admitted_.load(std::memory_order_acquire) == closed; });
}

bool ParkedThreads::admit() {
  std::int64_t seen = admitted_.load(std::memory_order_relaxed);
  do {
    if (seen >= closed) return false;
  } while (!admitted_.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed));
  return true;
}

void ParkedThreads::serve(std::int64_t member) {
  std::uint64_t seen = 0;
  for (;;) {
    int spins = 0;
    while (generation_.load(std::memory_order_acquire) == seen && spins < spin_limit) {
      pause_while_spinning();
      ++spins;
    }
    MemberJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
      seen = generation_.load(std::memory_order_relaxed);
      if (quit_) return;
      if (member >= members_) continue;  // a smaller team: nothing for this thread
      if (!admit()) continue;            // the team has finished without this member
      job = job_;
    }
    job.run(job.context, member);
    // The last member to finish after the caller closed the team wakes the caller; under the
    // mutex, so that the wake-up cannot fall between the caller's test and its sleep.
    if (admitted_.fetch_sub(1, std::memory_order_acq_rel) == closed + 1) {
      const std::lock_guard lock(mutex_);
      done_.notify_one();
    }
  }
}

ParkedThreads* claim_parked_threads() {
  ParkedThreads* threads = process_threads.load(std::memory_order_acquire);
  if (threads == nullptr) {
#if !defined(_WIN32)
    static const int registered = pthread_atfork(nullptr, nullptr, forget_parent_threads);
    (void)registered;
#endif
    auto* made = new ParkedThreads(start_system_thread);
    if (process_threads.compare_exchange_strong(threads, made, std::memory_order_acq_rel)) {
      threads = made;
    } else {
      delete made;  // another thread made them first
    }
  }
  return threads->try_claim() ? threads : nullptr;
}

void shut_down_parked_threads() { delete process_threads.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace lifecycle
