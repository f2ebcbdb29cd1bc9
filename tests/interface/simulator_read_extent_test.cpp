// How far cohort_run reads each input, measured rather than restated: every input is bound with
// exactly the length the contract check demands and copied into its own mapping, where a page
// that faults on any access begins at a chosen element; the simulation then runs in a child
// process. A demanded length is right when the call reads nothing past it and does read its last
// step (the last column of a table or schedule, the last period of a draw matrix or per-period
// vector, the last agent of a per-agent vector): a demand one step too long would refuse a valid
// call with tooShort, one step too short would let the simulation read past the array.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/simulator_fixture.hpp"

// Fenced copies need Linux's memory protection; the tests run natively on x86-64 only (not under
// an emulator, where hundreds of child processes would take long).
#if defined(__linux__) && defined(__x86_64__)
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace lifecycle::test_support {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The step of each input's length rule, in elements, and what one step is.
struct Step {
  std::int64_t elements;
  const char* name;
};

Step step_of(int k, const CohortShape& s) {
  using cohort::Rule;
  switch (cohort::interface_table.inputs[static_cast<std::size_t>(k - 1)].rule) {
    case Rule::full_before_retirement:
    case Rule::full_to_retirement:
    case Rule::full_window:
    case Rule::full_newly_non_working_window:
    case Rule::full_window_and_retirement: return {std::int64_t{s.nA} * s.nE * s.nL * s.nH, "column"};
    case Rule::reduced_early_retired:
    case Rule::reduced_retired: return {std::int64_t{s.nA} * s.nE * s.nH, "column"};
    case Rule::earnings_schedule: return {s.nL, "column"};  // over log earnings
    case Rule::early_retiree_schedule:
    case Rule::retired_schedule: return {s.nE, "column"};  // over average earnings
    case Rule::draws_before_retirement:
    case Rule::draws_to_retirement:
    case Rule::draws_loop_periods:
    case Rule::draws_award_periods: return {s.N, "period"};  // one draw per agent
    case Rule::non_labour_income: return {s.L, "column"};   // L x 2
    case Rule::per_agent: return {1, "agent"};
    default: return {1, "element"};
  }
}

// Every input whose length a rule sets: all but the counts, the scalars and the unread ones.
std::vector<int> length_ruled_inputs() {
  using cohort::Rule;
  std::vector<int> ruled;
  for (const cohort::CohortInput& input : cohort::interface_table.inputs)
    if (input.rule != Rule::count && input.rule != Rule::scalar && input.rule != Rule::unread)
      ruled.push_back(input.number);
  return ruled;
}

// A copy of an input in a mapping of its own, placed so that element `fence` begins a page;
// close() makes that page and the following ones, which hold the rest of the copy and a margin
// beyond its end, fault on any access.
class FencedCopy {
 public:
  FencedCopy(std::span<const double> values, std::int64_t fence) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto pages = [page](std::size_t bytes) { return (bytes + page - 1) / page * page; };
    const std::size_t before = static_cast<std::size_t>(fence) * sizeof(double);
    open_ = pages(before);
    closed_ = pages((values.size() - static_cast<std::size_t>(fence)) * sizeof(double) + 16 * page);
    void* base = mmap(nullptr, open_ + closed_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(base);
    data_ = reinterpret_cast<double*>(base_ + open_ - before);
    std::copy(values.begin(), values.end(), data_);
  }
  FencedCopy(const FencedCopy&) = delete;
  FencedCopy& operator=(const FencedCopy&) = delete;
  ~FencedCopy() { munmap(base_, open_ + closed_); }

  const double* data() const { return data_; }
  void close() const {
    if (mprotect(base_ + open_, closed_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  }

 private:
  char* base_ = nullptr;
  double* data_ = nullptr;
  std::size_t open_ = 0, closed_ = 0;
};

enum class Outcome { completed, faulted, failed };

// Runs the simulation on one thread in a child process, which writes no core file.
Outcome run_in_child(const cohort::CohortInputs& in) {
  std::vector<double> panel(static_cast<std::size_t>(in.n_agents * cohort::n_variables * in.n_periods));
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return Outcome::failed;
  if (pid == 0) {
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGSEGV, SIG_DFL);
    std::array<double, cohort::n_summary_sums> summary{};
    try {
      cohort::run_cohort(in, panel, summary, TeamSettings{.threads = 1});
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return Outcome::failed;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::completed;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) return Outcome::faulted;
  return Outcome::failed;
}

// A call of the shape with every length-ruled input cut to its demanded length.
struct TrimmedCall {
  CohortCall call;
  std::vector<std::int64_t> demanded = std::vector<std::int64_t>(cohort::n_inputs + 1, 0);

  explicit TrimmedCall(const CohortCall& full) : call(full) {
    for (int k : length_ruled_inputs()) {
      demanded[k] = full.shortest_accepted_length(k);
      call.real[k].resize(static_cast<std::size_t>(demanded[k]));
    }
  }

  // Runs the call with each input of `fences` (input, fence element) in a fenced copy.
  Outcome run_fenced(const std::vector<std::pair<int, std::int64_t>>& fences) const {
    std::vector<ArrayDescriptor> d = call.descriptors();
    std::vector<std::unique_ptr<FencedCopy>> copies;
    for (const auto& [k, fence] : fences) {
      copies.push_back(std::make_unique<FencedCopy>(call.real[k], fence));
      d[k - 1].data = copies.back()->data();
    }
    cohort::CohortInputs in;
    cohort::CohortOptions options;
    if (cohort::bind_inputs(d, 2, in, options)) return Outcome::failed;
    // Closed after the contract check, which reads the grids whole: only the simulation counts.
    for (const auto& copy : copies) copy->close();
    return run_in_child(in);
  }

  // The steps of input k the simulation reads, 0 to all demanded ones: the highest fence at which
  // the run faults, found by bisection.
  std::int64_t steps_read(int k, std::int64_t step) const {
    std::int64_t lo = 0, hi = demanded[k] / step;  // at least lo steps are read, at most hi
    while (lo < hi) {
      const std::int64_t mid = (lo + hi + 1) / 2;
      if (run_fenced({{k, (mid - 1) * step}}) == Outcome::faulted)
        lo = mid;
      else
        hi = mid - 1;
    }
    return lo;
  }
};

// Stage shapes: the window running or not, for one period or several, from period 1 or later;
// the retirement period and retired periods running or not; q within the retired columns or
// beyond them; T shorter than L.
const std::vector<std::pair<const char*, CohortShape>> stage_shapes = {
    {"every stage, q within the retired columns", {.N = 300, .T = 12, .L = 7, .q = 2, .W = 3, .S = 2, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"every stage, q beyond the retired columns", {.N = 300, .T = 10, .L = 5, .q = 7, .W = 3, .S = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"window from period 1", {.N = 300, .T = 9, .L = 4, .q = 3, .W = 6, .S = 5, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"window in period 1 only, then the retirement period", {.N = 300, .T = 6, .L = 2, .q = 2, .W = 3, .S = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"window of one period", {.N = 300, .T = 9, .L = 5, .q = 1, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"no window, retired periods", {.N = 300, .T = 9, .L = 4, .q = 2, .W = 1, .S = 2, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"retirement period last, no retired period", {.N = 300, .T = 7, .L = 6, .q = 3, .W = 3, .S = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T shorter than L, window of two periods", {.N = 300, .T = 8, .L = 9, .q = 2, .W = 4, .S = 3, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T shorter than L, window of one period", {.N = 300, .T = 6, .L = 9, .q = 1, .W = 5, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T shorter than L, no window", {.N = 300, .T = 6, .L = 9, .q = 1, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"retirement period first", {.N = 300, .T = 6, .L = 1, .q = 2, .W = 1, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"retired from period 1", {.N = 300, .T = 6, .L = 0, .q = 2, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T = 2, window from period 1", {.N = 300, .T = 2, .L = 3, .q = 1, .W = 4, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T = 2", {.N = 300, .T = 2, .L = 4, .q = 1, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T = 1", {.N = 300, .T = 1, .L = 3, .q = 2, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
};

TEST(CohortReadExtent, ReadsNothingPastAnyDemandedLength) {
  if (sanitized) GTEST_SKIP() << "the sanitizers take faults for their own";
  for (const auto& [what, shape] : stage_shapes) {
    const TrimmedCall trimmed(long_lived_cohort(shape, 23));
    std::vector<std::pair<int, std::int64_t>> at_the_end;
    for (int k : length_ruled_inputs()) at_the_end.emplace_back(k, trimmed.demanded[k]);
    if (trimmed.run_fenced(at_the_end) == Outcome::completed) continue;
    bool named = false;
    for (const auto& [k, end] : at_the_end) {
      if (trimmed.run_fenced({{k, end}}) == Outcome::completed) continue;
      ADD_FAILURE() << what << ": the simulation reads input " << k << " past the " << end << " elements demanded";
      named = true;
    }
    if (!named) ADD_FAILURE() << what << ": the run with every input fenced at its end did not complete";
  }
}

TEST(CohortReadExtent, ReadsTheLastStepOfEveryDemandedLength) {
  if (sanitized) GTEST_SKIP() << "the sanitizers take faults for their own";
  for (const auto& [what, shape] : stage_shapes) {
    const TrimmedCall trimmed(long_lived_cohort(shape, 23));
    for (int k : length_ruled_inputs()) {
      const Step step = step_of(k, shape);
      const std::int64_t demanded = trimmed.demanded[k];
      if (demanded == 0) continue;
      ASSERT_EQ(demanded % step.elements, 0) << what << ", input " << k;
      if (trimmed.run_fenced({{k, demanded - step.elements}}) == Outcome::faulted) continue;
      ADD_FAILURE() << what << ": input " << k << " is demanded for " << demanded / step.elements << " " << step.name
                    << "s, the simulation reads " << trimmed.steps_read(k, step.elements);
    }
  }
}

}  // namespace
}  // namespace lifecycle::test_support

#endif
