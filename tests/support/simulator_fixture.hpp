// cohort_run calls that own their 117 inputs: a plain cohort with simple constant tables that
// tests adjust to show one rule, and a synthetic cohort with smooth tables and random draws that
// visits every stage and status. Both bind through the real contract check.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/argument_reader.hpp"
#include "kernels/exact_exp.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"

namespace lifecycle::test_support {

using cohort::Variable;

// Sizes and stage boundaries of a call (inputs 1 to 9 and 77).
struct CohortShape {
  std::int32_t N = 2, T = 4, L = 3, q = 1, W = 1, S = 0, nL = 2, nA = 3, nE = 2, nH = 2;
};

inline bool is_int32_input(int number) { return number <= 9 || number == 77; }

// Inputs numbered from 1 as the host passes them; int32 inputs live in `counts`.
struct CohortCall {
  CohortShape shape;
  std::vector<std::vector<double>> real = std::vector<std::vector<double>>(cohort::n_inputs + 1);
  std::vector<std::vector<std::int32_t>> counts = std::vector<std::vector<std::int32_t>>(cohort::n_inputs + 1);

  std::vector<double>& operator[](int number) { return real[number]; }

  std::vector<ArrayDescriptor> descriptors() const {
    std::vector<ArrayDescriptor> d(cohort::n_inputs);
    for (int k = 1; k <= cohort::n_inputs; ++k) {
      ArrayDescriptor& a = d[k - 1];
      a.element = is_int32_input(k) ? ElementClass::real_int32 : ElementClass::real_double;
      a.count = static_cast<std::int64_t>(is_int32_input(k) ? counts[k].size() : real[k].size());
      a.data = is_int32_input(k) ? static_cast<const void*>(counts[k].data()) : real[k].data();
    }
    return d;
  }

  std::optional<ContractBreach> check(int requested_outputs = 2) const {
    return bind(descriptors(), requested_outputs);
  }

  static std::optional<ContractBreach> bind(const std::vector<ArrayDescriptor>& d, int requested_outputs = 2) {
    cohort::CohortInputs in;
    CallOptions options;
    return cohort::bind_inputs(d, requested_outputs, in, options);
  }

  // The bound inputs of a call that keeps the contract (throws otherwise).
  cohort::CohortInputs inputs() const {
    cohort::CohortInputs in;
    CallOptions options;
    if (const std::optional<ContractBreach> breach = cohort::bind_inputs(descriptors(), 2, in, options))
      throw std::invalid_argument(breach->identifier + ": " + breach->message);
    return in;
  }

  // The shortest length of input `number` that the contract check accepts, the others as given.
  std::int64_t shortest_accepted_length(int number) const {
    std::vector<ArrayDescriptor> d = descriptors();
    std::int64_t lo = 0, hi = d[number - 1].count;  // hi is accepted
    while (lo < hi) {
      const std::int64_t mid = (lo + hi) / 2;
      d[number - 1].count = mid;
      if (bind(d))
        lo = mid + 1;
      else
        hi = mid;
    }
    return hi;
  }

  void set_sizes(const CohortShape& s) {
    shape = s;
    const std::int32_t values[] = {s.N, s.T, s.L, s.q, s.W, s.S, s.nL, s.nA, s.nE};
    for (int k = 1; k <= 9; ++k) counts[k] = {values[k - 1]};
    counts[77] = {s.nH};
  }
};

// The panel and sums of one run, with the panel sized exactly for N x 15 x T.
struct CohortResult {
  std::int64_t N = 0;
  std::vector<double> panel;
  std::array<double, cohort::n_summary_sums> summary{};

  // Variable v of agent i (0-based) in period t.
  double at(Variable v, std::int64_t i, std::int64_t t) const {
    return panel[static_cast<std::size_t>(((t - 1) * cohort::n_variables + static_cast<std::int64_t>(v)) * N + i)];
  }
  double sum(cohort::Sum s) const { return summary[static_cast<std::size_t>(s)]; }
};

inline CohortResult run(const CohortCall& call) {
  const cohort::CohortInputs in = call.inputs();
  CohortResult r;
  r.N = in.n_agents;
  r.panel.assign(static_cast<std::size_t>(in.n_agents * cohort::n_variables * in.n_periods), 0.0);
  cohort::run_cohort(in, r.panel, r.summary);
  return r;
}

// A bound call with its own zero-filled panel, for driving the per-agent steps one at a time.
struct AgentHarness {
  CohortCall call;
  cohort::CohortInputs in;
  std::vector<double> panel;
  std::array<double, cohort::n_summary_sums> summary{};
  std::vector<double> contribution_slots;

