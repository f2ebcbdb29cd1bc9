#include "solvers/period_solver.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "kernels/exact_exp.hpp"
#include "kernels/utility.hpp"
#include "kernels/working_storage.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle {
namespace {

// States a thread claims at a time: a few dozen microseconds of work for one slice, and one cache
// line of each output (within a slice), so that two threads seldom write to the same line.
constexpr std::int64_t states_per_claim = 8;
// Slices of a group that one claim solves together, each state's flow utilities computed once
// for all of them: enough to make the powers a small part of the work, few enough to keep a
// claim short and the continuation terms of its slices in cache.
constexpr std::int64_t slices_per_claim = 16;

// Every per-slice input of the flow utilities, as bit patterns (NaN payloads included), and the
// grids it reads by address: slices with equal keys have the same flow utility at every (state,
// next housing, choice point), only their continuations differ.
using UtilityKey = std::array<std::uint64_t, 18>;

UtilityKey utility_key(const PeriodSlice& slice) {
  const PeriodProblem& p = slice.problem;
  const TransferRegions& r = slice.regions;
  const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  const auto address = [](std::span<const double> v) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(v.data()));
  };
  return {bits(p.income), bits(p.gross_return), bits(p.sigma), bits(p.log_consumption_scale), bits(p.outlay),
          bits(p.utility_scale), bits(p.alpha), bits(p.housing_shift), bits(p.moving_cost),
          static_cast<std::uint64_t>(r.lower_end), static_cast<std::uint64_t>(r.band_end), bits(r.transfer),
          bits(r.band_transfer), bits(r.log_transfer_factor), r.shortcut_on_transfer_cash ? 1u : 0u,
          address(p.asset_grid), address(p.choice_grid), address(p.housing_grid)};
}

// A claim: states [first_state, end_state) of the slices `run` (batch indices, all of one group).
struct Claim {
  std::int64_t group;
  std::span<const std::int64_t> run;
  std::int64_t first_state, end_state;
};

