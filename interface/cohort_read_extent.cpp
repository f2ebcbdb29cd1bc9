// How far cohort_run reads each input (interface/cohort_read_extent.hpp).
#include "interface/cohort_read_extent.hpp"

#include <algorithm>
#include <limits>

#include "simulator/stages.hpp"

namespace lifecycle::cohort {

std::int64_t product(std::initializer_list<std::int64_t> factors) {
  std::int64_t result = 1;
  for (const std::int64_t f : factors) {
    if (f <= 0) return 0;
    if (result > std::numeric_limits<std::int64_t>::max() / f) return std::numeric_limits<std::int64_t>::max();
    result *= f;
  }
  return result;
}

ReadExtent::ReadExtent(const CohortInputs& in)
    : N_(in.n_agents),
      L_(in.retirement_period),
      nL_(in.n_log_earnings),
      nA_(in.n_assets),
      nE_(in.n_average_earnings),
      nH_(in.n_housing) {
  const auto set = [this](Extent e, std::int64_t units) { units_[static_cast<std::size_t>(e)] = units; };
  set(Extent::always, 1);
  if (in.n_agents < 1) return;
  const std::int64_t L = in.retirement_period, W = in.window_length, T = in.n_periods;
  const StagePeriods stages = stage_periods(L, W, T);
  const std::int64_t to_retirement = std::max<std::int64_t>(0, std::min(L, T - 1));
  set(Extent::grid, 1);
  set(Extent::agents, in.n_agents);
  set(Extent::loop_periods, T - 1);
  set(Extent::to_retirement, to_retirement);
  set(Extent::to_retirement_runs, to_retirement > 0 ? 1 : 0);
  set(Extent::before_retirement, std::max<std::int64_t>(0, std::min(L - 1, T - 1)));
  set(Extent::all_periods, T);
  // Agents start in status 1 or 3, so newly non-working agents (status 2) first occur in period 2,
  // and early retirees (status 4) in the period after an award to a newly non-working agent
  // (docs/cohort_run.md, "What each stage reads").
  const bool retirement_period_runs = !stages.retirement_period.empty();
  const PeriodRange newly_non_working{std::max<std::int64_t>(stages.window.first, 2), stages.window.last};
  const PeriodRange early_retired{newly_non_working.first + 1, stages.window.last};
  const auto last_column = [&](const PeriodRange& periods) { return periods.empty() ? 0 : periods.last - (L - W); };
  set(Extent::award_periods, newly_non_working.empty() ? 0 : newly_non_working.last);
  set(Extent::window_columns, last_column(stages.window));
  set(Extent::newly_non_working_window_columns, last_column(newly_non_working));
  // The window tables of shock state 0 are read at L too, in column W.
  set(Extent::newly_non_working_columns,
      retirement_period_runs ? std::max(last_column(newly_non_working), W) : last_column(newly_non_working));
  // At L early retirees exist once a window period had newly non-working agents to award.
  set(Extent::early_retiree_columns,
      retirement_period_runs && !newly_non_working.empty() ? W : last_column(early_retired));
  // Retired columns T - 1 - L and, in the final pass, q.
  set(Extent::retired_columns, std::max(stages.retired.empty() ? 0 : T - 1 - L, std::int64_t{in.final_column}));
}

std::int64_t ReadExtent::axis_length(Axis axis) const {
  switch (axis) {
    case Axis::none: return 1;
    case Axis::N: return N_;
    case Axis::L: return L_;
    case Axis::nL: return nL_;
    case Axis::nA: return nA_;
    case Axis::nE: return nE_;
    case Axis::nH: return nH_;
    case Axis::two: return 2;
  }
  return 1;
}

std::int64_t ReadExtent::unit_elements(const ShapeRule& rule) const {
  const auto [a, b, c, d] = rule.axes;
  return product({axis_length(a), axis_length(b), axis_length(c), axis_length(d)});
}

std::int64_t ReadExtent::demanded_length(Rule rule) const {
  const ShapeRule& r = shape_rule(rule);
  return product({unit_elements(r), units(r.extent)});
}

}  // namespace lifecycle::cohort