  explicit AgentHarness(CohortCall c)
      : call(std::move(c)),
        in(call.inputs()),
        panel(static_cast<std::size_t>(in.n_agents * cohort::n_variables * in.n_periods), 0.0),
        contribution_slots(static_cast<std::size_t>(in.n_agents * cohort::n_summary_sums), 0.0) {}
  AgentHarness(const AgentHarness&) = delete;

  cohort::SummaryContributions contributions() { return {contribution_slots, in.n_agents}; }
  cohort::AgentPeriod agent(std::int64_t i, std::int64_t t) {
    return {in, cohort::PanelView(panel, in.n_agents), contributions(), i, t};
  }
  // What agent i has contributed to a sum in the steps run so far (at most one per sum).
  double contribution(cohort::Sum s, std::int64_t i = 0) { return contributions().recorded(s, i); }
};

// Positive values with magnitudes spread from 0.005 to 1.5e6, for fixtures whose sums must give
// other bits in any other order.
class MixedMagnitudes {
 public:
  explicit MixedMagnitudes(std::uint32_t seed) : rng_(seed) {}
  double unit() { return uniform_(rng_); }
  double operator()() { return std::pow(10.0, -2.0 + 8.0 * unit()) * (0.5 + unit()); }

 private:
  std::mt19937_64 rng_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};

inline std::vector<double> linspace(double lo, double hi, std::int64_t n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v[i] = n == 1 ? lo : lo + (hi - lo) * static_cast<double>(i) / (n - 1);
  return v;
}

// Columns of each table kind that a call of this shape may read (at least one).
struct ColumnCounts {
  std::int64_t periods, window, retired;
};
inline ColumnCounts column_counts(const CohortShape& s) {
  return {std::max<std::int64_t>(1, s.T), std::max<std::int64_t>(1, s.W),
          std::max<std::int64_t>({1, s.T, s.q})};
}

// A table over (i1, i2, [i3,] j, p) with every element from f(i1, i2, i3, j, p), 0-based except p.
using TableValue = std::function<double(std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t)>;

inline std::vector<double> full_table(const CohortShape& s, std::int64_t columns, const TableValue& f) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(s.nA * s.nE * s.nL * s.nH * columns));
  for (std::int64_t p = 1; p <= columns; ++p)
    for (std::int64_t j = 0; j < s.nH; ++j)
      for (std::int64_t i3 = 0; i3 < s.nL; ++i3)
        for (std::int64_t i2 = 0; i2 < s.nE; ++i2)
          for (std::int64_t i1 = 0; i1 < s.nA; ++i1) v.push_back(f(i1, i2, i3, j, p));
  return v;
}

inline std::vector<double> reduced_table(const CohortShape& s, std::int64_t columns, const TableValue& f) {
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(s.nA * s.nE * s.nH * columns));
  for (std::int64_t p = 1; p <= columns; ++p)
    for (std::int64_t j = 0; j < s.nH; ++j)
      for (std::int64_t i2 = 0; i2 < s.nE; ++i2)
        for (std::int64_t i1 = 0; i1 < s.nA; ++i1) v.push_back(f(i1, i2, 0, j, p));
  return v;
}

inline TableValue constant(double c) {
  return [c](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return c; };
}

// Input numbers of the tables by kind.
inline constexpr int period_tables[] = {26, 27, 31, 32, 34, 35, 36, 37, 78, 79, 83, 84, 103, 104, 108, 109};
inline constexpr int window_tables[] = {28, 33, 38, 39, 40, 41, 80, 85, 105, 110};
inline constexpr int early_retiree_tables[] = {29, 81, 106};
inline constexpr int retired_tables[] = {30, 82, 107};
inline constexpr int asset_tables[] = {26, 27, 28, 29, 30, 31, 32, 33};
inline constexpr int housing_tables[] = {78, 79, 80, 81, 82, 83, 84, 85};
inline constexpr int take_up_tables[] = {103, 104, 105, 106, 107, 108, 109, 110};

