#include "solvers/period_solver.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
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
          bits(r.band_transfer), bits(r.log_transfer_factor), r.affordability_on_transfer_cash ? 1u : 0u,
          address(p.asset_grid), address(p.choice_grid), address(p.housing_grid)};
}

// A claim: states [first_state, end_state) of the slices at positions first .. first + count - 1
// of the groups' order (all of one group).
struct Claim {
  std::int64_t group;
  std::int64_t first, count;
  std::int64_t first_state, end_state;
};

// The batch's slices grouped by utility key, and the claims of the batch: per group, its slices
// in runs of up to slices_per_claim, each run's states in runs of states_per_claim. The groups
// keep nothing per slice when every slice has the same key (the slices then form one group in
// batch order), and otherwise the order of the slices and, while they are sorted, the words of
// their keys that differ between slices.
class SliceGroups {
 public:
  SliceGroups(const SliceSource& slices, std::int64_t states)
      : states_(states), state_runs_((states + states_per_claim - 1) / states_per_claim) {
    const std::int64_t n = slices.count;
    const UtilityKey first = utility_key(slices(0));
    std::vector<int> varying;  // the key words in which some slice differs from slice 0
    for (std::int64_t k = 1; k < n && static_cast<std::size_t>(varying.size()) < first.size(); ++k) {
      const UtilityKey key = utility_key(slices(k));
      for (int w = 0; w < static_cast<int>(first.size()); ++w)
        if (key[w] != first[w] && std::find(varying.begin(), varying.end(), w) == varying.end()) varying.push_back(w);
    }
    std::sort(varying.begin(), varying.end());
    if (varying.empty()) {
      group_begin_ = {0, n};
      claims_before_ = {0, claims_of(n)};
      largest_ = n;
      return;
    }
    // Slices sorted by the differing words of their keys (the others are equal in every slice),
    // which orders them as their whole keys do; ties in batch order.
    const auto words = static_cast<std::int64_t>(varying.size());
    std::vector<std::uint64_t> keys;
    size_storage(keys, n * words);
    for (std::int64_t k = 0; k < n; ++k) {
      const UtilityKey key = utility_key(slices(k));
      for (std::int64_t w = 0; w < words; ++w) keys[k * words + w] = key[varying[w]];
    }
    const auto key_of = [&](std::int64_t k) { return keys.data() + k * words; };
    const auto same = [&](std::int64_t a, std::int64_t b) {
      return std::equal(key_of(a), key_of(a) + words, key_of(b));
    };
    size_storage(order_, n);
    for (std::int64_t k = 0; k < n; ++k) order_[k] = k;
    std::sort(order_.begin(), order_.end(), [&](std::int64_t a, std::int64_t b) {
      if (same(a, b)) return a < b;
      return std::lexicographical_compare(key_of(a), key_of(a) + words, key_of(b), key_of(b) + words);
    });
    std::int64_t groups = 1;
    for (std::int64_t i = 1; i < n; ++i) groups += same(order_[i], order_[i - 1]) ? 0 : 1;
    size_storage(group_begin_, groups + 1);
    size_storage(claims_before_, groups + 1);
    for (std::int64_t i = 1, g = 0; i <= n; ++i) {
      if (i < n && same(order_[i], order_[i - 1])) continue;
      const std::int64_t size = i - group_begin_[g];
      largest_ = std::max(largest_, size);
      claims_before_[g + 1] = claims_before_[g] + claims_of(size);
      group_begin_[++g] = i;
    }
  }

  std::int64_t claims() const { return claims_before_.back(); }
  // The most slices one claim holds.
  std::int64_t run_length() const { return std::min(largest_, slices_per_claim); }
  // The batch index of the slice at a position of the groups' order.
  std::int64_t slice_at(std::int64_t position) const { return order_.empty() ? position : order_[position]; }

  Claim claim(std::int64_t c) const {
    const auto group = std::upper_bound(claims_before_.begin(), claims_before_.end(), c) - claims_before_.begin() - 1;
    const std::int64_t local = c - claims_before_[group];
    const std::int64_t first_slice = group_begin_[group] + local / state_runs_ * slices_per_claim;
    const std::int64_t first_state = local % state_runs_ * states_per_claim;
    return {.group = group,
            .first = first_slice,
            .count = std::min(slices_per_claim, group_begin_[group + 1] - first_slice),
            .first_state = first_state,
            .end_state = std::min(states_, first_state + states_per_claim)};
  }

