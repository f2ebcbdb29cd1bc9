// The interface of cohort_run, written once: its 117 inputs with number, name, class, the rule that
// fixes what length a call must pass and how far it is read, and a line of meaning; its outputs,
// options and errors. The binder reads every input through this table; the help text and the
// reference page (docs/cohort_run.md) are generated from it. Symbols as in docs/glossary.md.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "interface/interface_table.hpp"

namespace lifecycle::cohort {

// An input's shape and how far a call reads it. The extents follow from N, T, L, W, q and the
// stages that run; a call without agents (N = 0) reads no array but the starting weights. Each
// rule is one row of shape_rules below.
enum class Rule {
  count,                             // int32 scalar: a size or stage boundary
  scalar,                            // double scalar
  asset_grid,                        // nA points, read when N >= 1
  average_earnings_grid,             // nE points, read when N >= 1
  log_earnings_grid,                 // nL points, read when a period up to L runs
  housing_grid,                      // nH points, read when N >= 1
  asset_weights,                     // nA starting weights, read by every call
  housing_weights,                   // nH starting weights, read by every call
  per_agent,                         // N values
  periods_before_retirement,         // per-period vector, periods 1 .. min(L - 1, T - 1)
  periods_to_retirement,             // per-period vector, periods 1 .. min(L, T - 1)
  loop_periods,                      // per-period vector, periods 1 .. T - 1
  all_periods,                       // per-period vector, periods 1 .. T
  draws_before_retirement,           // draw matrix, periods 1 .. min(L - 1, T - 1)
  draws_to_retirement,               // draw matrix, periods 1 .. min(L, T - 1)
  draws_loop_periods,                // draw matrix, periods 1 .. T - 1
  draws_award_periods,               // draw matrix, periods up to the last window period from period 2 on
  full_before_retirement,            // full table, periods 1 .. min(L - 1, T - 1)
  full_to_retirement,                // full table, periods 1 .. min(L, T - 1)
  full_window,                       // full table, window columns of the window periods
  full_newly_non_working_window,     // full table, window columns of the window periods from period 2 on
  full_window_and_retirement,        // full table, window columns; column W too when period L runs
  reduced_early_retired,             // reduced table, window columns of early retirees
  reduced_retired,                   // reduced table, retired columns
  earnings_schedule,                 // nL x (periods), periods 1 .. min(L, T - 1)
  early_retiree_schedule,            // nE x W, window columns of early retirees
  retired_schedule,                  // nE x (columns), retired columns
  non_labour_income,                 // L x 2, every row when a period up to L runs
  unread,                            // passed for its place in the list, never looked at
};

// The kind of array the binder makes of an input.
enum class Kind { count, scalar, grid, vector, per_period, draws, full, reduced, schedule, matrix, unread };

// A count of the call that an array's leading axes run over; `two` is the fixed 2 of L x 2.
enum class Axis { none, N, L, nL, nA, nE, nH, two };

// How many read units (agents, periods, columns, or 1 for a whole vector) a call reads, by the
// stage that reads them (interface/cohort_read_extent.hpp computes each from the counts).
enum class Extent {
  none,                              // never read
  always,                            // every call, also without agents
  grid,                              // every call with agents
  to_retirement_runs,                // calls with agents in which a period up to L runs
  agents,                            // N
  loop_periods,                      // T - 1
  to_retirement,                     // min(L, T - 1)
  before_retirement,                 // min(L - 1, T - 1)
  all_periods,                       // T
  award_periods,                     // last window period from period 2 on
  window_columns,                    // window columns of the window periods
  newly_non_working_window_columns,  // the same from period 2 on
  newly_non_working_columns,         // the same, and W when period L runs
  early_retiree_columns,             // window columns of early retirees, W at L
  retired_columns,                   // max(T - 1 - L, q)
};

// One shape rule: the array the binder makes, the leading axes of one read unit (their product is
// the unit's elements; a unit of one element has none), what reads the units, and the text of
// the help and the reference.
struct ShapeRule {
  Rule rule;
  Kind kind;
  std::array<Axis, 4> axes;
  Extent extent;
  std::string_view shape;
  std::string_view reads;
};

namespace rule_text {
inline constexpr std::string_view before_retirement_reads = "periods 1 .. min(L - 1, T - 1)";
inline constexpr std::string_view to_retirement_reads = "periods 1 .. min(L, T - 1)";
inline constexpr std::string_view loop_periods_reads = "periods 1 .. T - 1";
inline constexpr std::string_view grid_reads = "every point when N >= 1";
inline constexpr std::string_view weights_reads =
    "every weight, also when N = 0 (a call without agents reads no other array)";
inline constexpr std::string_view early_retiree_reads =
    "window columns 1 .. k of the last window period from period 3 on (early retirees first occur the period "
    "after an award); 1 .. W when period L runs after a window period from period 2 on";
inline constexpr std::string_view retired_reads =
    "retired columns 1 .. max(T - 1 - L, q) (only q when no retired period runs)";
inline constexpr std::array<Axis, 4> full_axes{Axis::nA, Axis::nE, Axis::nL, Axis::nH};
inline constexpr std::array<Axis, 4> reduced_axes{Axis::nA, Axis::nE, Axis::nH};
inline constexpr std::string_view full_shape = "nA x nE x nL x nH x (periods)";
inline constexpr std::string_view window_shape = "nA x nE x nL x nH x W";
inline constexpr std::string_view draws_shape = "N x (periods)";
}  // namespace rule_text

inline constexpr auto shape_rules = [] {
  using namespace rule_text;
  using enum Rule;
  using A = Axis;
  using X = Extent;
  using K = Kind;
  return std::to_array<ShapeRule>({
      {count, K::count, {}, X::none, "scalar", "read by every call"},
      {scalar, K::scalar, {}, X::none, "scalar", "read by every call"},
      {asset_grid, K::grid, {A::nA}, X::grid, "nA", grid_reads},
      {average_earnings_grid, K::grid, {A::nE}, X::grid, "nE", grid_reads},
      {log_earnings_grid, K::grid, {A::nL}, X::to_retirement_runs, "nL",
       "every point when N >= 1 and min(L, T - 1) >= 1"},
      {housing_grid, K::grid, {A::nH}, X::grid, "nH", grid_reads},
      {asset_weights, K::vector, {A::nA}, X::always, "nA", weights_reads},
      {housing_weights, K::vector, {A::nH}, X::always, "nH", weights_reads},
      {per_agent, K::vector, {}, X::agents, "N", "agents 1 .. N"},
      {periods_before_retirement, K::per_period, {}, X::before_retirement, "(periods)", before_retirement_reads},
      {periods_to_retirement, K::per_period, {}, X::to_retirement, "(periods)", to_retirement_reads},
      {loop_periods, K::per_period, {}, X::loop_periods, "(periods)", loop_periods_reads},
      {all_periods, K::per_period, {}, X::all_periods, "(periods)", "periods 1 .. T (period T in the final pass)"},
      {draws_before_retirement, K::draws, {A::N}, X::before_retirement, draws_shape, before_retirement_reads},
      {draws_to_retirement, K::draws, {A::N}, X::to_retirement, draws_shape, to_retirement_reads},
      {draws_loop_periods, K::draws, {A::N}, X::loop_periods, draws_shape, loop_periods_reads},
      {draws_award_periods, K::draws, {A::N}, X::award_periods, draws_shape,
       "periods 1 .. the last window period from period 2 on (newly non-working agents first occur in period 2), "
       "none without one"},
      {full_before_retirement, K::full, full_axes, X::before_retirement, full_shape, before_retirement_reads},
      {full_to_retirement, K::full, full_axes, X::to_retirement, full_shape, to_retirement_reads},
      {full_window, K::full, full_axes, X::window_columns, window_shape,
       "window columns 1 .. k of the last window period that runs"},
      {full_newly_non_working_window, K::full, full_axes, X::newly_non_working_window_columns, window_shape,
       "window columns 1 .. k of the last window period from period 2 on (newly non-working agents first occur "
       "in period 2), none without one"},
      {full_window_and_retirement, K::full, full_axes, X::newly_non_working_columns, window_shape,
       "window columns 1 .. k of the last window period from period 2 on; 1 .. W when period L runs"},
      {reduced_early_retired, K::reduced, reduced_axes, X::early_retiree_columns, "nA x nE x nH x W",
       early_retiree_reads},
      {reduced_retired, K::reduced, reduced_axes, X::retired_columns, "nA x nE x nH x (columns)", retired_reads},
      {earnings_schedule, K::schedule, {A::nL}, X::to_retirement, "nL x (periods)", to_retirement_reads},
      {early_retiree_schedule, K::schedule, {A::nE}, X::early_retiree_columns, "nE x W", early_retiree_reads},
      {retired_schedule, K::schedule, {A::nE}, X::retired_columns, "nE x (columns)", retired_reads},
      {non_labour_income, K::matrix, {A::L, A::two}, X::to_retirement_runs, "L x 2",
       "both columns of rows 1 .. L when min(L, T - 1) >= 1"},
      {unread, K::unread, {}, X::none, "any", "never read"},
  });
}();

// The row of a rule: rows are in the order of the enumeration.
constexpr const ShapeRule& shape_rule(Rule rule) { return shape_rules[static_cast<std::size_t>(rule)]; }
static_assert([] {
  for (std::size_t k = 0; k < shape_rules.size(); ++k)
    if (static_cast<std::size_t>(shape_rules[k].rule) != k) return false;
  return shape_rules.size() == static_cast<std::size_t>(Rule::unread) + 1;
}());

// The texts the generator writes into the help and the reference.
constexpr std::string_view shape_text(Rule rule) { return shape_rule(rule).shape; }
constexpr std::string_view reads_text(Rule rule) { return shape_rule(rule).reads; }

using CohortInput = host_interface::InputRow<Rule>;

namespace table_text {
inline constexpr host_interface::ValueClass int32 = host_interface::ValueClass::int32;
inline constexpr host_interface::ValueClass real = host_interface::ValueClass::real_double;
inline constexpr std::string_view sizes = "Sizes and stages";
inline constexpr std::string_view budget = "Budget and bounds";
inline constexpr std::string_view grids = "Grids";
inline constexpr std::string_view start = "Starting state";
inline constexpr std::string_view earnings = "Earnings process";
inline constexpr std::string_view working_agents = "Working agents";
inline constexpr std::string_view non_working_agents = "Non-working agents";
inline constexpr std::string_view window = "Pre-retirement window";
inline constexpr std::string_view early_retirees = "Early retirees";
inline constexpr std::string_view retired_agents = "Retired";
inline constexpr std::string_view survival = "Survival";
inline constexpr std::string_view limits = "Transfer limits";
inline constexpr std::string_view not_read = host_interface::unread_group;
// The headings in the order help and reference list them: the sizes first, then the budget and
// the grids every stage uses, then the stages of life in the order an agent lives them.
inline constexpr std::string_view input_groups[] = {
    sizes,  budget,         grids,          start,    earnings, working_agents, non_working_agents,
    window, early_retirees, retired_agents, survival, limits,   not_read};

// An input passed only for its place in the list.
constexpr CohortInput unused(int number, std::string_view name) {
  return {number, name, real, Rule::unread, not_read, "not read: may hold anything, [] included", false};
}

inline constexpr host_interface::OutputRow outputs[] = {
    {1, "panel", "65000 x 15 x 180 (N x 15 x T with 'Panel', 'packed')",
     "15 variables of every agent and period, packed as N x 15 x T in the first 15 N T elements; the rest is 0"},
    {2, "summary", "5", "the five running sums over all agents and periods"},
};

inline constexpr host_interface::OptionRow options[] = {
    {"Threads", "whole number 1 .. 1024 (default 1)",
     "threads that share each period's agents (at most one per 64 agents and per usable CPU); every count gives "
     "the same bits"},
    {"Panel", "'full' (default) or 'packed'",
     "'full': output 1 keeps its fixed 65000 x 15 x 180 size; 'packed': output 1 is exactly N x 15 x T"},
};

inline constexpr host_interface::ErrorRow errors[] = {
    {"nrhs", "not 117 inputs followed by name-value pairs"},
    {"nlhs", "more than 2 outputs requested"},
    {"badOption", "an option name or value that is not accepted"},
    {"badClass", "an input of another class than its row of the table (int32 or real double)"},
    {"notScalar", "a scalar input that does not hold exactly one element"},
    {"badCount", "a size below its minimum: N >= 0, T >= 1, nL, nA, nE >= 2, nH >= 1"},
    {"tooLarge", "N T above the panel's 65000 * 180 agent-periods"},
    {"badColumn", "q < 1 with agents, or W < 1 when period L is simulated"},
    {"tooShort", "an array shorter than the elements the call reads"},
    {"notAscending", "a grid that is not ascending (a NaN is not)"},
    {"badValue", "a value the model has no meaning for: a survival probability outside [0, 1], a negative starting "
                 "weight, a non-finite money amount, grid point or gross return, a NaN limit or bound"},
    {"shapeMismatch", "warning: an array whose size contradicts the counts (a transposed draw matrix, a permuted "
                      "table); computed as before, read in column-major order"},
    {"interrupted", "stopped by Ctrl-C; no outputs are returned"},
    {"outOfMemory", "the outputs or the working storage could not be allocated"},
    {"internal", "an unexpected failure inside the module"},
};
}  // namespace table_text

inline constexpr host_interface::ModuleInterface<Rule, 117, 2> interface_table = [] {
  using namespace table_text;
  return host_interface::ModuleInterface<Rule, 117, 2>{
      .name = "cohort_run",
      .summary = "Simulates N households through T periods with the given policy tables and draws.",
      .inputs = {{
          {1, "n_agents", int32, Rule::count, sizes, "N: agents simulated (0 runs nothing)"},
          {2, "n_periods", int32, Rule::count, sizes, "T: periods 1 .. T of the panel"},
          {3, "retirement_period", int32, Rule::count, sizes, "L: the period in which every agent retires"},
          {4, "final_column", int32, Rule::count, sizes, "q: the retired column read in period T"},
          {5, "window_length", int32, Rule::count, sizes, "W: the window is periods L - W + 1 .. L"},
          {6, "late_drift_periods", int32, Rule::count, sizes, "S: periods up to L that use the late earnings drift"},
          {7, "n_log_earnings", int32, Rule::count, sizes, "nL: points of each log-earnings grid"},
          {8, "n_assets", int32, Rule::count, sizes, "nA: points of the asset grid"},
          {9, "n_average_earnings", int32, Rule::count, sizes, "nE: points of the average-earnings grid"},
          {10, "asset_upper_bound", real, Rule::scalar, budget, "highest next-period assets a choice may keep"},
          {11, "gross_return", real, Rule::scalar, budget, "gross return that multiplies current assets"},
          {12, "asset_lower_bound", real, Rule::scalar, budget, "lowest next-period assets a choice may keep"},
          {13, "forced_exit_probability_shock0", real, Rule::periods_before_retirement, working_agents,
           "probability that a working agent loses work, shock state 0"},
          {14, "return_probability_shock0", real, Rule::periods_before_retirement, non_working_agents,
           "probability that a non-working agent who wants to work finds work, shock state 0"},
          {15, "forced_exit_probability_shock1", real, Rule::periods_before_retirement, working_agents,
           "as forced_exit_probability_shock0, shock state 1"},
          {16, "return_probability_shock1", real, Rule::periods_before_retirement, non_working_agents,
           "as return_probability_shock0, shock state 1"},
          unused(17, "unused_17"),
          {18, "start_non_working_share", real, Rule::scalar, start, "share of agents that start non-working (status 3)"},
          {19, "start_shock_probability", real, Rule::scalar, start, "probability of starting in shock state 1"},
          {20, "asset_grid", real, Rule::asset_grid, grids, "asset grid (ascending); also the support of starting assets"},
          {21, "average_earnings_grid", real, Rule::average_earnings_grid, grids, "average-earnings grid (ascending)"},
          {22, "start_asset_weights_working", real, Rule::asset_weights, start,
           "weights of the asset-grid points as starting assets of working agents"},
          {23, "start_asset_weights_other", real, Rule::asset_weights, start,
           "weights of the asset-grid points as starting assets of the other agents"},
          {24, "log_earnings_grid_shock0", real, Rule::log_earnings_grid, grids, "log-earnings grid of shock state 0"},
          {25, "log_earnings_grid_shock1", real, Rule::log_earnings_grid, grids, "log-earnings grid of shock state 1"},
          {26, "asset_policy_working_shock0", real, Rule::full_to_retirement, working_agents,
           "next-period assets of working agents, shock state 0"},
          {27, "asset_policy_non_working_shock0", real, Rule::full_before_retirement, non_working_agents,
           "next-period assets of non-working agents before the window and of status 3 in it, shock state 0"},
          {28, "asset_policy_window_shock0", real, Rule::full_window_and_retirement, window,
           "next-period assets of the newly non-working in the window, shock state 0, and of every non-working "
           "agent in period L"},
          {29, "asset_policy_early_retired", real, Rule::reduced_early_retired, early_retirees,
           "next-period assets of early retirees"},
          {30, "asset_policy_retired", real, Rule::reduced_retired, retired_agents,
           "next-period assets of retired agents, column q in period T"},
          {31, "asset_policy_working_shock1", real, Rule::full_to_retirement, working_agents,
           "as asset_policy_working_shock0, shock state 1"},
          {32, "asset_policy_non_working_shock1", real, Rule::full_before_retirement, non_working_agents,
           "as asset_policy_non_working_shock0, shock state 1"},
          {33, "asset_policy_window_shock1", real, Rule::full_newly_non_working_window, window,
           "as asset_policy_window_shock0 in the window, shock state 1"},
          {34, "continuation_choice_shock0", real, Rule::full_before_retirement, working_agents,
           "a working agent stays at work when at least 0.5, shock state 0"},
          {35, "stay_out_choice_shock0", real, Rule::full_before_retirement, non_working_agents,
           "a non-working agent stays out of work when below 0.5, shock state 0"},
          {36, "continuation_choice_shock1", real, Rule::full_before_retirement, working_agents,
           "as continuation_choice_shock0, shock state 1"},
          {37, "stay_out_choice_shock1", real, Rule::full_before_retirement, non_working_agents,
           "as stay_out_choice_shock0, shock state 1"},
          {38, "exit_choice_shock0", real, Rule::full_window, window,
           "a working agent in the window leaves work after a fall in log earnings when below 0.5, shock state 0"},
          {39, "exit_choice_shock1", real, Rule::full_window, window, "as exit_choice_shock0, shock state 1"},
          {40, "application_choice_shock0", real, Rule::full_newly_non_working_window, window,
           "a newly non-working agent applies for an early pension when at least 0.5, shock state 0"},
          {41, "application_choice_shock1", real, Rule::full_newly_non_working_window, window,
           "as application_choice_shock0, shock state 1"},
          {42, "tier1_amount_working_shock0", real, Rule::earnings_schedule, working_agents,
           "first-tier transfer of working agents by log earnings, shock state 0"},
          {43, "tier1_amount_non_working", real, Rule::periods_to_retirement, non_working_agents,
           "first-tier transfer of non-working agents"},
          {44, "transfer_amount_early_retired", real, Rule::early_retiree_schedule, early_retirees,
           "transfer of early retirees by average earnings"},
          {45, "transfer_amount_retired", real, Rule::retired_schedule, retired_agents,
           "transfer of retired agents by average earnings"},
          {46, "tier1_amount_working_shock1", real, Rule::earnings_schedule, working_agents,
           "as tier1_amount_working_shock0, shock state 1"},
          {47, "net_earnings_shock0", real, Rule::earnings_schedule, working_agents,
           "net earnings of working agents by log earnings, shock state 0"},
          unused(48, "unused_48"),
          {49, "net_pension_early_retired", real, Rule::early_retiree_schedule, early_retirees,
           "net early pension by average earnings"},
          {50, "net_pension_retired", real, Rule::retired_schedule, retired_agents, "net pension by average earnings"},
          {51, "net_earnings_shock1", real, Rule::earnings_schedule, working_agents, "as net_earnings_shock0, shock state 1"},
          {52, "gross_pension_retired", real, Rule::retired_schedule, retired_agents, "gross pension by average earnings"},
          {53, "gross_pension_early_retired", real, Rule::early_retiree_schedule, early_retirees,
           "gross early pension by average earnings"},
          unused(54, "unused_54"),
          {55, "tier1_asset_limit", real, Rule::all_periods, limits, "assets up to which the first tier is paid"},
          unused(56, "unused_56"),
          {57, "survival_probability", real, Rule::loop_periods, survival, "probability of surviving from t to t + 1"},
          {58, "non_labour_income", real, Rule::non_labour_income, non_working_agents,
           "the two components of a non-working agent's income in period t, row t"},
          {59, "outlay", real, Rule::all_periods, budget, "fixed outlay of the period, taken from resources"},
          unused(60, "unused_60"),
          unused(61, "unused_61"),
          {62, "transfer_eligibility", real, Rule::periods_to_retirement, non_working_agents,
           "non-working agents may claim the transfer when 1 <= value < 2"},
          unused(63, "unused_63"),
          unused(64, "unused_64"),
          unused(65, "unused_65"),
          {66, "award_probability_shock0", real, Rule::scalar, window,
           "probability that an application for an early pension is granted, shock state 0"},
          {67, "award_probability_shock1", real, Rule::scalar, window, "as award_probability_shock0, shock state 1"},
          {68, "early_drift_working", real, Rule::scalar, earnings, "drift of log earnings of working agents, early periods"},
          {69, "late_drift_working", real, Rule::scalar, earnings,
           "drift of log earnings of working agents in the last S periods up to L"},
          {70, "early_drift_other", real, Rule::scalar, earnings, "drift of log earnings of the other agents, early periods"},
          {71, "late_drift_other", real, Rule::scalar, earnings,
           "drift of log earnings of the other agents in the last S periods up to L"},
          {72, "shock_shift", real, Rule::scalar, earnings, "amount by which shock state 1 lowers log earnings"},
          {73, "log_earnings_lower_bound", real, Rule::scalar, earnings, "lowest log earnings an agent can reach"},
          {74, "log_earnings_upper_bound", real, Rule::scalar, earnings, "highest log earnings an agent can reach"},
          {75, "log_earnings_innovation", real, Rule::draws_to_retirement, earnings,
           "innovation added to each agent's log earnings in period t"},
          {76, "housing_grid", real, Rule::housing_grid, grids, "housing values (ascending)"},
          {77, "n_housing", int32, Rule::count, sizes, "nH: points of the housing grid"},
          {78, "housing_policy_working_shock0", real, Rule::full_to_retirement, working_agents,
           "next-period housing value of working agents, shock state 0"},
          {79, "housing_policy_non_working_shock0", real, Rule::full_before_retirement, non_working_agents,
           "next-period housing value of non-working agents (as asset_policy_non_working_shock0), shock state 0"},
          {80, "housing_policy_window_shock0", real, Rule::full_window_and_retirement, window,
           "next-period housing value of the newly non-working in the window, shock state 0, and of every "
           "non-working agent in period L"},
          {81, "housing_policy_early_retired", real, Rule::reduced_early_retired, early_retirees,
           "next-period housing value of early retirees"},
          {82, "housing_policy_retired", real, Rule::reduced_retired, retired_agents,
           "next-period housing value of retired agents, column q in period T"},
          {83, "housing_policy_working_shock1", real, Rule::full_to_retirement, working_agents,
           "as housing_policy_working_shock0, shock state 1"},
          {84, "housing_policy_non_working_shock1", real, Rule::full_before_retirement, non_working_agents,
           "as housing_policy_non_working_shock0, shock state 1"},
          {85, "housing_policy_window_shock1", real, Rule::full_newly_non_working_window, window,
           "as housing_policy_window_shock0 in the window, shock state 1"},
          {86, "start_asset_draw", real, Rule::per_agent, start, "uniform draw that picks each agent's starting assets"},
          {87, "start_log_earnings", real, Rule::per_agent, start, "each agent's log earnings in period 1"},
          {88, "start_status_draw", real, Rule::per_agent, start, "uniform draw that picks each agent's starting status"},
          {89, "forced_exit_draw", real, Rule::draws_before_retirement, working_agents,
           "uniform draw compared with the forced-exit probability"},
          {90, "return_draw", real, Rule::draws_before_retirement, non_working_agents,
           "uniform draw compared with the return probability"},
          {91, "survival_draw", real, Rule::draws_loop_periods, survival,
           "uniform draw: the agent dies when it exceeds the survival probability"},
          {92, "award_draw", real, Rule::draws_award_periods, window,
           "uniform draw compared with the award probability of an application"},
          unused(93, "unused_93"),
          {94, "shock_draw", real, Rule::draws_to_retirement, earnings,
           "uniform draw compared with the probability of entering or leaving shock state 1"},
          {95, "moving_cost", real, Rule::scalar, budget, "cost charged when the housing value changes"},
          {96, "earnings_change_threshold", real, Rule::scalar, window,
           "a change of log earnings below it counts as a fall (window rules)"},
          {97, "start_housing_weights_working", real, Rule::housing_weights, start,
           "weights of the housing values as starting housing of working agents"},
          {98, "start_housing_weights_other", real, Rule::housing_weights, start,
           "weights of the housing values as starting housing of the other agents"},
          {99, "start_housing_draw", real, Rule::per_agent, start, "uniform draw that picks each agent's starting housing"},
          {100, "start_shock_draw", real, Rule::per_agent, start,
           "uniform draw that picks each agent's starting shock state"},
          {101, "shock_exit_probability", real, Rule::periods_to_retirement, earnings,
           "probability of leaving shock state 1"},
          {102, "shock_entry_probability", real, Rule::periods_to_retirement, earnings,
           "probability of entering shock state 1"},
          {103, "take_up_working_shock0", real, Rule::full_to_retirement, working_agents,
           "a working agent claims the transfer when at most 0.5, shock state 0"},
          {104, "take_up_non_working_shock0", real, Rule::full_before_retirement, non_working_agents,
           "a non-working agent claims the transfer when at most 0.5, shock state 0"},
          {105, "take_up_window_shock0", real, Rule::full_window_and_retirement, window,
           "take-up of the newly non-working in the window, shock state 0, and of every non-working agent in "
           "period L"},
          {106, "take_up_early_retired", real, Rule::reduced_early_retired, early_retirees,
           "an early retiree claims the transfer when at most 0.5"},
          {107, "take_up_retired", real, Rule::reduced_retired, retired_agents,
           "a retired agent claims the transfer when at most 0.5, column q in period T"},
          {108, "take_up_working_shock1", real, Rule::full_to_retirement, working_agents, "as take_up_working_shock0, shock state 1"},
          {109, "take_up_non_working_shock1", real, Rule::full_before_retirement, non_working_agents,
           "as take_up_non_working_shock0, shock state 1"},
          {110, "take_up_window_shock1", real, Rule::full_newly_non_working_window, window,
           "as take_up_window_shock0 in the window, shock state 1"},
          {111, "working_income_limit", real, Rule::periods_to_retirement, limits,
           "gross earnings up to which a working agent passes the income test"},
          {112, "pension_income_limit", real, Rule::all_periods, limits,
           "gross pension up to which a pensioner passes the income test"},
          unused(113, "unused_113"),
          {114, "tier2_amount_working_shock0", real, Rule::earnings_schedule, working_agents,
           "second-tier transfer of working agents by log earnings, shock state 0"},
          {115, "tier2_amount_working_shock1", real, Rule::earnings_schedule, working_agents,
           "as tier2_amount_working_shock0, shock state 1"},
          {116, "tier2_amount_non_working", real, Rule::periods_to_retirement, non_working_agents,
           "second-tier transfer of non-working agents"},
          {117, "tier2_asset_limit", real, Rule::scalar, limits, "assets up to which the second tier is paid"},
      }},
      .outputs = {outputs[0], outputs[1]},
      .options = options,
      .errors = errors,
      .example = "in = cohort_run_inputs(s);   % s: a struct with one field per input name\n"
                 "[panel, summary] = cohort_run(in{:}, 'Panel', 'packed', 'Threads', 4);\n"
                 "assets = squeeze(panel(:, 6, :));   % N x T: assets of every agent and period\n"
                 "alive = squeeze(panel(:, 12, :));",
  };
}();
static_assert(interface_table.well_formed());

// The variants of an input by shock state, "<name>_shock0" and "<name>_shock1". consteval: a name
// without both variants does not compile.
consteval std::array<const CohortInput*, 2> shock_variants(std::string_view name) {
  // Positions rather than pointers: a pointer compared with null is no constant expression under
  // the sanitizers' instrumentation.
  std::array<std::size_t, 2> found{interface_table.inputs.size(), interface_table.inputs.size()};
  for (std::size_t k = 0; k < interface_table.inputs.size(); ++k) {
    const std::string_view n = interface_table.inputs[k].name;
    if (n.size() == name.size() + 7 && n.starts_with(name) && n.substr(name.size(), 6) == "_shock")
      found.at(n.back() == '0' ? 0 : 1) = k;
  }
  if (found[0] == interface_table.inputs.size() || found[1] == interface_table.inputs.size())
    throw "no input of that name in both shock states";
  return {&interface_table.inputs[found[0]], &interface_table.inputs[found[1]]};
}

}  // namespace lifecycle::cohort
