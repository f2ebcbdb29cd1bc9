#include "threads/system_thread.hpp"

#include <cerrno>
#include <cfenv>
#include <memory>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX 1  // as MinGW's C++ library defines it, so that the two agree
#endif
#include <windows.h>
#include <process.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// glibc 2.34 moved these from libpthread into the C library under a new version; the versions
// they had before are still there, and they are what the modules ask for, so that a module built
// on a newer distribution still loads with glibc 2.29 (scripts/check-glibc-versions). A host
// program that uses threads has libpthread loaded on those releases.
#if defined(__GLIBC__) && defined(__x86_64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.2.5");
__asm__(".symver pthread_attr_setstack,pthread_attr_setstack@GLIBC_2.2.5");
#elif defined(__GLIBC__) && defined(__aarch64__)
__asm__(".symver pthread_create,pthread_create@GLIBC_2.17");
__asm__(".symver pthread_join,pthread_join@GLIBC_2.17");
__asm__(".symver pthread_attr_setstack,pthread_attr_setstack@GLIBC_2.17");
#endif

namespace lifecycle {

struct SystemThread::Started {
  MemberJob job;
  std::int64_t member;
  // The starting thread's floating-point environment, which the thread takes on as POSIX threads
  // do; a Windows thread would start with the system's default (with MinGW, a precision of the
  // x87 unit other than the calling thread's, which changes the bits of its std::pow).
  std::fenv_t environment{};
#if defined(_WIN32)
  HANDLE handle = nullptr;
#else
  pthread_t handle{};
  // The thread's stack, mapped here and unmapped once the thread is joined, so that it leaves no
  // address space behind (the C library would keep the stacks of ended threads for reuse): a
  // guard page that stops the process on an overflow, then thread_stack_bytes of stack.
  void* mapping = nullptr;
  std::size_t mapped_bytes = 0;
#endif
};

namespace {

#if defined(_WIN32)
unsigned __stdcall run_started(void* context) {
#else
void* run_started(void* context) {
#endif
  const auto& started = *static_cast<const SystemThread::Started*>(context);
  std::fesetenv(&started.environment);
  started.job.run(started.job.context, started.member);
  return 0;
}

#if !defined(_WIN32)
// Starts the thread of `started` on a stack of its own, or returns the system's error number.
int start_on_own_stack(SystemThread::Started& started) {
  const auto guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_STACK)
  flags |= MAP_STACK;
#endif
  void* mapping = mmap(nullptr, guard + thread_stack_bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (mapping == MAP_FAILED) return errno;
  int error = mprotect(mapping, guard, PROT_NONE) == 0 ? 0 : errno;
  pthread_attr_t attributes;
  if (error == 0) error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstack(&attributes, static_cast<char*>(mapping) + guard, thread_stack_bytes);
    if (error == 0) error = pthread_create(&started.handle, &attributes, run_started, &started);
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    munmap(mapping, guard + thread_stack_bytes);
    return error;
  }
  started.mapping = mapping;
  started.mapped_bytes = guard + thread_stack_bytes;
  return 0;
}
#endif

}  // namespace

void SystemThread::join() {
  if (started_ == nullptr) return;
#if defined(_WIN32)
  WaitForSingleObject(started_->handle, INFINITE);
  CloseHandle(started_->handle);
#else
  pthread_join(started_->handle, nullptr);
  munmap(started_->mapping, started_->mapped_bytes);
#endif
  delete started_;
  started_ = nullptr;
}

SystemThread start_system_thread(std::int64_t member, MemberJob job) {
  auto started = std::make_unique<SystemThread::Started>(SystemThread::Started{.job = job, .member = member});
  std::fegetenv(&started->environment);
#if defined(_WIN32)
  // The size reserves the stack's address space, which the system frees when the thread ends;
  // its pages are committed as the thread uses them.
  const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(thread_stack_bytes), run_started,
                                               started.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  started->handle = reinterpret_cast<HANDLE>(handle);
#else
  if (const int error = start_on_own_stack(*started); error != 0)
    throw std::system_error(error, std::generic_category(), "pthread_create");
#endif
  return SystemThread(started.release());
}

}  // namespace lifecycle