// Every table of the call with the same generator: asset tables with `assets`, housing tables
// with `housing`, take-up tables with `take_up`; the yes/no choice tables are left alone.
inline void fill_policy_tables(CohortCall& c, const TableValue& assets, const TableValue& housing,
                               const TableValue& take_up) {
  const ColumnCounts cols = column_counts(c.shape);
  const auto fill = [&](int k, const TableValue& f) {
    const bool reduced = k == 29 || k == 30 || k == 81 || k == 82 || k == 106 || k == 107;
    const bool window = k == 28 || k == 29 || k == 33 || k == 80 || k == 81 || k == 85 || k == 105 || k == 106 ||
                        k == 110;
    const bool retired = k == 30 || k == 82 || k == 107;
    const std::int64_t columns = window ? cols.window : retired ? cols.retired : cols.periods;
    c[k] = reduced ? reduced_table(c.shape, columns, f) : full_table(c.shape, columns, f);
  };
  for (int k : asset_tables) fill(k, assets);
  for (int k : housing_tables) fill(k, housing);
  for (int k : take_up_tables) fill(k, take_up);
}

// A cohort in which nothing happens by chance: every agent starts working in shock state 0 with
// log earnings 1, assets and housing at the first grid point; it survives, never leaves or loses
// work, chooses assets 50 and the first housing value, and never claims a transfer (no income
// test is passed). Choice tables keep working agents at work and make non-working agents return.
inline CohortCall plain_cohort(const CohortShape& s = {}) {
  CohortCall c;
  c.set_sizes(s);
  const ColumnCounts cols = column_counts(s);
  const std::int64_t N = s.N, P = cols.periods;
  const auto filled = [](std::int64_t n, double v) { return std::vector<double>(static_cast<std::size_t>(n), v); };
  c[10] = {1e6};  // asset bounds
  c[11] = {1.0};
  c[12] = {0.0};
  c[13] = c[15] = filled(P, 0.0);  // forced exit
  c[14] = c[16] = filled(P, 1.0);  // return to work
  c[18] = {0.0};
  c[19] = {0.0};
  c[20] = linspace(0.0, 200.0, s.nA);
  c[21] = linspace(0.0, 200.0, s.nE);
  c[22] = c[23] = filled(s.nA, 0.0);
  c[22][0] = c[23][0] = 1.0;
  c[24] = c[25] = linspace(0.0, 5.0, s.nL);
  c[76] = linspace(1.0, 1.0 + 20.0 * (s.nH - 1), s.nH);
  fill_policy_tables(c, constant(50.0), constant(c[76][0]), constant(1.0));
  c[34] = c[36] = full_table(s, P, constant(1.0));   // continue working
  c[35] = c[37] = full_table(s, P, constant(1.0));   // want to return
  c[38] = c[39] = full_table(s, cols.window, constant(1.0));  // no exit after a fall
  c[40] = c[41] = full_table(s, cols.window, constant(0.0));  // no application
  const auto schedule = [&](std::int64_t rows, std::int64_t columns, double v) { return filled(rows * columns, v); };
  c[42] = c[46] = schedule(s.nL, P, 5.0);
  c[43] = filled(P, 6.0);
  c[44] = schedule(s.nE, cols.window, 3.0);
  c[45] = schedule(s.nE, cols.retired, 4.0);
  c[47] = c[51] = schedule(s.nL, P, 30.0);
  c[49] = schedule(s.nE, cols.window, 18.0);
  c[50] = schedule(s.nE, cols.retired, 20.0);
  c[52] = schedule(s.nE, cols.retired, 25.0);
  c[53] = schedule(s.nE, cols.window, 22.0);
  c[55] = filled(P, 0.0);  // tier-1 asset limit
  c[57] = filled(P, 1.0);  // survival
  std::vector<double> income(2 * static_cast<std::size_t>(std::max<std::int32_t>(s.L, 1)), 2.0);
  for (std::size_t r = income.size() / 2; r < income.size(); ++r) income[r] = 1.0;
  c[58] = income;
  c[59] = filled(P, 1.0);  // outlay
  c[62] = filled(P, 0.0);  // not eligible
  c[66] = c[67] = {0.0};
  for (int k = 68; k <= 71; ++k) c[k] = {0.0};
  c[72] = {0.5};
  c[73] = {-10.0};
  c[74] = {10.0};
  c[75] = filled(N * P, 0.0);
  c[86] = c[88] = c[99] = c[100] = filled(N, 0.5);
  c[87] = filled(N, 1.0);
  for (int k : {89, 90, 91, 92, 94}) c[k] = filled(N * P, 0.5);
  c[95] = {2.0};
  c[96] = {0.0};
  c[97] = c[98] = filled(s.nH, 0.0);
  c[97][0] = c[98][0] = 1.0;
  c[101] = c[102] = filled(P, 0.0);
  c[111] = filled(P, 0.0);  // working income limit
  c[112] = filled(P, 0.0);  // pension income limit
  c[114] = c[115] = schedule(s.nL, P, 7.0);
  c[116] = filled(P, 8.0);
  c[117] = {0.0};
  return c;
}

