// The interface tables of the three period solvers: every input with its number, name, class,
// shape rule and meaning, the outputs, the options and the errors. The binders read the inputs
// through these tables, and the help beside the built modules and the reference in docs/ are
// generated from them. Every input the solvers share is described once below; a module's table
// lists the inputs in its call order.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "interface/argument_reader.hpp"
#include "interface/interface_table.hpp"

namespace lifecycle {

// How long a solver's input must be and how far a call reads it. n_asset, n_choice and n_housing
// are the call's counts; K is the value of option 'Slices' (1 without it).
enum class SolverRule {
  count,            // int32 scalar: one of the call's counts
  continuation,     // n_asset x n_housing doubles per slice, K slices
  asset_vector,     // n_asset doubles
  choice_vector,    // n_choice doubles
  housing_vector,   // n_housing doubles
  bracket_index,    // n_choice int32 values, each in 1 .. n_asset - 1
  slice_scalar,     // one double shared by every slice, or K values, one per slice
  slice_threshold,  // one int32 choice-point index shared by every slice, or K of them
  unread,           // passed for its place in the list, never looked at
};

constexpr std::string_view shape_text(SolverRule rule) {
  switch (rule) {
    case SolverRule::count: return "scalar";
    case SolverRule::continuation: return "n_asset x n_housing (x K with 'Slices', K)";
    case SolverRule::asset_vector: return "n_asset";
    case SolverRule::choice_vector: return "n_choice";
    case SolverRule::housing_vector: return "n_housing";
    case SolverRule::bracket_index: return "n_choice";
    case SolverRule::slice_scalar: return "scalar (1 or K values with 'Slices', K)";
    case SolverRule::slice_threshold: return "scalar (1 or K values with 'Slices', K)";
    case SolverRule::unread: return "any";
  }
  return "";
}

// A call without states to solve (n_asset or n_housing below 1) reads no array: its arrays may
// be empty.
constexpr std::string_view reads_text(SolverRule rule) {
  switch (rule) {
    case SolverRule::count: return "always";
    case SolverRule::continuation:
      return "the first n_asset * n_housing elements of each of the K equal blocks, only when there are states "
             "to solve";
    case SolverRule::asset_vector: return "elements 1 .. n_asset, only when there are states to solve";
    case SolverRule::choice_vector:
    case SolverRule::bracket_index: return "elements 1 .. n_choice, only when there are states to solve";
    case SolverRule::housing_vector: return "elements 1 .. n_housing, only when there are states to solve";
    case SolverRule::slice_scalar: return "always (its value is used only when there are states to solve)";
    case SolverRule::slice_threshold:
      return "always; checked against the counts only when there are states to solve";
    case SolverRule::unread: return "never read";
  }
  return "";
}

using SolverInput = host_interface::InputRow<SolverRule>;

namespace solver_tables {

using host_interface::ValueClass;

inline constexpr std::string_view grids = "Continuation and grids";
inline constexpr std::string_view counts = "Counts";
inline constexpr std::string_view budget = "Budget";
inline constexpr std::string_view preferences = "Preferences";
inline constexpr std::string_view transfer_rule = "Transfer";
inline constexpr std::string_view brackets = "Brackets";
inline constexpr std::string_view not_read = host_interface::unread_group;

// Every input any solver takes, unnumbered; a module's table numbers them in its call order.
inline constexpr SolverInput described[] = {
    {0, "continuation", ValueClass::real_double, SolverRule::continuation, grids,
     "value of entering next period at asset node i in housing state m (column m), added to the flow utility as "
     "passed: no discounting or expectation inside; its dimensions are those of every output"},
    {0, "asset_grid", ValueClass::real_double, SolverRule::asset_vector, grids,
     "current financial assets at each node of the state grid"},
    {0, "choice_grid", ValueClass::real_double, SolverRule::choice_vector, grids,
     "next-period asset choices, ascending (equal neighbours allowed)"},
    {0, "housing_grid", ValueClass::real_double, SolverRule::housing_vector, grids,
     "value of each housing state, in the money unit of the assets"},
    {0, "n_asset", ValueClass::int32, SolverRule::count, counts,
     "asset nodes: the leading dimension of continuation and of every output; at least 2 when there are states "
     "to solve"},
    {0, "n_choice", ValueClass::int32, SolverRule::count, counts,
     "choice points; at least 1 when there are states to solve"},
    {0, "n_housing", ValueClass::int32, SolverRule::count, counts,
     "housing states; 0 (or n_asset = 0) means no states to solve: the outputs stay 0"},
    {0, "income", ValueClass::real_double, SolverRule::slice_scalar, budget,
     "income of the period; cash on hand is income - outlay + gross_return * assets, less the move"},
    {0, "gross_return", ValueClass::real_double, SolverRule::slice_scalar, budget,
     "gross factor on current assets in cash on hand; at least 0"},
    {0, "outlay", ValueClass::real_double, SolverRule::slice_scalar, budget,
     "amount paid out of income every period, except under the transfer option, which waives it"},
    {0, "moving_cost", ValueClass::real_double, SolverRule::slice_scalar, budget,
     "charged on every change of housing state, on top of the difference of the two housing values"},
    {0, "sigma", ValueClass::real_double, SolverRule::slice_scalar, preferences,
     "utility curvature: the power of the aggregate is 1 - sigma; sigma = 1 (the log case) is refused"},
    {0, "log_consumption_scale", ValueClass::real_double, SolverRule::slice_scalar, preferences,
     "log of the factor consumption is scaled by inside the utility"},
    {0, "utility_scale", ValueClass::real_double, SolverRule::slice_scalar, preferences,
     "factor on the consumption-housing aggregate inside the power; above 0"},
    {0, "alpha", ValueClass::real_double, SolverRule::slice_scalar, preferences,
     "consumption share: the power of consumption in the aggregate; housing has 1 - alpha"},
    {0, "housing_shift", ValueClass::real_double, SolverRule::slice_scalar, preferences,
     "constant added to the current housing value inside the utility; h + housing_shift must be above 0 for "
     "every housing value h"},
    {0, "threshold", ValueClass::int32, SolverRule::slice_threshold, transfer_rule,
     "choice points 1 .. threshold offer the transfer option; 0 <= threshold <= n_choice"},
    {0, "threshold_low", ValueClass::int32, SolverRule::slice_threshold, transfer_rule,
     "last choice point of the lower region, where the transfer option is offered; 0 <= threshold_low <= "
     "threshold_high"},
    {0, "threshold_high", ValueClass::int32, SolverRule::slice_threshold, transfer_rule,
     "last choice point of the middle band, which adds band_transfer; threshold_high <= n_choice"},
    {0, "transfer", ValueClass::real_double, SolverRule::slice_scalar, transfer_rule,
     "amount the transfer option adds to income in the lower region; the option waives the outlay"},
    {0, "band_transfer", ValueClass::real_double, SolverRule::slice_scalar, transfer_rule,
     "amount added to the no-transfer cash in the middle band (the outlay is paid there)"},
    {0, "log_transfer_factor", ValueClass::real_double, SolverRule::slice_scalar, transfer_rule,
     "log of the factor on consumption inside the utility under the transfer option"},
    {0, "bracket_index", ValueClass::int32, SolverRule::bracket_index, brackets,
     "for each choice point the asset node i below it, 1 <= i <= n_asset - 1: continuation is read at i and i + 1"},
    {0, "bracket_weight", ValueClass::real_double, SolverRule::choice_vector, brackets,
     "for each choice point the weight w between nodes i and i + 1: continuation(i) + (continuation(i + 1) - "
     "continuation(i)) * w"},
};

// What a value must be for the model's formulas to have one; a value outside is module:badValue.
// The amounts (income, outlay, moving cost, transfers) may be negative or zero; the continuation
// is not checked (-Inf marks a state a driver rules out).
enum class ValueDomain {
  finite,
  at_least_zero,  // a gross factor
  above_zero,     // a factor inside the power of the utility
  not_one,        // the utility divides by 1 - sigma
  shifted_housing_above_zero,  // h + housing_shift > 0 for every housing value h
};

struct DomainRow {
  std::string_view input;
  ValueDomain domain;
  std::string_view rule;  // completes "input 8 (sigma) is 1; "
};

inline constexpr DomainRow value_domains[] = {
    {"asset_grid", ValueDomain::finite, "every asset node must be finite"},
    {"choice_grid", ValueDomain::finite, "every choice point must be finite"},
    {"housing_grid", ValueDomain::finite, "every housing value must be finite"},
    {"bracket_weight", ValueDomain::finite, "every bracket weight must be finite"},
    {"income", ValueDomain::finite, "it must be finite"},
    {"gross_return", ValueDomain::at_least_zero, "a gross factor on assets must be finite and at least 0"},
    {"outlay", ValueDomain::finite, "it must be finite"},
    {"moving_cost", ValueDomain::finite, "it must be finite"},
    {"sigma", ValueDomain::not_one,
     "it must be finite and other than 1: the utility divides by 1 - sigma (its log-utility limit at sigma = 1 is "
     "not computed)"},
    {"log_consumption_scale", ValueDomain::finite, "it must be finite"},
    {"utility_scale", ValueDomain::above_zero,
     "it must be finite and above 0: it multiplies the consumption-housing aggregate inside the power 1 - sigma"},
    {"alpha", ValueDomain::finite, "it must be finite"},
    {"housing_shift", ValueDomain::shifted_housing_above_zero,
     "it must be finite, and h + housing_shift above 0 for every housing value h: the utility takes the power "
     "1 - alpha of it"},
    {"transfer", ValueDomain::finite, "it must be finite"},
    {"band_transfer", ValueDomain::finite, "it must be finite"},
    {"log_transfer_factor", ValueDomain::finite, "it must be finite"},
};

// The domain rule of the input of that name; null for an input without one.
constexpr const DomainRow* domain_of(std::string_view input) {
  for (const DomainRow& row : value_domains)
    if (row.input == input) return &row;
  return nullptr;
}

// "unused_<number>": an input the module never reads.
constexpr bool names_unread_input(std::string_view name, int number) {
  constexpr std::string_view prefix = "unused_";
  if (!name.starts_with(prefix)) return false;
  int value = 0;
  for (const char c : name.substr(prefix.size())) value = 10 * value + (c - '0');
  if (value != number) throw "an unread input is named unused_<its number>";
  return true;
}

// The table's inputs in call order: each described input of that name with its number, and the
// unread inputs named unused_<number>. A name that is neither does not compile.
template <std::size_t N>
constexpr std::array<SolverInput, N> in_call_order(const std::array<std::string_view, N>& names) {
  std::array<SolverInput, N> inputs{};
  for (std::size_t k = 0; k < N; ++k) {
    const int number = static_cast<int>(k) + 1;
    if (names_unread_input(names[k], number)) {
      inputs[k] = {number, names[k], ValueClass::real_double, SolverRule::unread, not_read,
                   "passed for its place in the list; never looked at, so any array will do", false};
      continue;
    }
    bool found = false;
    for (const SolverInput& row : described) {
      if (row.name != names[k]) continue;
      inputs[k] = row;
      inputs[k].number = number;
      found = true;
    }
    if (!found) throw "no solver input of that name";
  }
  return inputs;
}

// The outputs of the transfer solvers; the plain solver has the first three.
inline constexpr host_interface::OutputRow outputs[] = {
    {1, "value", "as continuation",
     "maximised value of each current state (asset node o, housing state j), at offset (o - 1) + (j - 1) * "
     "n_asset; with 'Slices', K slice k fills block k"},
    {2, "asset_choice", "as continuation",
     "chosen next-period assets: a choice_grid value, not its index"},
    {3, "housing_choice", "as continuation",
     "chosen next-period housing: a housing_grid value, not its index"},
    {4, "decline_flag", "as continuation",
     "1 where the optimum offered the transfer option and the no-transfer option was strictly better; 0 where "
     "the transfer was taken or not offered"},
};

template <std::size_t N>
constexpr std::array<host_interface::OutputRow, N> first_outputs() {
  std::array<host_interface::OutputRow, N> first{};
  for (std::size_t k = 0; k < N; ++k) first[k] = outputs[k];
  return first;
}

static_assert(max_threads == 1024 && max_slices == 2147483647, "the option texts below state these limits");
inline constexpr host_interface::OptionRow options[] = {
    {"Threads", "whole number 1 .. 1024",
     "solves on that many threads (at most the usable CPUs); the results are identical for every count"},
    {"Slices", "whole number K, 1 .. 2147483647",
     "solves K continuation slices in one call: continuation holds K equal blocks, each per-slice scalar is one "
     "value for all or K values, and block k of every output holds slice k's solution"},
};

// The reasons of the transfer solvers; the plain solver has all but the last.
inline constexpr host_interface::ErrorRow errors[] = {
    {"nrhs", "too few inputs, or an input after them that is not part of a name-value pair"},
    {"nlhs", "more outputs requested than the module returns"},
    {"badClass", "an input of the wrong class (int32 where double is due, complex, sparse, ...)"},
    {"notScalar", "a scalar input with other than one element"},
    {"tooShort", "an array with fewer elements than the counts demand"},
    {"badSize", "with 'Slices': continuation not K equal blocks, or a per-slice scalar of neither 1 nor K values"},
    {"badCount", "a count below its minimum"},
    {"badIndex", "a bracket index outside 1 .. n_asset - 1"},
    {"notAscending", "a choice grid that is not ascending"},
    {"badValue", "a value for which the model's formulas have none: sigma = 1, a housing shift that leaves a "
                 "housing value at or below 0, a utility scale at or below 0, a gross return below 0, or a "
                 "non-finite grid point, weight, amount or parameter"},
    {"shapeMismatch", "(a warning) an array whose size contradicts the counts, such as an n_housing x n_asset "
                      "continuation or a grid given as a matrix; the call computes as before"},
    {"badOption", "an unknown option name or an option value out of range"},
    {"interrupted", "the call was interrupted (Ctrl-C); no outputs are returned"},
    {"outOfMemory", "the outputs or the working storage could not be allocated"},
    {"internal", "an unexpected failure, for instance a thread the system would not start"},
    {"badThreshold", "a threshold outside its range"},
};

// The first lines of every module's example: grids, brackets and a continuation of two housing
// states.
inline constexpr char example_setup[] =
    "a = linspace(0, 50, 40)'; s = linspace(0, 50, 200)'; h = [1; 3];\n"
    "i = int32(min(sum(s >= a', 2), 39)); w = (s - a(i)) ./ (a(i + 1) - a(i));\n"
    "v_next = -20 ./ (1 + a + [0 0.5]);\n";

// Text joined at compile time, for an example made of the shared setup and a module's call.
template <std::size_t N>
struct JoinedText {
  std::array<char, N> chars{};
  constexpr std::string_view view() const { return {chars.data(), N}; }
};

template <std::size_t A, std::size_t B>
constexpr JoinedText<A + B - 2> joined(const char (&first)[A], const char (&second)[B]) {
  JoinedText<A + B - 2> text;
  for (std::size_t k = 0; k + 1 < A; ++k) text.chars[k] = first[k];
  for (std::size_t k = 0; k + 1 < B; ++k) text.chars[A - 1 + k] = second[k];
  return text;
}

// A solver's table: its inputs in call order, the first NOut of the transfer solvers' outputs,
// the options, and the errors it can raise (badThreshold only with a threshold).
template <std::size_t NIn, std::size_t NOut>
constexpr host_interface::ModuleInterface<SolverRule, NIn, NOut> solver_table(
    std::string_view name, std::string_view summary, const std::array<std::string_view, NIn>& order,
    std::string_view example) {
  const std::array<SolverInput, NIn> inputs = in_call_order(order);
  bool thresholds = false;
  for (const SolverInput& input : inputs) thresholds = thresholds || input.rule == SolverRule::slice_threshold;
  return {.name = name,
          .summary = summary,
          .inputs = inputs,
          .outputs = first_outputs<NOut>(),
          .options = options,
          .errors = std::span(errors).first(std::size(errors) - (thresholds ? 0 : 1)),
          .example = example};
}

}  // namespace solver_tables

namespace plain {

inline constexpr const char* module_name = "period_solve_plain";
inline constexpr auto example = solver_tables::joined(
    solver_tables::example_setup,
    "[v, a_next, h_next] = period_solve_plain(v_next, a, s, int32(40), int32(200), ...\n"
    "    6, 1.03, 2, 0.1, 1.5, 1.2, h, int32(2), 0.8, 0.5, 0.7, i, w);\n");

inline constexpr auto interface_table = solver_tables::solver_table<18, 3>(
    module_name,
    "One period's best next assets and housing of every state, without a transfer.",
    {"continuation", "asset_grid", "choice_grid", "n_asset", "n_choice", "income", "gross_return", "sigma",
     "log_consumption_scale", "outlay", "utility_scale", "housing_grid", "n_housing", "alpha", "housing_shift",
     "moving_cost", "bracket_index", "bracket_weight"},
    example.view());
static_assert(interface_table.well_formed());

}  // namespace plain

namespace screen {

inline constexpr const char* module_name = "period_solve_screen";
inline constexpr auto example = solver_tables::joined(
    solver_tables::example_setup,
    "[v, a_next, h_next, declined] = period_solve_screen(v_next, a, s, int32(60), [], ...\n"
    "    int32(40), int32(200), 6, 0.1, 1.03, 2, 2, 1.5, 1.2, h, int32(2), ...\n"
    "    0.8, 0.5, 0.7, -0.1, i, w);\n");

inline constexpr auto interface_table = solver_tables::solver_table<22, 4>(
    module_name,
    "One period's best choices with a transfer offered up to a threshold.",
    {"continuation", "asset_grid", "choice_grid", "threshold", "unused_5", "n_asset", "n_choice", "income",
     "log_consumption_scale", "gross_return", "transfer", "sigma", "outlay", "utility_scale", "housing_grid",
     "n_housing", "alpha", "housing_shift", "moving_cost", "log_transfer_factor", "bracket_index",
     "bracket_weight"},
    example.view());
static_assert(interface_table.well_formed());

}  // namespace screen

namespace tiered {

inline constexpr const char* module_name = "period_solve_tiered";
inline constexpr auto example = solver_tables::joined(
    solver_tables::example_setup,
    "[v, a_next, h_next, declined] = period_solve_tiered(v_next, a, s, int32(40), ...\n"
    "    int32(80), [], int32(40), int32(200), 6, 0.1, 1.03, 2, 1, 2, 1.5, 1.2, h, int32(2), ...\n"
    "    0.8, 0.5, 0.7, -0.1, i, w);\n");

inline constexpr auto interface_table = solver_tables::solver_table<24, 4>(
    module_name,
    "One period's best choices with a transfer and a band amount below thresholds.",
    {"continuation", "asset_grid", "choice_grid", "threshold_low", "threshold_high", "unused_6", "n_asset",
     "n_choice", "income", "log_consumption_scale", "gross_return", "transfer", "band_transfer", "sigma",
     "outlay", "utility_scale", "housing_grid", "n_housing", "alpha", "housing_shift", "moving_cost",
     "log_transfer_factor", "bracket_index", "bracket_weight"},
    example.view());
static_assert(interface_table.well_formed());

}  // namespace tiered

}  // namespace lifecycle