// The batch's slices grouped by utility key, and the claims of the batch: per group, its slices
// in runs of up to slices_per_claim, each run's states in runs of states_per_claim.
class SliceGroups {
 public:
  SliceGroups(std::span<const PeriodSlice> slices, std::int64_t states)
      : states_(states), state_runs_((states + states_per_claim - 1) / states_per_claim) {
    const auto n = static_cast<std::int64_t>(slices.size());
    std::vector<UtilityKey> keys;
    size_storage(keys, n);
    for (std::int64_t k = 0; k < n; ++k) keys[k] = utility_key(slices[k]);
    size_storage(order_, n);
    for (std::int64_t k = 0; k < n; ++k) order_[k] = k;
    std::sort(order_.begin(), order_.end(),
              [&](std::int64_t a, std::int64_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
    size_storage(group_begin_, n + 1);
    size_storage(claims_before_, n + 1);
    std::int64_t groups = 0;
    for (std::int64_t i = 1; i <= n; ++i) {
      if (i < n && keys[order_[i]] == keys[order_[i - 1]]) continue;
      const std::int64_t size = i - group_begin_[groups];
      largest_ = std::max(largest_, size);
      claims_before_[groups + 1] = claims_before_[groups] + (size + slices_per_claim - 1) / slices_per_claim * state_runs_;
      group_begin_[++groups] = i;
    }
    group_begin_.resize(groups + 1);
    claims_before_.resize(groups + 1);
  }

  std::int64_t claims() const { return claims_before_.back(); }
  // The most slices one claim holds.
  std::int64_t run_length() const { return std::min(largest_, slices_per_claim); }

  Claim claim(std::int64_t c) const {
    const auto group = std::upper_bound(claims_before_.begin(), claims_before_.end(), c) - claims_before_.begin() - 1;
    const std::int64_t local = c - claims_before_[group];
    const std::int64_t first_slice = group_begin_[group] + local / state_runs_ * slices_per_claim;
    const std::int64_t first_state = local % state_runs_ * states_per_claim;
    return {.group = group,
            .run = std::span<const std::int64_t>(order_).subspan(
                first_slice, std::min(slices_per_claim, group_begin_[group + 1] - first_slice)),
            .first_state = first_state,
            .end_state = std::min(states_, first_state + states_per_claim)};
  }

 private:
  std::int64_t states_;
  std::int64_t state_runs_;  // runs of states_per_claim states in a slice
  std::int64_t largest_ = 0;
  std::vector<std::int64_t> order_;          // batch indices, group by group, ascending within a group
  std::vector<std::int64_t> group_begin_;    // group g is order_[group_begin_[g] .. group_begin_[g + 1])
  std::vector<std::int64_t> claims_before_;  // claims of the groups before g, and the total last
};

// The Bellman step of one stream of claims: the constants of the group it is set to, the
// continuation terms of the slices of its run and the scratch storage of its states. Its storage
// is allocated by the constructor, in two blocks, on the calling thread before the team starts,
// and sized within them by start(), on the thread of the member that uses the step, which thus
// writes its first values and faults in its pages itself but allocates nothing. The step and its
// blocks are on cache lines of their own, as each member writes its own.
class alignas(64) PeriodStep {
 public:
  PeriodStep(std::span<const PeriodSlice> slices, std::int64_t run_length, double consumption_floor,
             PowPath pow_path)
      : slices_(slices),
        n_choice_(slices[0].problem.n_choice),
        stride_(whole_lines_of_doubles(n_choice_)),
        n_housing_(slices[0].problem.n_housing),
        consumption_floor_(consumption_floor),
        kernels_(column_kernels(pow_path)) {
    // The arrays end to end, each on whole lines and a line apart, so that arrays used together
    // are never a multiple of 4 KB apart (loads would wait for unrelated stores).
    std::int64_t end = 0;
    const auto place = [&](std::int64_t& offset, std::int64_t n) {
      offset = end;
      end += whole_lines_of_doubles(n) + 8;
    };
    place(lower_, run_length * stride_ * n_housing_);
    place(weighted_difference_, run_length * stride_ * n_housing_);
    place(utility_, stride_ * n_housing_);
    place(decline_, stride_ * n_housing_);
    place(housing_power_, n_housing_);
    for (std::int64_t* array : {&best_, &best_housing_, &best_decline_, &scratch_}) place(*array, n_choice_);
    reserve_storage(storage_, end);
    reserve_storage(columns_, n_housing_);
  }

  // Sizes and zeroes the storage; before the step's first claim.
  void start() {
    storage_.resize(storage_.capacity());
    columns_.resize(static_cast<std::size_t>(n_housing_));
    for (std::int64_t m = 0; m < n_housing_; ++m)
      columns_[m] = {.utility = array(utility_) + m * stride_, .decline = array(decline_) + m * stride_, .scratch = array(scratch_)};
  }

  // Sets the step to the group and run of slices of a claim.
  void set_claim(const Claim& claim) {
    if (claim.group != group_) set_group(claim.group, slices_[claim.run[0]]);
    if (claim.run.data() == run_.data() && claim.run.size() == run_.size()) return;
    run_ = claim.run;
    for (std::size_t b = 0; b < run_.size(); ++b) set_continuation(b, slices_[run_[b]].problem);
  }

  // Solves the states of the run's slices with flat index o + j * n_asset = first, ..., end - 1.
  void solve_states(std::int64_t first, std::int64_t end) {
    const PeriodProblem& p = slices_[run_[0]].problem;
    for (std::int64_t state = first; state < end; ++state) {
      const std::int64_t j = state / p.n_asset;
      // A run of one slice folds each utility as it is valued; a longer run values them once for all.
      if (run_.size() > 1) value_utilities(state % p.n_asset, j);
      for (std::size_t b = 0; b < run_.size(); ++b) {
        if (run_.size() > 1) {
          fold_columns(b);
        } else {
          value_and_fold_columns(state % p.n_asset, j);
        }
        const IndexedMaximum top = max_with_index({array(best_), static_cast<std::size_t>(n_choice_)});
        const std::int64_t s = top.index;
        const PeriodSolution& out = slices_[run_[b]].solution;
        out.value[state] = top.value;
        out.asset_choice[state] = p.choice_grid[s];
        out.housing_choice[state] = array(best_housing_)[s];
        if (!out.decline_flag.empty()) out.decline_flag[state] = array(best_decline_)[s];
      }
    }
  }

 private:
  double* array(std::int64_t offset) { return storage_.data() + offset; }
  const double* array(std::int64_t offset) const { return storage_.data() + offset; }

  // The constants of a group, from one of its slices.
  void set_group(std::int64_t group, const PeriodSlice& slice) {
    group_ = group;
    const PeriodProblem& p = slice.problem;
    const TransferRegions& r = slice.regions;
    const double exponent = 1.0 - p.sigma;
    const double consumption_scale = exact_exp(p.log_consumption_scale);
    constants_ = {.choice_grid = p.choice_grid.data(),
                  .n_choice = p.n_choice,
                  .lower_end = r.lower_end,
                  .band_end = r.band_end,
                  .band_transfer = r.band_transfer,
                  .shortcut_on_transfer_cash = r.shortcut_on_transfer_cash,
                  .consumption_floor = consumption_floor_,
                  .floor_utility = flow_utility(consumption_floor_, p.housing_grid[0], p.utility_scale, exponent,
                                                consumption_scale, p.alpha, p.housing_shift, 1.0),
                  .consumption_scale = consumption_scale,
                  .transfer_factor = exact_exp(r.log_transfer_factor),
                  .alpha = p.alpha,
                  .utility_scale = p.utility_scale,
                  .exponent = exponent};
    income_plain_ = p.income - p.outlay;
    income_transfer_ = p.income + r.transfer;
    for (std::int64_t j = 0; j < p.n_housing; ++j)
      array(housing_power_)[j] = housing_term(p.housing_grid[j], p.housing_shift, p.alpha);
  }

  // Continuation term of choice point S in next housing state m of the run's slice b, at
  // S + m * stride_ of its block, split as the lower node's value and the weighted difference to
  // the upper node; a choice's value is (u + lower) + weighted_difference, the written order of
  // the sum.
  void set_continuation(std::size_t b, const PeriodProblem& p) {
    double* lower = array(lower_) + static_cast<std::int64_t>(b) * stride_ * n_housing_;
    double* weighted_difference = array(weighted_difference_) + static_cast<std::int64_t>(b) * stride_ * n_housing_;
    for (std::int64_t m = 0; m < p.n_housing; ++m) {
      const double* column = p.continuation.data() + m * p.n_asset;
      for (std::int64_t s = 0; s < p.n_choice; ++s) {
        const std::int64_t i = p.bracket_index[s] - 1;
        lower[s + m * stride_] = column[i];
        weighted_difference[s + m * stride_] = (column[i + 1] - column[i]) * p.bracket_weight[s];
      }
    }
  }

  // The cash of state (o, j) in the column of next housing state m.
  ColumnCash column_cash(std::int64_t o, std::int64_t j, std::int64_t m) const {
    const PeriodProblem& p = slices_[run_[0]].problem;
    const double returns = p.gross_return * p.asset_grid[o];
    const double base_plain = income_plain_ + returns;
    const double base_transfer = income_transfer_ + returns;
    ColumnCash cash{.cash = base_plain, .transfer_cash = base_transfer, .housing_power = array(housing_power_)[j]};
    if (m != j) {
      const double move = (p.housing_grid[j] - p.housing_grid[m]) - p.moving_cost;
      cash.cash = base_plain + move;
      cash.transfer_cash = base_transfer + move;
    }
    return cash;
  }

  // Slice b's part of column m of a state.
  ChoiceColumn choice_column(std::size_t b, std::int64_t m) const {
    const std::int64_t at = (static_cast<std::int64_t>(b) * n_housing_ + m) * stride_;
    return {.lower = array(lower_) + at,
            .weighted_difference = array(weighted_difference_) + at,
            .housing_choice = slices_[run_[b]].problem.housing_grid[m],
            .first = m == 0};
  }

  // The flow utilities of the columns m = 0, 1, ... of state (o, j), shared by the run's slices.
  void value_utilities(std::int64_t o, std::int64_t j) {
    for (std::int64_t m = 0; m < n_housing_; ++m) kernels_.utilities(constants_, column_cash(o, j, m), columns_[m]);
  }

  // Folds the columns m = 0, 1, ... of the state whose utilities are valued, with the
  // continuation of the run's slice b, into the maxima over next housing.
  void fold_columns(std::size_t b) {
    ChoiceMaxima maxima{array(best_), array(best_housing_), array(best_decline_)};
    for (std::int64_t m = 0; m < n_housing_; ++m) kernels_.fold(constants_, columns_[m], choice_column(b, m), maxima);
  }

  // Values the columns m = 0, 1, ... of state (o, j) and folds them, with the continuation of
  // the run's only slice, into the maxima over next housing.
  void value_and_fold_columns(std::int64_t o, std::int64_t j) {
    ChoiceMaxima maxima{array(best_), array(best_housing_), array(best_decline_)};
    for (std::int64_t m = 0; m < n_housing_; ++m)
      kernels_.value_and_fold(constants_, column_cash(o, j, m), columns_[0], choice_column(0, m), maxima);
  }

  std::span<const PeriodSlice> slices_;
  std::int64_t n_choice_;
  std::int64_t stride_;  // n_choice_ rounded up to whole cache lines: each column's arrays start on one
  std::int64_t n_housing_;
  double consumption_floor_;
  ColumnKernels kernels_;
  std::int64_t group_ = -1;  // the group the constants are of, -1 before the first
  std::span<const std::int64_t> run_;
  ColumnConstants constants_;
  double income_plain_ = 0.0;     // income - outlay
  double income_transfer_ = 0.0;  // income + transfer
  // Offsets in storage_ of the arrays. Continuation terms, one block of n_housing columns of
  // stride_ doubles per slice of the run: lower_, weighted_difference_. The flow utilities of
  // the current state's columns (columns_[m] views column m's part) and the kernel's scratch:
  // utility_, decline_, scratch_. Per choice point, the running maxima over next housing
  // (ChoiceMaxima), reused from slice to slice and state to state without clearing: best_,
  // best_housing_, best_decline_. And (h_j + d)^(1 - a) per current housing state j:
  // housing_power_.
  std::int64_t lower_ = 0, weighted_difference_ = 0, utility_ = 0, decline_ = 0, scratch_ = 0;
  std::int64_t best_ = 0, best_housing_ = 0, best_decline_ = 0, housing_power_ = 0;
  CacheLineVector<double> storage_;
  CacheLineVector<ColumnUtilities> columns_;
};

}  // namespace

void solve_period_problem(const PeriodProblem& problem, const TransferRegions& regions,
                          double consumption_floor, const PeriodSolution& solution,
                          const SolverSettings& settings) {
  const PeriodSlice slice{problem, regions, solution};
  solve_period_slices({&slice, 1}, consumption_floor, settings);
}

void solve_period_slices(std::span<const PeriodSlice> slices, double consumption_floor,
                         const SolverSettings& settings) {
  if (slices.empty() || slices[0].problem.n_housing < 1 || slices[0].problem.n_asset < 1) return;
  const std::int64_t states = slices[0].problem.n_asset * slices[0].problem.n_housing;
  const SliceGroups groups(slices, states);
  WorkerTeam team({.threads = settings.threads, .stop = settings.stop, .start_thread = settings.start_thread, .cpus = settings.cpus},
                  groups.claims());
  // Each member takes the next unclaimed claim until none is left, so a thread that starts late,
  // is slowed down by other work on the machine or never starts solves fewer of them. A state's
  // outputs depend on that state and its slice alone: the results are the same whichever member
  // solves it, and with whichever slices of its group. Every member's step is allocated here, so
  // that no team thread allocates (threads/system_thread.hpp) and a shortage of memory is
  // reported before any thread starts.
  std::vector<PeriodStep> steps;
  steps.reserve(static_cast<std::size_t>(team.size()));
  for (std::int64_t b = 0; b < team.size(); ++b)
    steps.emplace_back(slices, groups.run_length(), consumption_floor, settings.pow_path);
  std::atomic<std::int64_t> next_claim{0};
  team.run([&](std::int64_t member) {
    PeriodStep& step = steps[static_cast<std::size_t>(member)];
    step.start();
    for (std::int64_t c = next_claim.fetch_add(1, std::memory_order_relaxed);
         !team.should_stop(member) && c < groups.claims(); c = next_claim.fetch_add(1, std::memory_order_relaxed)) {
      const Claim claim = groups.claim(c);
      step.set_claim(claim);
      step.solve_states(claim.first_state, claim.end_state);
    }
  });
}

}  // namespace lifecycle
