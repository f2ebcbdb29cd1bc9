// The panel (output 1) and the summary sums (output 2) as the stage code sees them, and the agent
// context every per-agent step works in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "simulator/cohort_inputs.hpp"

namespace lifecycle::cohort {

// Fixed size of output 1: the panel always has room for 65000 agents over 180 periods.
inline constexpr std::int64_t panel_agent_capacity = 65000;
inline constexpr std::int64_t panel_period_capacity = 180;
inline constexpr std::int64_t n_variables = 15;
inline constexpr std::int64_t n_summary_sums = 5;

// The 15 panel variables, in panel order.
enum class Variable : std::int64_t {
  agent_number,
  status,
  log_earnings,
  average_earnings,
  income,
  assets,
  consumption,
  period,
  assets_to_earnings,
  income_test,
  transfer,
  alive,
  housing,
  stays_out,
  shock_state,
};

// Status codes (panel variable 2), compared for exact equality.
inline constexpr double working = 1.0;
inline constexpr double newly_non_working = 2.0;
inline constexpr double non_working = 3.0;
inline constexpr double early_retired = 4.0;
inline constexpr double retired = 5.0;

// The packed N x 15 x T panel at the start of output 1: variable v of agent i (0-based) in period
// t (from 1) at ((t - 1) 15 + v) N + i, so one variable of one period is a contiguous vector.
// (docs/cohort_run.md, "The panel").
class PanelView {
 public:
  PanelView(std::span<double> data, std::int64_t n_agents) : data_(data.data()), n_agents_(n_agents) {}

  double& operator()(Variable v, std::int64_t i, std::int64_t t) const {
    return data_[((t - 1) * n_variables + static_cast<std::int64_t>(v)) * n_agents_ + i];
  }
  // Variable v of every agent in period t.
  std::span<double> across_agents(Variable v, std::int64_t t) const {
    return {&(*this)(v, 0, t), static_cast<std::size_t>(n_agents_)};
  }
  std::int64_t n_agents() const { return n_agents_; }

 private:
  double* data_;
  std::int64_t n_agents_;
};

// The five summary sums, in output order (docs/cohort_run.md, "The summary sums and their order").
enum class Sum : std::int64_t {
  gross_minus_net,          // earnings or pension withheld: gross minus net
  transfers,                // transfer amounts paid, both tiers
  non_labour_income,        // first component of non-working agents' non-labour income
  early_retiree_pensions,   // gross pensions of early retirees
  retired_pensions,         // gross pensions of retired agents before period T
};

// What the agents of one period contribute to the summary sums: a slot per sum and agent. An
// agent contributes at most once to each sum in a period, so its contribution is written to its
// slot, and the period's contributions are added to the sums afterwards, agent by agent in
// increasing order: the additions of a run that adds as it goes, in the same order, whichever
// thread simulated which agent. A slot holds 0.0 when its agent contributed nothing; adding it
// changes no sum, because a sum that starts at +0.0 never becomes -0.0.
class SummaryContributions {
 public:
  SummaryContributions(std::span<double> slots, std::int64_t n_agents) : slots_(slots.data()), n_agents_(n_agents) {}

  void record(Sum which, std::int64_t i, double amount) const { slot(which, i) = amount; }
  double recorded(Sum which, std::int64_t i) const { return slot(which, i); }

  // Adds every slot to its sum, agents in increasing order, and resets the slots to 0.0.
  void add_to(std::span<double> sums) const {
    // The running sums are kept in registers, the five additions of an agent side by side.
    std::array<double, n_summary_sums> s;
    std::copy_n(sums.begin(), n_summary_sums, s.begin());
    for (std::int64_t i = 0; i < n_agents_; ++i)
      for (std::int64_t sum = 0; sum < n_summary_sums; ++sum) {
        double& c = slots_[sum * n_agents_ + i];
        s[sum] += c;
        c = 0.0;
      }
    std::copy_n(s.begin(), n_summary_sums, sums.begin());
  }

 private:
  double& slot(Sum which, std::int64_t i) const { return slots_[static_cast<std::int64_t>(which) * n_agents_ + i]; }

  double* slots_;
  std::int64_t n_agents_;
};

// One agent (0-based i) in one period t: what every per-agent step reads and writes. A step
// writes only this agent's cells of periods t and t + 1 and its own contributions.
struct AgentPeriod {
  const CohortInputs& in;
  PanelView panel;
  SummaryContributions sums;
  std::int64_t i;
  std::int64_t t;

  double& now(Variable v) const { return panel(v, i, t); }
  double& next(Variable v) const { return panel(v, i, t + 1); }
  double period() const { return static_cast<double>(t); }
  // This agent's contribution of the period to one summary sum.
  void contribute(Sum which, double amount) const { sums.record(which, i, amount); }
};

}  // namespace lifecycle::cohort
