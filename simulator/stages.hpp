// Stages of life: which block a period runs, chosen by the period number alone (the same block
// for every agent), and the periods each block runs in a call. The period loop dispatches with
// stage_of; the contract check sizes the inputs with stage_periods.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lifecycle::cohort {

enum class Stage { working_life, window, retirement_period, retired };

// The block of loop period t, by the retirement period L and the window length W.
// (docs/cohort_run.md, "Statuses and what each stage does").
inline Stage stage_of(std::int64_t t, std::int64_t L, std::int64_t W) {
  if (t >= L) return t == L ? Stage::retirement_period : Stage::retired;
  return t > L - W ? Stage::window : Stage::working_life;
}

// Periods first .. last (empty when first > last).
struct PeriodRange {
  std::int64_t first = 1;
  std::int64_t last = 0;
  bool empty() const { return first > last; }
  bool contains(std::int64_t t) const { return first <= t && t <= last; }
};

// The loop periods 1 .. T - 1 of each block; together they cover the loop once.
struct StagePeriods {
  PeriodRange working_life, window, retirement_period, retired;
};

inline StagePeriods stage_periods(std::int64_t L, std::int64_t W, std::int64_t T) {
  const std::int64_t last = T - 1;
  StagePeriods s;
  s.working_life = {1, std::min({L - 1, L - W, last})};
  s.window = {std::max<std::int64_t>(1, L - W + 1), std::min(L - 1, last)};
  s.retirement_period = {std::max<std::int64_t>(1, L), std::min(L, last)};
  s.retired = {std::max<std::int64_t>(1, L + 1), last};
  return s;
}

}  // namespace lifecycle::cohort
