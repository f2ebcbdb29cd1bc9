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

#include "interface/argument_reader.hpp"
#include "interface/cohort_binding.hpp"
#include "kernels/exact_exp.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"

namespace lifecycle::test_support {

using cohort::Variable;

// Sizes and stage boundaries of a call (the int32 inputs).
struct CohortShape {
  std::int32_t N = 2, T = 4, L = 3, q = 1, W = 1, S = 0, nL = 2, nA = 3, nE = 2, nH = 2;
};

// An input of cohort_run named in a test or taken from the table; a misspelt name does not compile.
struct InputName {
  const cohort::CohortInput* row;
  consteval InputName(const char* name) : row(&cohort::interface_table.input(name)) {}
  constexpr InputName(const cohort::CohortInput& input) : row(&input) {}
  int number() const { return row->number; }
};

// Both shock-state variants of an input, "<name>_shock0" and "<name>_shock1".
struct ShockPairName {
  std::array<const cohort::CohortInput*, 2> variants;
  consteval ShockPairName(const char* name) : variants(cohort::shock_variants(name)) {}
};

inline bool is_int32_input(InputName input) { return input.row->value_class == host_interface::ValueClass::int32; }

// The inputs of one call by name, as the host passes them; int32 inputs live in `counts`.
struct CohortCall {
  CohortShape shape;
  std::vector<std::vector<double>> real = std::vector<std::vector<double>>(cohort::n_inputs + 1);
  std::vector<std::vector<std::int32_t>> counts = std::vector<std::vector<std::int32_t>>(cohort::n_inputs + 1);

  std::vector<double>& operator[](InputName input) { return real[input.number()]; }
  const std::vector<double>& operator[](InputName input) const { return real[input.number()]; }
  std::vector<std::int32_t>& count(InputName input) { return counts[input.number()]; }
  // The same values for both shock states.
  void set_both(ShockPairName input, const std::vector<double>& values) {
    for (const cohort::CohortInput* variant : input.variants) real[variant->number] = values;
  }

  std::vector<ArrayDescriptor> descriptors() const {
    std::vector<ArrayDescriptor> d(cohort::n_inputs);
    for (const cohort::CohortInput& input : cohort::interface_table.inputs) {
      const int k = input.number;
      const bool int32 = is_int32_input(input);
      ArrayDescriptor& a = d[k - 1];
      a.element = int32 ? ElementClass::real_int32 : ElementClass::real_double;
      a.count = static_cast<std::int64_t>(int32 ? counts[k].size() : real[k].size());
      a.data = int32 ? static_cast<const void*>(counts[k].data()) : real[k].data();
    }
    return d;
  }

  std::optional<ContractBreach> check(int requested_outputs = 2) const {
    return bind(descriptors(), requested_outputs);
  }

  static std::optional<ContractBreach> bind(const std::vector<ArrayDescriptor>& d, int requested_outputs = 2) {
    cohort::CohortInputs in;
    cohort::CohortOptions options;
    return cohort::bind_inputs(d, requested_outputs, in, options);
  }

