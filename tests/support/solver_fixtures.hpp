// Solver problems that own their data, a direct point-by-point reference evaluation, and
// bitwise comparison of solutions.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "interface/solver_modules.hpp"
#include "kernels/exact_exp.hpp"
#include "kernels/utility.hpp"
#include "solvers/period_solver.hpp"
#include "solvers/period_solvers.hpp"

namespace lifecycle::test_support {

struct ProblemData {
  std::vector<double> continuation, asset_grid, choice_grid, housing_grid, bracket_weight;
  std::vector<std::int32_t> bracket_index;
  PeriodProblem problem;  // views of the vectors above plus the scalars

  // Points the views at the vectors; call after filling or resizing them.
  void bind() {
    problem.continuation = continuation;
    problem.asset_grid = asset_grid;
    problem.choice_grid = choice_grid;
    problem.housing_grid = housing_grid;
    problem.bracket_index = bracket_index;
    problem.bracket_weight = bracket_weight;
    problem.n_asset = static_cast<std::int64_t>(asset_grid.size());
    problem.n_choice = static_cast<std::int64_t>(choice_grid.size());
    problem.n_housing = static_cast<std::int64_t>(housing_grid.size());
  }
};

// Brackets of an ascending choice grid on the asset grid: lower node (1-based, clamped to the
// last interval) and the weight inside it.
inline void place_on_asset_grid(ProblemData& d) {
  const auto n_asset = static_cast<std::int32_t>(d.asset_grid.size());
  d.bracket_index.clear();
  d.bracket_weight.clear();
  for (double x : d.choice_grid) {
    std::int32_t i = 1;
    while (i < n_asset - 1 && d.asset_grid[i] <= x) ++i;
    d.bracket_index.push_back(i);
    const double lo = d.asset_grid[i - 1], hi = d.asset_grid[i];
    d.bracket_weight.push_back(hi > lo ? (x - lo) / (hi - lo) : 0.0);
  }
}

// The standard problem of the benchmarks: ascending grids, a continuation increasing and
// concave in assets, housing values that make moving matter.
inline ProblemData standard_problem(std::int64_t n_asset, std::int64_t n_choice, std::int64_t n_housing) {
  ProblemData d;
  for (std::int64_t i = 0; i < n_asset; ++i) d.asset_grid.push_back(50.0 * i / (n_asset - 1));
  for (std::int64_t s = 0; s < n_choice; ++s) d.choice_grid.push_back(50.0 * s / (n_choice - 1));
  for (std::int64_t m = 0; m < n_housing; ++m) d.housing_grid.push_back(1.0 + 2.0 * m);
  for (std::int64_t m = 0; m < n_housing; ++m)
    for (std::int64_t i = 0; i < n_asset; ++i)
      d.continuation.push_back(-20.0 / (1.0 + d.asset_grid[i] + 0.5 * m) + 0.1 * m);
  place_on_asset_grid(d);
  d.bind();
  PeriodProblem& p = d.problem;
  p.income = 6.0;
  p.gross_return = 1.03;
  p.sigma = 2.0;
  p.log_consumption_scale = 0.1;
  p.outlay = 1.5;
  p.utility_scale = 1.2;
  p.alpha = 0.8;
  p.housing_shift = 0.5;
  p.moving_cost = 0.7;
  return d;
}

// A small random problem that exercises every branch: columns given up by the column affordability
// test, scans that stop inside each region, negative transfers and bands, equal housing values and
// grid ties.
// Up to max_choice choice points.
inline ProblemData random_problem(std::mt19937_64& rng, int max_choice = 24) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  ProblemData d;
  const int n_asset = 2 + pick(rng) % 7;
  const int n_choice = 1 + pick(rng) % max_choice;
  const int n_housing = 1 + pick(rng) % 4;
  double a = 0.0;
  for (int i = 0; i < n_asset; ++i) d.asset_grid.push_back(a += 0.2 + 3.0 * unit(rng));
  double g = -2.0 + 2.0 * unit(rng);
  for (int s = 0; s < n_choice; ++s) {
    d.choice_grid.push_back(g);
    if (pick(rng) % 5 != 0) g += 2.0 * unit(rng);  // some equal neighbours
  }
  const bool equal_houses = pick(rng) % 4 == 0;
  for (int m = 0; m < n_housing; ++m) d.housing_grid.push_back(equal_houses ? 2.0 : 0.5 + 4.0 * unit(rng));
  const bool flat = pick(rng) % 4 == 0;  // ties between next-housing states
  for (int m = 0; m < n_housing; ++m)
    for (int i = 0; i < n_asset; ++i) d.continuation.push_back(flat ? std::floor(i / 2.0) : -5.0 * unit(rng) + i);
  place_on_asset_grid(d);
  d.bind();
  PeriodProblem& p = d.problem;
  p.income = -2.0 + 10.0 * unit(rng);
  p.gross_return = 0.9 + 0.2 * unit(rng);
  p.sigma = pick(rng) % 3 == 0 ? 0.5 : 1.5 + 3.0 * unit(rng);
  p.log_consumption_scale = -0.5 + unit(rng);
  p.outlay = -1.0 + 4.0 * unit(rng);
  p.utility_scale = 0.5 + unit(rng);
  p.alpha = 0.3 + 0.7 * unit(rng);
  p.housing_shift = 0.1 + unit(rng);
  p.moving_cost = equal_houses && pick(rng) % 2 ? 0.0 : 2.0 * unit(rng);
  return d;
}