// A cohort with smooth tables of the usual shapes (saving rising with assets and earnings,
// housing choices close to housing values with occasional outliers that start the fallback,
// yes/no tables around 0.5) and uniform draws, so that every stage and status transition occurs.
// Tables and schedules by period cover all T periods. draw() gives the uniform draws in [0, 1);
// every other value is exact on every platform.
inline CohortCall synthetic_cohort(const CohortShape& s, const std::function<double()>& draw) {
  CohortCall c = plain_cohort({.N = 1, .T = s.T, .L = s.L, .q = s.q, .W = s.W, .S = s.S, .nL = s.nL,
                               .nA = s.nA, .nE = s.nE, .nH = s.nH});
  c.set_sizes(s);
  const auto draws = [&](std::int64_t n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = draw();
    return v;
  };
  const ColumnCounts cols = column_counts(s);
  const std::int64_t N = s.N, P = cols.periods;

  c[10] = {380.0};
  c[11] = {1.02};
  c[12] = {0.0};
  c[13] = std::vector<double>(P, 0.03);
  c[15] = std::vector<double>(P, 0.06);
  c[14] = std::vector<double>(P, 0.45);
  c[16] = std::vector<double>(P, 0.35);
  c[18] = {0.2};
  c[19] = {0.15};
  c[20] = linspace(0.0, 400.0, s.nA);
  c[21] = linspace(0.0, 300.0, s.nE);
  c[22] = draws(s.nA);
  c[23] = draws(s.nA);
  c[24] = linspace(2.0, 5.5, s.nL);
  c[25] = linspace(1.5, 5.0, s.nL);
  c[76] = linspace(20.0, 20.0 + 25.0 * (s.nH - 1), s.nH);
  const std::vector<double> ag = c[20], eg = c[21], yg = c[24], hg = c[76];

  const TableValue assets = [&](std::int64_t i1, std::int64_t i2, std::int64_t i3, std::int64_t, std::int64_t) {
    return 0.7 * ag[i1] + 0.05 * eg[i2] + 8.0 * yg[i3] - 10.0 + 10.0 * (draw() - 0.5);
  };
  const TableValue housing = [&](std::int64_t i1, std::int64_t i2, std::int64_t, std::int64_t j, std::int64_t) {
    const std::int64_t wanted = std::min<std::int64_t>(s.nH - 1, (i1 * s.nH / s.nA + i2 * 2 / s.nE + j) / 2);
    return hg[wanted] - 0.9 + 1.4 * draw() + (draw() < 0.04 ? 15.0 : 0.0);
  };
  const TableValue choice = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t) { return draw(); };
  fill_policy_tables(c, assets, housing, choice);
  const TableValue mostly_yes = [&](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    return 0.25 + draw();
  };
  c[34] = full_table(s, P, mostly_yes);
  c[36] = full_table(s, P, mostly_yes);
  c[35] = full_table(s, P, choice);
  c[37] = full_table(s, P, choice);
  c[38] = full_table(s, cols.window, choice);
  c[39] = full_table(s, cols.window, choice);
  c[40] = full_table(s, cols.window, choice);
  c[41] = full_table(s, cols.window, choice);

  const auto earnings_schedule = [&](double share, double offset) {
    std::vector<double> v;
    for (std::int64_t p = 0; p < P; ++p)
      for (std::int64_t i = 0; i < s.nL; ++i) v.push_back(share * exact_exp(yg[i]) + offset);
    return v;
  };
  c[47] = earnings_schedule(0.7, 0.0);
  c[51] = earnings_schedule(0.72, 1.0);
  c[42] = earnings_schedule(0.0, 5.0);
  c[46] = earnings_schedule(0.0, 6.0);
  c[114] = earnings_schedule(0.02, 2.0);
  c[115] = earnings_schedule(0.02, 2.5);
  const auto pension_schedule = [&](std::int64_t columns, double slope, double offset) {
    std::vector<double> v;
    for (std::int64_t p = 0; p < columns; ++p)
      for (std::int64_t i = 0; i < s.nE; ++i) v.push_back(slope * eg[i] + offset);
    return v;
  };
  c[49] = pension_schedule(cols.window, 0.25, 4.0);
  c[53] = pension_schedule(cols.window, 0.32, 5.0);
  c[44] = pension_schedule(cols.window, 0.0, 3.5);
  c[50] = pension_schedule(cols.retired, 0.3, 5.0);
  c[52] = pension_schedule(cols.retired, 0.4, 6.0);
  c[45] = pension_schedule(cols.retired, 0.0, 4.0);

  c[43] = std::vector<double>(P, 6.0);
  c[116] = std::vector<double>(P, 3.0);
  c[55] = std::vector<double>(P, 30.0);
  c[117] = {60.0};
  c[111] = std::vector<double>(P, exact_exp(3.2));
  c[112] = std::vector<double>(P, 60.0);
  c[62] = std::vector<double>(P);
  for (std::int64_t t = 0; t < P; ++t) c[62][t] = t % 3 == 0 ? 0.5 : 1.5;
  c[57] = std::vector<double>(P);
  for (std::int64_t t = 0; t < P; ++t) c[57][t] = 0.999 - 0.0004 * t;
  std::vector<double> income(2 * static_cast<std::size_t>(std::max<std::int32_t>(s.L, 1)), 5.0);
  for (std::size_t r = income.size() / 2; r < income.size(); ++r) income[r] = 2.0;
  c[58] = income;
  c[59] = std::vector<double>(P, 1.0);
  c[66] = {0.6};
  c[67] = {0.5};
  c[68] = {0.02};
  c[69] = {-0.01};
  c[70] = {-0.03};
  c[71] = {-0.04};
  c[72] = {0.3};
  c[73] = {2.0};
  c[74] = {5.5};
  c[75] = draws(N * P);
  for (double& e : c[75]) e = 0.4 * (e - 0.5);
  c[86] = draws(N);
  c[87] = draws(N);
  for (double& y : c[87]) y = 3.0 + 1.5 * y;
  c[88] = draws(N);
  for (int k : {89, 90, 91, 92, 94}) c[k] = draws(N * P);
  c[95] = {3.0};
  c[96] = {-0.05};
  c[97] = draws(s.nH);
  c[98] = draws(s.nH);
  c[99] = draws(N);
  c[100] = draws(N);
  c[101] = std::vector<double>(P, 0.3);
  c[102] = std::vector<double>(P, 0.1);
  return c;
}