 private:
  // The claims of a group of `size` slices.
  std::int64_t claims_of(std::int64_t size) const {
    return (size + slices_per_claim - 1) / slices_per_claim * state_runs_;
  }

  std::int64_t states_;
  std::int64_t state_runs_;  // runs of states_per_claim states in a slice
  std::int64_t largest_ = 0;
  // Batch indices, group by group, ascending within a group; empty for the order 0, 1, ...
  std::vector<std::int64_t> order_;
  std::vector<std::int64_t> group_begin_;    // group g is positions group_begin_[g] .. group_begin_[g + 1] - 1
  std::vector<std::int64_t> claims_before_;  // claims of the groups before g, and the total last
};

// Where the arrays of a step lie in its part of the team's storage, in doubles: end to end, each
// on whole lines and a line apart, so that arrays used together are never a multiple of 4 KB
// apart (loads would wait for unrelated stores). Continuation terms, one block of n_housing
// columns of `stride` doubles per slice of a run: lower, weighted_difference. The flow utilities
// of the current state's columns and the kernel's scratch: utility, decline, scratch. Per choice
// point, the running maxima over next housing (ChoiceMaxima), reused from slice to slice and
// state to state without clearing: best, best_housing, best_decline. And (h_j + d)^(1 - a) per
// current housing state j: housing_power.
struct StepLayout {
  StepLayout(std::int64_t run_length, std::int64_t n_choice, std::int64_t n_housing)
      : stride(whole_lines_of_doubles(n_choice)) {
    const auto place = [&](std::int64_t& offset, std::int64_t n) {
      offset = doubles;
      doubles += whole_lines_of_doubles(n) + 8;
    };
    place(lower, run_length * stride * n_housing);
    place(weighted_difference, run_length * stride * n_housing);
    place(utility, stride * n_housing);
    place(decline, stride * n_housing);
    place(housing_power, n_housing);
    for (std::int64_t* array : {&best, &best_housing, &best_decline, &scratch}) place(*array, n_choice);
  }

  std::int64_t stride;  // n_choice rounded up to whole cache lines: each column's arrays start on one
  std::int64_t lower = 0, weighted_difference = 0, utility = 0, decline = 0, housing_power = 0;
  std::int64_t best = 0, best_housing = 0, best_decline = 0, scratch = 0;
  std::int64_t doubles = 0;  // the whole part, whole lines
};

// Column records per member: four are three whole cache lines.
static_assert(4 * sizeof(ColumnUtilities) % 64 == 0);
std::int64_t column_records(std::int64_t n_housing) { return (n_housing + 3) / 4 * 4; }

// The Bellman step of one stream of claims: the constants of the group it is set to, the
// continuation terms of the slices of its run and the scratch storage of its states. Its storage
// is part of the team's, which the calling thread allocates before the team starts; start(), on
// the thread of the member that uses the step, writes its first values, so that the member
// faults in its own pages but allocates nothing. On cache lines of its own, as each member writes
// its step's constants.
class alignas(64) PeriodStep {
 public:
  PeriodStep(const SliceSource& slices, const SliceGroups& groups, const PeriodProblem& shape,
             const StepLayout& layout, double* storage, ColumnUtilities* columns, double consumption_floor,
             PowPath pow_path)
      : slices_(slices),
        groups_(groups),
        layout_(layout),
        n_choice_(shape.n_choice),
        stride_(layout.stride),
        n_housing_(shape.n_housing),
        consumption_floor_(consumption_floor),
        kernels_(column_kernels(pow_path)),
        storage_(storage),
        columns_(columns) {
    size_storage(run_, groups.run_length());
  }

  // Zeroes the storage and points the column records at their arrays; before the first claim.
  void start() {
    std::uninitialized_fill_n(storage_, layout_.doubles, 0.0);
    std::uninitialized_value_construct_n(columns_, n_housing_);
    for (std::int64_t m = 0; m < n_housing_; ++m)
      columns_[m] = {.utility = array(layout_.utility) + m * stride_,
                     .decline = array(layout_.decline) + m * stride_,
                     .scratch = array(layout_.scratch)};
  }

