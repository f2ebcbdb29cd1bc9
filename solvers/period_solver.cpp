#include "solvers/period_solver.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "kernels/utility.hpp"

namespace lifecycle {
namespace {

// Everything about a call that does not depend on the current state.
struct CallConstants {
  double consumption_floor;
  double floor_utility;      // value of every infeasible choice, without continuation
  double exponent;           // 1 - sigma
  double consumption_scale;  // exp(log_consumption_scale)
  double transfer_factor;    // exp(log_transfer_factor)
  // Continuation term of choice point S in next housing state m, at S + m * n_choice, split as
  // the lower node's value and the weighted difference to the upper node; a choice's value is
  // (u + lower) + weighted_difference, the written order of the sum.
  std::vector<double> lower;
  std::vector<double> weighted_difference;
  std::vector<double> housing_power;  // (h_j + d)^(1 - a) per current housing state j
};

// Scratch storage of one stream of states, allocated once and reused without clearing.
struct Workspace {
  std::vector<double> choice_value;  // V, n_choice x n_housing
  std::vector<double> decline;       // D, n_choice x n_housing (transfer solvers)
  std::vector<double> best;          // per choice point: best value over next housing
  std::vector<std::int32_t> best_housing;
  // A run of choice points being valued: consumption and utility of each option.
  std::vector<double> consumption, consumption_without, utility, utility_without, scratch;
  std::vector<char> without_feasible;
};

class PeriodStep {
 public:
  PeriodStep(const PeriodProblem& p, const TransferRegions& r, double consumption_floor, PowPath pow_path)
      : p_(p), r_(r), n_choice_(p.n_choice), has_decline_(r.lower_end > 0) {
    c_.consumption_floor = consumption_floor;
    c_.exponent = 1.0 - p.sigma;
    c_.consumption_scale = std::exp(p.log_consumption_scale);
    c_.transfer_factor = std::exp(r.log_transfer_factor);
    utility_ = {p.utility_scale, c_.exponent, c_.consumption_scale, p.alpha, pow_path};
    c_.floor_utility = flow_utility(consumption_floor, p.housing_grid[0], p.utility_scale, c_.exponent,
                                    c_.consumption_scale, p.alpha, p.housing_shift, 1.0);
    const std::int64_t terms = p.n_choice * p.n_housing;
    c_.lower.resize(terms);
    c_.weighted_difference.resize(terms);
    for (std::int64_t m = 0; m < p.n_housing; ++m) {
      const double* column = p.continuation.data() + m * p.n_asset;
      for (std::int64_t s = 0; s < p.n_choice; ++s) {
        const std::int64_t i = p.bracket_index[s] - 1;
        c_.lower[s + m * n_choice_] = column[i];
        c_.weighted_difference[s + m * n_choice_] = (column[i + 1] - column[i]) * p.bracket_weight[s];
      }
    }
    c_.housing_power.resize(p.n_housing);
    for (std::int64_t j = 0; j < p.n_housing; ++j)
      c_.housing_power[j] = housing_term(p.housing_grid[j], p.housing_shift, p.alpha);
  }

  Workspace make_workspace() const {
    const std::int64_t cells = n_choice_ * p_.n_housing;
    Workspace w;
    w.choice_value.resize(cells);
    if (has_decline_) w.decline.resize(cells);
    w.best.resize(n_choice_);
    w.best_housing.resize(n_choice_);
    for (std::vector<double>* run : {&w.consumption, &w.consumption_without, &w.utility, &w.utility_without, &w.scratch})
      run->resize(n_choice_);
    w.without_feasible.resize(n_choice_);
    return w;
  }

  // Solves the states with flat index o + j * n_asset = first, first + stride, ... below end.
  void solve_states(std::int64_t first, std::int64_t end, std::int64_t stride, Workspace& w,
                    const PeriodSolution& out) const {
    for (std::int64_t state = first; state < end; state += stride) {
      const std::int64_t o = state % p_.n_asset;
      const std::int64_t j = state / p_.n_asset;
      solve_state(o, j, w);
      const IndexedMaximum top = max_with_index(w.best);
      const std::int64_t s = top.index;
      const std::int64_t m = w.best_housing[s];
      out.value[state] = top.value;
      out.asset_choice[state] = p_.choice_grid[s];
      out.housing_choice[state] = p_.housing_grid[m];
      if (!out.decline_flag.empty()) out.decline_flag[state] = has_decline_ ? w.decline[s + m * n_choice_] : 0.0;
    }
  }