inline CohortCall synthetic_cohort(const CohortShape& s, std::uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  return synthetic_cohort(s, [&] { return uniform(rng); });
}

// A synthetic cohort in which every agent lives to period T, every income test is passed and the
// tier-1 asset limit lies above every asset choice, so that take-up values are read in every
// period. Exits, returns, awards and shock-state changes are left to the draws, at even odds (or
// near), and a fall in log earnings always leads to an application: with a few hundred agents,
// every status and shock state a stage admits is met in each of its periods, and each input is
// read up to its last column.
inline CohortCall long_lived_cohort(const CohortShape& s, std::uint32_t seed) {
  CohortCall c = synthetic_cohort(s, seed);
  const ColumnCounts cols = column_counts(s);
  const std::int64_t P = cols.periods;
  c[13] = c[15] = std::vector<double>(P, 0.3);  // forced exit
  c[14] = c[16] = std::vector<double>(P, 0.5);  // return to work
  c[19] = {0.5};
  c[101] = c[102] = std::vector<double>(P, 0.5);  // leaving and entering shock state 1
  c[66] = c[67] = {0.5};                          // award
  c[34] = c[36] = full_table(s, P, constant(1.0));           // continue working
  c[35] = c[37] = full_table(s, P, constant(1.0));           // want to return
  c[40] = c[41] = full_table(s, cols.window, constant(1.0));  // apply
  c[57] = std::vector<double>(P, 1.0);    // survival: the draws lie in [0, 1)
  c[55] = std::vector<double>(P, 1e6);    // tier-1 asset limit
  c[62] = std::vector<double>(P, 1.5);    // non-working agents eligible
  c[111] = std::vector<double>(P, 1e9);   // working income limit
  c[112] = std::vector<double>(P, 1e9);   // pension income limit
  return c;
}

}  // namespace lifecycle::test_support