inline TransferRegions random_regions(std::mt19937_64& rng, std::int64_t n_choice, bool band) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::int64_t> point(0, n_choice);
  std::int64_t low = point(rng), high = band ? point(rng) : low;
  if (low > high) std::swap(low, high);
  return TransferRegions{.lower_end = low,
                         .band_end = high,
                         .transfer = -3.0 + 8.0 * unit(rng),
                         .band_transfer = band ? -2.0 + 5.0 * unit(rng) : 0.0,
                         .log_transfer_factor = -1.0 + 1.5 * unit(rng),
                         .affordability_on_transfer_cash = true};
}

// The transfer solvers' inputs for a problem and the regions they cut the choice grid into.
inline screen::Inputs screen_inputs(const PeriodProblem& p, const TransferRegions& r) {
  return {.problem = p,
          .threshold = static_cast<std::int32_t>(r.lower_end),
          .transfer = r.transfer,
          .log_transfer_factor = r.log_transfer_factor};
}

inline tiered::Inputs tiered_inputs(const PeriodProblem& p, const TransferRegions& r) {
  return {.problem = p,
          .threshold_low = static_cast<std::int32_t>(r.lower_end),
          .threshold_high = static_cast<std::int32_t>(r.band_end),
          .transfer = r.transfer,
          .band_transfer = r.band_transfer,
          .log_transfer_factor = r.log_transfer_factor};
}

// A batch of continuation slices over one problem's grids, counts and brackets: slice k has its
// own block of `block` continuation values (the first n_asset * n_housing of them are read) and
// its own per-call scalars and regions. Each scalar is either shared by every slice or drawn anew
// per slice, as a caller of the 'Slices' option may pass it.
struct SliceBatch {
  ProblemData grids;                   // the shared part; its continuation is not used
  std::int64_t block = 0;              // continuation elements per slice
  std::vector<double> continuation;    // slices * block
  std::vector<PeriodProblem> problems;  // per slice, viewing its block
  std::vector<TransferRegions> regions;

  std::int64_t slices() const { return static_cast<std::int64_t>(problems.size()); }
  std::int64_t cells() const { return grids.problem.n_asset * grids.problem.n_housing; }
};