 private:
  // Fills column m of V for state (o, j), then reduces V's rows into best / best_housing.
  void solve_state(std::int64_t o, std::int64_t j, Workspace& w) const {
    const double returns = p_.gross_return * p_.asset_grid[o];
    const double base_plain = (p_.income - p_.outlay) + returns;
    const double base_transfer = (p_.income + r_.transfer) + returns;
    const double housing_power = c_.housing_power[j];
    for (std::int64_t m = 0; m < p_.n_housing; ++m) {
      double cash = base_plain;
      double transfer_cash = base_transfer;
      if (m != j) {
        const double move = (p_.housing_grid[j] - p_.housing_grid[m]) - p_.moving_cost;
        cash = base_plain + move;
        transfer_cash = base_transfer + move;
      }
      const std::int64_t offset = m * n_choice_;
      double* column = w.choice_value.data() + offset;
      if (has_decline_) std::fill_n(w.decline.data() + offset, r_.lower_end, 0.0);
      const double shortcut_cash = r_.shortcut_on_transfer_cash ? transfer_cash : cash;
      if (shortcut_cash - p_.choice_grid[0] < 0) {
        std::fill_n(column, n_choice_, c_.floor_utility);
        continue;
      }
      value_lower_region(cash, transfer_cash, housing_power, offset, column, w.decline.data() + offset, w);
      value_plain_run(cash + r_.band_transfer, r_.lower_end, r_.band_end, housing_power, offset, column, w);
      value_plain_run(cash, r_.band_end, n_choice_, housing_power, offset, column, w);
    }
    row_max_with_index(w.choice_value, n_choice_, p_.n_housing, w.best, w.best_housing);
  }

  // Choice points [begin, end) with one option at the given cash: the scan stops at the first
  // infeasible point (the grid is ascending, so consumption only falls further), the feasible
  // run before it is valued in one batch and the rest of the range is worth the floor utility.
  void value_plain_run(double cash, std::int64_t begin, std::int64_t end, double housing_power,
                       std::int64_t offset, double* column, Workspace& w) const {
    std::int64_t stop = begin;
    for (; stop < end; ++stop) {
      const double consumption = cash - p_.choice_grid[stop];
      if (consumption < c_.consumption_floor) break;
      w.consumption[stop - begin] = consumption;
    }
    const auto n = static_cast<std::size_t>(stop - begin);
    flow_utility_run(std::span(w.consumption).first(n), housing_power, utility_, 1.0, w.utility, w.scratch);
    for (std::int64_t s = begin; s < stop; ++s)
      column[s] = (w.utility[s - begin] + c_.lower[offset + s]) + c_.weighted_difference[offset + s];
    std::fill(column + stop, column + end, c_.floor_utility);
  }

  // The lower region: the transfer option decides feasibility; where the no-transfer option is
  // feasible too and strictly better, it is taken and the point's decline flag is set.
  void value_lower_region(double cash, double transfer_cash, double housing_power, std::int64_t offset,
                          double* column, double* decline, Workspace& w) const {
    std::int64_t stop = 0;
    for (; stop < r_.lower_end; ++stop) {
      const double with_transfer = transfer_cash - p_.choice_grid[stop];
      if (with_transfer < c_.consumption_floor) break;
      const double without = cash - p_.choice_grid[stop];
      w.consumption[stop] = with_transfer;
      w.without_feasible[stop] = !(without < c_.consumption_floor);
      // An infeasible no-transfer option is never compared; any positive stand-in keeps its
      // power on the fast path.
      w.consumption_without[stop] = w.without_feasible[stop] ? without : 1.0;
    }
    const auto n = static_cast<std::size_t>(stop);
    flow_utility_run(std::span(w.consumption).first(n), housing_power, utility_, c_.transfer_factor, w.utility,
                     w.scratch);
    flow_utility_run(std::span(w.consumption_without).first(n), housing_power, utility_, 1.0, w.utility_without,
                     w.scratch);
    for (std::int64_t s = 0; s < stop; ++s) {
      double u = w.utility[s];
      if (w.without_feasible[s] && w.utility_without[s] > u) {
        u = w.utility_without[s];
        decline[s] = 1.0;
      }
      column[s] = (u + c_.lower[offset + s]) + c_.weighted_difference[offset + s];
    }
    std::fill(column + stop, column + r_.lower_end, c_.floor_utility);
  }

  const PeriodProblem& p_;
  const TransferRegions& r_;
  std::int64_t n_choice_;
  bool has_decline_;
  CallConstants c_;
  UtilityParameters utility_;
};

}  // namespace

void solve_period_problem(const PeriodProblem& problem, const TransferRegions& regions,
                          double consumption_floor, const PeriodSolution& solution,
                          const SolverSettings& settings) {
  if (problem.n_housing < 1 || problem.n_asset < 1) return;
  const PeriodStep step(problem, regions, consumption_floor, settings.pow_path);
  const std::int64_t states = problem.n_asset * problem.n_housing;
  // Thread b takes every n-th state from state b: richer states (more feasible choices) are
  // spread over all threads.
  const std::int64_t n = std::clamp<std::int64_t>(settings.threads, 1, states);
  // Every workspace is allocated here, on the calling thread, so an allocation failure surfaces
  // before any thread starts; the threads themselves cannot fail.
  std::vector<Workspace> workspaces;
  workspaces.reserve(n);
  for (std::int64_t b = 0; b < n; ++b) workspaces.push_back(step.make_workspace());
  {
    std::vector<std::jthread> workers;
    workers.reserve(n - 1);
    for (std::int64_t b = 1; b < n; ++b)
      workers.emplace_back([&, b] { step.solve_states(b, states, n, workspaces[b], solution); });
    step.solve_states(0, states, n, workspaces[0], solution);
  }  // the workers join here
}

}  // namespace lifecycle