  // Sets the step to the group and run of slices of a claim.
  void set_claim(const Claim& claim) {
    if (claim.group == group_ && claim.first == run_first_ && claim.count == run_size_) return;
    run_first_ = claim.first;
    run_size_ = claim.count;
    for (std::int64_t b = 0; b < run_size_; ++b) run_[b] = slices_(groups_.slice_at(run_first_ + b));
    if (claim.group != group_) set_group(claim.group, run_[0]);
    for (std::int64_t b = 0; b < run_size_; ++b) set_continuation(static_cast<std::size_t>(b), run_[b].problem);
  }

  // Solves the states of the run's slices with flat index o + j * n_asset = first, ..., end - 1:
  // the first maximum over choice points, reported as grid values (docs/period_solve_plain.md, "The
  // maximisation order: the first maximum wins"; docs/period_solve_plain.md, "Outputs are grid
  // values, not indices").
  void solve_states(std::int64_t first, std::int64_t end) {
    const PeriodProblem& p = run_[0].problem;
    const auto run_size = static_cast<std::size_t>(run_size_);
    for (std::int64_t state = first; state < end; ++state) {
      const std::int64_t j = state / p.n_asset;
      // A run of one slice folds each utility as it is valued; a longer run values them once for all.
      if (run_size > 1) value_utilities(state % p.n_asset, j);
      for (std::size_t b = 0; b < run_size; ++b) {
        if (run_size > 1) {
          fold_columns(b);
        } else {
          value_and_fold_columns(state % p.n_asset, j);
        }
        const IndexedMaximum top = max_with_index({array(layout_.best), static_cast<std::size_t>(n_choice_)});
        const std::int64_t s = top.index;
        const PeriodSolution& out = run_[b].solution;
        out.value[state] = top.value;
        out.asset_choice[state] = p.choice_grid[s];
        out.housing_choice[state] = array(layout_.best_housing)[s];
        if (!out.decline_flag.empty()) out.decline_flag[state] = array(layout_.best_decline)[s];
      }
    }
  }

 private:
  double* array(std::int64_t offset) const { return storage_ + offset; }