inline SliceBatch random_batch(std::mt19937_64& rng, std::int64_t slices, int max_choice = 24) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  SliceBatch b;
  b.grids = random_problem(rng, max_choice);
  const PeriodProblem& base = b.grids.problem;
  b.block = b.cells() + static_cast<std::int64_t>(rng() % 3);
  for (std::int64_t k = 0; k < slices; ++k) {
    for (std::int64_t i = 0; i < b.block; ++i) b.continuation.push_back(-5.0 * unit(rng) + (i % base.n_asset));
    // A slice takes another random problem's scalars and regions, or keeps the first slice's,
    // scalar by scalar.
    PeriodProblem p = base;
    const PeriodProblem other = random_problem(rng, max_choice).problem;
    for (double PeriodProblem::*field :
         {&PeriodProblem::income, &PeriodProblem::gross_return, &PeriodProblem::sigma,
          &PeriodProblem::log_consumption_scale, &PeriodProblem::outlay, &PeriodProblem::utility_scale,
          &PeriodProblem::alpha, &PeriodProblem::housing_shift, &PeriodProblem::moving_cost})
      if (k > 0 && rng() % 2) p.*field = other.*field;
    b.problems.push_back(p);
    b.regions.push_back(k > 0 && rng() % 3 == 0 ? b.regions[0] : random_regions(rng, base.n_choice, true));
  }
  for (std::int64_t k = 0; k < slices; ++k)
    b.problems[k].continuation = std::span<const double>(b.continuation).subspan(k * b.block, b.cells());
  return b;
}

// A batch whose slices share six sets of per-slice scalars and regions, interleaved at random in
// slice order: 17, 16, 9, 3, 2 and 1 slices of a set, so that the runs of slices solved together
// end inside a set and at its edge. Set 1 differs from set 0 in a threshold only, sets 2 and 3
// have NaN incomes that differ in their payload only. Every slice has its own continuation.
inline SliceBatch grouped_batch(std::mt19937_64& rng, int max_choice = 24) {
  SliceBatch b = random_batch(rng, 6, max_choice);
  std::vector<PeriodProblem> sets = b.problems;
  std::vector<TransferRegions> set_regions = b.regions;
  sets[1] = sets[0];
  set_regions[1] = set_regions[0];
  TransferRegions& moved = set_regions[1];
  if (moved.band_end < b.grids.problem.n_choice) {
    ++moved.band_end;
  } else if (moved.lower_end > 0) {
    --moved.lower_end;
  } else {
    moved.lower_end = 1;
  }
  sets[3] = sets[2];
  set_regions[3] = set_regions[2];
  sets[2].income = std::bit_cast<double>(std::uint64_t{0x7ff8000000000001});
  sets[3].income = std::bit_cast<double>(std::uint64_t{0x7ff8000000000002});
  std::vector<int> set_of;
  const int sizes[] = {17, 16, 9, 3, 2, 1};
  for (int set = 0; set < 6; ++set) set_of.insert(set_of.end(), sizes[set], set);
  std::shuffle(set_of.begin(), set_of.end(), rng);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  b.continuation.clear();
  b.problems.clear();
  b.regions.clear();
  for (const int set : set_of) {
    for (std::int64_t i = 0; i < b.block; ++i)
      b.continuation.push_back(-5.0 * unit(rng) + (i % b.grids.problem.n_asset));
    b.problems.push_back(sets[set]);
    b.regions.push_back(set_regions[set]);
  }
  for (std::int64_t k = 0; k < b.slices(); ++k)
    b.problems[k].continuation = std::span<const double>(b.continuation).subspan(k * b.block, b.cells());
  return b;
}

// Owns the four output arrays of a solution.
struct SolutionData {
  std::vector<double> value, asset_choice, housing_choice, decline_flag;
  explicit SolutionData(std::int64_t cells)
      : value(cells), asset_choice(cells), housing_choice(cells), decline_flag(cells) {}
  PeriodSolution view() { return {value, asset_choice, housing_choice, decline_flag}; }
};