  // The bound inputs of a call that keeps the contract (throws otherwise).
  cohort::CohortInputs inputs() const {
    cohort::CohortInputs in;
    cohort::CohortOptions options;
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
    count("n_agents") = {s.N};
    count("n_periods") = {s.T};
    count("retirement_period") = {s.L};
    count("final_column") = {s.q};
    count("window_length") = {s.W};
    count("late_drift_periods") = {s.S};
    count("n_log_earnings") = {s.nL};
    count("n_assets") = {s.nA};
    count("n_average_earnings") = {s.nE};
    count("n_housing") = {s.nH};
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

// Every asset, housing and take-up table of the call (the yes/no choice tables are left alone)
// with the generator of its kind, each with the columns of its rule.
inline void fill_policy_tables(CohortCall& c, const TableValue& assets, const TableValue& housing,
                               const TableValue& take_up) {
  using cohort::Rule;
  const ColumnCounts cols = column_counts(c.shape);
  for (const cohort::CohortInput& input : cohort::interface_table.inputs) {
    const TableValue* f = input.name.starts_with("asset_policy")     ? &assets
                          : input.name.starts_with("housing_policy") ? &housing
                          : input.name.starts_with("take_up")        ? &take_up
                                                                     : nullptr;
    if (f == nullptr) continue;
    const bool window = input.rule == Rule::full_window || input.rule == Rule::full_newly_non_working_window ||
                        input.rule == Rule::full_window_and_retirement ||
                        input.rule == Rule::reduced_early_retired;
    const std::int64_t columns = window ? cols.window : input.rule == Rule::reduced_retired ? cols.retired : cols.periods;
    const bool reduced = input.rule == Rule::reduced_early_retired || input.rule == Rule::reduced_retired;
    c[input] = reduced ? reduced_table(c.shape, columns, *f) : full_table(c.shape, columns, *f);
  }
}

// The uniform draws by agent and period (the innovations of log earnings aside).
inline constexpr InputName draw_matrices[] = {"forced_exit_draw", "return_draw", "survival_draw", "award_draw",
                                              "shock_draw"};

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
  c["asset_upper_bound"] = {1e6};
  c["gross_return"] = {1.0};
  c["asset_lower_bound"] = {0.0};
  c.set_both("forced_exit_probability", filled(P, 0.0));
  c.set_both("return_probability", filled(P, 1.0));
  c["start_non_working_share"] = {0.0};
  c["start_shock_probability"] = {0.0};
  c["asset_grid"] = linspace(0.0, 200.0, s.nA);
  c["average_earnings_grid"] = linspace(0.0, 200.0, s.nE);
  c["start_asset_weights_working"] = c["start_asset_weights_other"] = filled(s.nA, 0.0);
  c["start_asset_weights_working"][0] = c["start_asset_weights_other"][0] = 1.0;
  c.set_both("log_earnings_grid", linspace(0.0, 5.0, s.nL));
  c["housing_grid"] = linspace(1.0, 1.0 + 20.0 * (s.nH - 1), s.nH);
  fill_policy_tables(c, constant(50.0), constant(c["housing_grid"][0]), constant(1.0));
  c.set_both("continuation_choice", full_table(s, P, constant(1.0)));   // continue working
  c.set_both("stay_out_choice", full_table(s, P, constant(1.0)));   // want to return
  c.set_both("exit_choice", full_table(s, cols.window, constant(1.0)));  // no exit after a fall
  c.set_both("application_choice", full_table(s, cols.window, constant(0.0)));  // no application
  const auto schedule = [&](std::int64_t rows, std::int64_t columns, double v) { return filled(rows * columns, v); };
  c.set_both("tier1_amount_working", schedule(s.nL, P, 5.0));
  c["tier1_amount_non_working"] = filled(P, 6.0);
  c["transfer_amount_early_retired"] = schedule(s.nE, cols.window, 3.0);
  c["transfer_amount_retired"] = schedule(s.nE, cols.retired, 4.0);
  c.set_both("net_earnings", schedule(s.nL, P, 30.0));
  c["net_pension_early_retired"] = schedule(s.nE, cols.window, 18.0);
  c["net_pension_retired"] = schedule(s.nE, cols.retired, 20.0);
  c["gross_pension_retired"] = schedule(s.nE, cols.retired, 25.0);
  c["gross_pension_early_retired"] = schedule(s.nE, cols.window, 22.0);
  c["tier1_asset_limit"] = filled(P, 0.0);
  c["survival_probability"] = filled(P, 1.0);
  std::vector<double> income(2 * static_cast<std::size_t>(std::max<std::int32_t>(s.L, 1)), 2.0);
  for (std::size_t r = income.size() / 2; r < income.size(); ++r) income[r] = 1.0;
  c["non_labour_income"] = income;
  c["outlay"] = filled(P, 1.0);
  c["transfer_eligibility"] = filled(P, 0.0);  // not eligible
  c.set_both("award_probability", {0.0});
  for (const InputName drift : {InputName("early_drift_working"), InputName("late_drift_working"),
                                InputName("early_drift_other"), InputName("late_drift_other")})
    c[drift] = {0.0};
  c["shock_shift"] = {0.5};
  c["log_earnings_lower_bound"] = {-10.0};
  c["log_earnings_upper_bound"] = {10.0};
  c["log_earnings_innovation"] = filled(N * P, 0.0);
  c["start_asset_draw"] = c["start_status_draw"] = c["start_housing_draw"] = c["start_shock_draw"] = filled(N, 0.5);
  c["start_log_earnings"] = filled(N, 1.0);
  for (const InputName draw_matrix : draw_matrices) c[draw_matrix] = filled(N * P, 0.5);
  c["moving_cost"] = {2.0};
  c["earnings_change_threshold"] = {0.0};
  c["start_housing_weights_working"] = c["start_housing_weights_other"] = filled(s.nH, 0.0);
  c["start_housing_weights_working"][0] = c["start_housing_weights_other"][0] = 1.0;
  c["shock_exit_probability"] = c["shock_entry_probability"] = filled(P, 0.0);
  c["working_income_limit"] = filled(P, 0.0);
  c["pension_income_limit"] = filled(P, 0.0);
  c.set_both("tier2_amount_working", schedule(s.nL, P, 7.0));
  c["tier2_amount_non_working"] = filled(P, 8.0);
  c["tier2_asset_limit"] = {0.0};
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

  c["asset_upper_bound"] = {380.0};
  c["gross_return"] = {1.02};
  c["asset_lower_bound"] = {0.0};
  c["forced_exit_probability_shock0"] = std::vector<double>(P, 0.03);
  c["forced_exit_probability_shock1"] = std::vector<double>(P, 0.06);
  c["return_probability_shock0"] = std::vector<double>(P, 0.45);
  c["return_probability_shock1"] = std::vector<double>(P, 0.35);
  c["start_non_working_share"] = {0.2};
  c["start_shock_probability"] = {0.15};
  c["asset_grid"] = linspace(0.0, 400.0, s.nA);
  c["average_earnings_grid"] = linspace(0.0, 300.0, s.nE);
  c["start_asset_weights_working"] = draws(s.nA);
  c["start_asset_weights_other"] = draws(s.nA);
  c["log_earnings_grid_shock0"] = linspace(2.0, 5.5, s.nL);
  c["log_earnings_grid_shock1"] = linspace(1.5, 5.0, s.nL);
  c["housing_grid"] = linspace(20.0, 20.0 + 25.0 * (s.nH - 1), s.nH);
  const std::vector<double> ag = c["asset_grid"], eg = c["average_earnings_grid"], yg = c["log_earnings_grid_shock0"], hg = c["housing_grid"];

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
  c["continuation_choice_shock0"] = full_table(s, P, mostly_yes);
  c["continuation_choice_shock1"] = full_table(s, P, mostly_yes);
  c["stay_out_choice_shock0"] = full_table(s, P, choice);
  c["stay_out_choice_shock1"] = full_table(s, P, choice);
  c["exit_choice_shock0"] = full_table(s, cols.window, choice);
  c["exit_choice_shock1"] = full_table(s, cols.window, choice);
  c["application_choice_shock0"] = full_table(s, cols.window, choice);
  c["application_choice_shock1"] = full_table(s, cols.window, choice);

  const auto earnings_schedule = [&](double share, double offset) {
    std::vector<double> v;
    for (std::int64_t p = 0; p < P; ++p)
      for (std::int64_t i = 0; i < s.nL; ++i) v.push_back(share * exact_exp(yg[i]) + offset);
    return v;
  };
  c["net_earnings_shock0"] = earnings_schedule(0.7, 0.0);
  c["net_earnings_shock1"] = earnings_schedule(0.72, 1.0);
  c["tier1_amount_working_shock0"] = earnings_schedule(0.0, 5.0);
  c["tier1_amount_working_shock1"] = earnings_schedule(0.0, 6.0);
  c["tier2_amount_working_shock0"] = earnings_schedule(0.02, 2.0);
  c["tier2_amount_working_shock1"] = earnings_schedule(0.02, 2.5);
  const auto pension_schedule = [&](std::int64_t columns, double slope, double offset) {
    std::vector<double> v;
    for (std::int64_t p = 0; p < columns; ++p)
      for (std::int64_t i = 0; i < s.nE; ++i) v.push_back(slope * eg[i] + offset);
    return v;
  };
  c["net_pension_early_retired"] = pension_schedule(cols.window, 0.25, 4.0);
  c["gross_pension_early_retired"] = pension_schedule(cols.window, 0.32, 5.0);
  c["transfer_amount_early_retired"] = pension_schedule(cols.window, 0.0, 3.5);
  c["net_pension_retired"] = pension_schedule(cols.retired, 0.3, 5.0);
  c["gross_pension_retired"] = pension_schedule(cols.retired, 0.4, 6.0);
  c["transfer_amount_retired"] = pension_schedule(cols.retired, 0.0, 4.0);

  c["tier1_amount_non_working"] = std::vector<double>(P, 6.0);
  c["tier2_amount_non_working"] = std::vector<double>(P, 3.0);
  c["tier1_asset_limit"] = std::vector<double>(P, 30.0);
  c["tier2_asset_limit"] = {60.0};
  c["working_income_limit"] = std::vector<double>(P, exact_exp(3.2));
  c["pension_income_limit"] = std::vector<double>(P, 60.0);
  c["transfer_eligibility"] = std::vector<double>(P);
  for (std::int64_t t = 0; t < P; ++t) c["transfer_eligibility"][t] = t % 3 == 0 ? 0.5 : 1.5;
  c["survival_probability"] = std::vector<double>(P);
  for (std::int64_t t = 0; t < P; ++t) c["survival_probability"][t] = 0.999 - 0.0004 * t;
  std::vector<double> income(2 * static_cast<std::size_t>(std::max<std::int32_t>(s.L, 1)), 5.0);
  for (std::size_t r = income.size() / 2; r < income.size(); ++r) income[r] = 2.0;
  c["non_labour_income"] = income;
  c["outlay"] = std::vector<double>(P, 1.0);
  c["award_probability_shock0"] = {0.6};
  c["award_probability_shock1"] = {0.5};
  c["early_drift_working"] = {0.02};
  c["late_drift_working"] = {-0.01};
  c["early_drift_other"] = {-0.03};
  c["late_drift_other"] = {-0.04};
  c["shock_shift"] = {0.3};
  c["log_earnings_lower_bound"] = {2.0};
  c["log_earnings_upper_bound"] = {5.5};
  c["log_earnings_innovation"] = draws(N * P);
  for (double& e : c["log_earnings_innovation"]) e = 0.4 * (e - 0.5);
  c["start_asset_draw"] = draws(N);
  c["start_log_earnings"] = draws(N);
  for (double& y : c["start_log_earnings"]) y = 3.0 + 1.5 * y;
  c["start_status_draw"] = draws(N);
  for (const InputName draw_matrix : draw_matrices) c[draw_matrix] = draws(N * P);
  c["moving_cost"] = {3.0};
  c["earnings_change_threshold"] = {-0.05};
  c["start_housing_weights_working"] = draws(s.nH);
  c["start_housing_weights_other"] = draws(s.nH);
  c["start_housing_draw"] = draws(N);
  c["start_shock_draw"] = draws(N);
  c["shock_exit_probability"] = std::vector<double>(P, 0.3);
  c["shock_entry_probability"] = std::vector<double>(P, 0.1);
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
  c.set_both("forced_exit_probability", std::vector<double>(P, 0.3));
  c.set_both("return_probability", std::vector<double>(P, 0.5));
  c["start_shock_probability"] = {0.5};
  c["shock_exit_probability"] = c["shock_entry_probability"] = std::vector<double>(P, 0.5);
  c.set_both("award_probability", {0.5});
  c.set_both("continuation_choice", full_table(s, P, constant(1.0)));       // continue working
  c.set_both("stay_out_choice", full_table(s, P, constant(1.0)));           // want to return
  c.set_both("application_choice", full_table(s, cols.window, constant(1.0)));  // apply
  c["survival_probability"] = std::vector<double>(P, 1.0);  // survival: the draws lie in [0, 1)
  c["tier1_asset_limit"] = std::vector<double>(P, 1e6);
  c["transfer_eligibility"] = std::vector<double>(P, 1.5);  // non-working agents eligible
  c["working_income_limit"] = std::vector<double>(P, 1e9);
  c["pension_income_limit"] = std::vector<double>(P, 1e9);
  return c;
}

}  // namespace lifecycle::test_support