  // The constants of a group, from one of its slices: the floor utility at the first housing
  // value (docs/period_solve_plain.md, "Feasibility, the consumption floor and the floor utility").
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
                  .affordability_on_transfer_cash = r.affordability_on_transfer_cash,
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
      array(layout_.housing_power)[j] = housing_term(p.housing_grid[j], p.housing_shift, p.alpha);
  }

  // Continuation term of choice point S in next housing state m of the run's slice b, at
  // S + m * stride_ of its block, split as the lower node's value and the weighted difference to
  // the upper node; a choice's value is (u + lower) + weighted_difference, the written order of
  // the sum (docs/period_solve_plain.md, "Flow utility and the value of a choice").
  void set_continuation(std::size_t b, const PeriodProblem& p) {
    double* lower = array(layout_.lower) + static_cast<std::int64_t>(b) * stride_ * n_housing_;
    double* weighted_difference = array(layout_.weighted_difference) + static_cast<std::int64_t>(b) * stride_ * n_housing_;
    for (std::int64_t m = 0; m < p.n_housing; ++m) {
      const double* column = p.continuation.data() + m * p.n_asset;
      for (std::int64_t s = 0; s < p.n_choice; ++s) {
        const std::int64_t i = p.bracket_index[s] - 1;
        lower[s + m * stride_] = column[i];
        weighted_difference[s + m * stride_] = (column[i + 1] - column[i]) * p.bracket_weight[s];
      }
    }
  }

  // The cash of state (o, j) in the column of next housing state m (docs/period_solve_plain.md,
  // "The budget of a choice point"; docs/period_solve_screen.md, "Two budgets: with and without
  // the transfer").
  ColumnCash column_cash(std::int64_t o, std::int64_t j, std::int64_t m) const {
    const PeriodProblem& p = run_[0].problem;
    const double returns = p.gross_return * p.asset_grid[o];
    const double base_plain = income_plain_ + returns;
    const double base_transfer = income_transfer_ + returns;
    ColumnCash cash{.cash = base_plain, .transfer_cash = base_transfer, .housing_power = array(layout_.housing_power)[j]};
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
    return {.lower = array(layout_.lower) + at,
            .weighted_difference = array(layout_.weighted_difference) + at,
            .housing_choice = run_[b].problem.housing_grid[m],
            .first = m == 0};
  }

  // The flow utilities of the columns m = 0, 1, ... of state (o, j), shared by the run's slices.
  void value_utilities(std::int64_t o, std::int64_t j) {
    for (std::int64_t m = 0; m < n_housing_; ++m) kernels_.utilities(constants_, column_cash(o, j, m), columns_[m]);
  }

  // Folds the columns m = 0, 1, ... of the state whose utilities are valued, with the
  // continuation of the run's slice b, into the maxima over next housing.
  void fold_columns(std::size_t b) {
    ChoiceMaxima maxima{array(layout_.best), array(layout_.best_housing), array(layout_.best_decline)};
    for (std::int64_t m = 0; m < n_housing_; ++m) kernels_.fold(constants_, columns_[m], choice_column(b, m), maxima);
  }

  // Values the columns m = 0, 1, ... of state (o, j) and folds them, with the continuation of
  // the run's only slice, into the maxima over next housing.
  void value_and_fold_columns(std::int64_t o, std::int64_t j) {
    ChoiceMaxima maxima{array(layout_.best), array(layout_.best_housing), array(layout_.best_decline)};
    for (std::int64_t m = 0; m < n_housing_; ++m)
      kernels_.value_and_fold(constants_, column_cash(o, j, m), columns_[0], choice_column(0, m), maxima);
  }

  const SliceSource& slices_;
  const SliceGroups& groups_;
  StepLayout layout_;
  std::int64_t n_choice_;
  std::int64_t stride_;  // layout_.stride
  std::int64_t n_housing_;
  double consumption_floor_;
  ColumnKernels kernels_;
  std::int64_t group_ = -1;  // the group the constants are of, -1 before the first
  // The slices of the run: positions run_first_ .. run_first_ + run_size_ - 1 of the groups' order.
  std::vector<PeriodSlice> run_;
  std::int64_t run_first_ = -1, run_size_ = 0;
  ColumnConstants constants_;
  double income_plain_ = 0.0;     // income - outlay
  double income_transfer_ = 0.0;  // income + transfer
  double* storage_;           // layout_.doubles
  ColumnUtilities* columns_;  // n_housing_: columns_[m] views column m's part of the utilities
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
  solve_period_batch({.count = static_cast<std::int64_t>(slices.size()),
                      .context = slices.data(),
                      .slice = [](const void* context, std::int64_t k) {
                        return static_cast<const PeriodSlice*>(context)[k];
                      }},
                     consumption_floor, settings);
}

void solve_period_batch(const SliceSource& slices, double consumption_floor, const SolverSettings& settings) {
  if (slices.count < 1) return;
  const PeriodSlice shape = slices(0);
  if (shape.problem.n_housing < 1 || shape.problem.n_asset < 1) return;
  const std::int64_t states = shape.problem.n_asset * shape.problem.n_housing;
  const SliceGroups groups(slices, states);
  WorkerTeam team(settings.team, groups.claims());
  // Each member takes the next unclaimed claim until none is left, so a thread that starts late,
  // is slowed down by other work on the machine or never starts solves fewer of them. A state's
  // outputs depend on that state and its slice alone: the results are the same whichever member
  // solves it, and with whichever slices of its group (docs/period_solve_plain.md, "Threads:
  // `'Threads', n`"). The storage of every member's step is allocated here, in one block of
  // doubles and one of column records (one of each per call, which the C library reuses from call
  // to call), so that no team thread allocates (threads/system_thread.hpp) and a shortage of
  // memory is reported before any thread starts.
  const std::int64_t members = team.size();
  const std::int64_t n_housing = shape.problem.n_housing;
  const StepLayout layout(groups.run_length(), shape.problem.n_choice, n_housing);
  const UnwrittenStorage<double> storage(members * layout.doubles);
  const UnwrittenStorage<ColumnUtilities> columns(members * column_records(n_housing));
  std::vector<PeriodStep> steps;
  steps.reserve(static_cast<std::size_t>(members));
  for (std::int64_t b = 0; b < members; ++b)
    steps.emplace_back(slices, groups, shape.problem, layout, storage.data() + b * layout.doubles,
                       columns.data() + b * column_records(n_housing), consumption_floor, settings.pow_path);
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