// Values every choice point of every state on its own: the column affordability test, then the rule of the
// point's region with the point's own feasibility test, no early exit and no hoisting; then the
// two first-maximum scans over an explicit matrix.
inline void reference_solve(const PeriodProblem& p, const TransferRegions& r, double floor, SolutionData& out) {
  if (p.n_asset < 1 || p.n_housing < 1) return;
  const double k = exact_exp(p.log_consumption_scale);
  const double e = 1.0 - p.sigma;
  const double f = exact_exp(r.log_transfer_factor);
  const auto u = [&](double c, double h, double factor) {
    return flow_utility(c, h, p.utility_scale, e, k, p.alpha, p.housing_shift, factor);
  };
  const double floor_utility = u(floor, p.housing_grid[0], 1.0);
  const std::int64_t nc = p.n_choice, nh = p.n_housing;
  std::vector<double> v(nc * nh), dflag(nc * nh);
  for (std::int64_t j = 0; j < nh; ++j) {
    for (std::int64_t o = 0; o < p.n_asset; ++o) {
      const double h = p.housing_grid[j];
      for (std::int64_t m = 0; m < nh; ++m) {
        const double move = m == j ? 0.0 : (p.housing_grid[j] - p.housing_grid[m]) - p.moving_cost;
        const double returns = p.gross_return * p.asset_grid[o];
        double cash = (p.income - p.outlay) + returns;
        double transfer_cash = (p.income + r.transfer) + returns;
        if (m != j) {
          cash = cash + move;
          transfer_cash = transfer_cash + move;
        }
        const double affordability_cash = r.affordability_on_transfer_cash ? transfer_cash : cash;
        for (std::int64_t s = 0; s < nc; ++s) {
          double& cell = v[s + m * nc];
          dflag[s + m * nc] = 0.0;
          cell = floor_utility;
          if (affordability_cash - p.choice_grid[0] < 0) continue;
          const std::int64_t i = p.bracket_index[s] - 1;
          const double* col = p.continuation.data() + m * p.n_asset;
          const double lower = col[i];
          const double diff = (col[i + 1] - col[i]) * p.bracket_weight[s];
          const double g = p.choice_grid[s];
          if (s < r.lower_end) {
            const double ca = transfer_cash - g, cb = cash - g;
            if (ca < floor) continue;
            double best = u(ca, h, f);
            if (!(cb < floor) && u(cb, h, 1.0) > best) {
              best = u(cb, h, 1.0);
              dflag[s + m * nc] = 1.0;
            }
            cell = (best + lower) + diff;
          } else {
            const double c = s < r.band_end ? (cash + r.band_transfer) - g : cash - g;
            if (c < floor) continue;
            cell = (u(c, h, 1.0) + lower) + diff;
          }
        }
      }
      std::vector<double> best(nc);
      std::vector<std::int64_t> where(nc);
      for (std::int64_t s = 0; s < nc; ++s) {
        std::vector<double> row(nh);
        for (std::int64_t m = 0; m < nh; ++m) row[m] = v[s + m * nc];
        const IndexedMaximum rm = max_with_index(row);
        best[s] = rm.value;
        where[s] = rm.index;
      }
      const IndexedMaximum top = max_with_index(best);
      const std::int64_t state = o + j * p.n_asset, m = where[top.index];
      out.value[state] = v[top.index + m * nc];
      out.asset_choice[state] = p.choice_grid[top.index];
      out.housing_choice[state] = p.housing_grid[m];
      out.decline_flag[state] = dflag[top.index + m * nc];
    }
  }
}

inline bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  return true;
}

inline bool same_solution(const SolutionData& a, const SolutionData& b) {
  return same_bits(a.value, b.value) && same_bits(a.asset_choice, b.asset_choice) &&
         same_bits(a.housing_choice, b.housing_choice) && same_bits(a.decline_flag, b.decline_flag);
}

}  // namespace lifecycle::test_support
