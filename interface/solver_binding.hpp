// Binding and contract checks shared by the three period solvers' input lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "interface/argument_reader.hpp"
#include "interface/solver_interface.hpp"
#include "kernels/working_storage.hpp"
#include "solvers/period_solvers.hpp"

namespace lifecycle {

// The table rows of the inputs every solver shares.
struct ProblemInputs {
  const SolverInput *continuation, *asset_grid, *choice_grid, *n_asset, *n_choice, *income, *gross_return, *sigma,
      *log_consumption_scale, *outlay, *utility_scale, *housing_grid, *n_housing, *alpha, *housing_shift,
      *moving_cost, *bracket_index, *bracket_weight;
};

template <const auto& table>
constexpr ProblemInputs problem_inputs() {
  return {&table.input("continuation"), &table.input("asset_grid"), &table.input("choice_grid"),
          &table.input("n_asset"), &table.input("n_choice"), &table.input("income"),
          &table.input("gross_return"), &table.input("sigma"), &table.input("log_consumption_scale"),
          &table.input("outlay"), &table.input("utility_scale"), &table.input("housing_grid"),
          &table.input("n_housing"), &table.input("alpha"), &table.input("housing_shift"),
          &table.input("moving_cost"), &table.input("bracket_index"), &table.input("bracket_weight")};
}

// The counts a call's array lengths follow (all 0 when there are no states to solve, so that no
// array need hold anything) and the number of slices K.
struct CallExtents {
  std::int64_t n_asset = 0, n_choice = 0, n_housing = 0, slices = 1;
};

// Elements a call must pass for an input of the rule, per slice for the continuation; 1 for a
// scalar (or K values of a per-slice one), 0 for an unread input.
constexpr std::int64_t demanded_length(SolverRule rule, const CallExtents& e) {
  switch (rule) {
    case SolverRule::continuation: return e.n_asset * e.n_housing;
    case SolverRule::asset_vector: return e.n_asset;
    case SolverRule::choice_vector:
    case SolverRule::bracket_index: return e.n_choice;
    case SolverRule::housing_vector: return e.n_housing;
    case SolverRule::count:
    case SolverRule::slice_scalar:
    case SolverRule::slice_threshold: return 1;
    case SolverRule::unread: return 0;
  }
  return 0;
}

// Read an input as its row says: a count; a double array of its demanded length (K blocks of it
// for the continuation) or the 1 or K values of a per-slice scalar; an int32 array of its
// demanded length or the 1 or K values of a per-slice threshold. Messages name the input by
// number and name.
std::int32_t read_count(ArgumentReader& reader, const SolverInput& input);
std::span<const double> read_doubles(ArgumentReader& reader, const SolverInput& input, const CallExtents& extents);
std::span<const std::int32_t> read_int32s(ArgumentReader& reader, const SolverInput& input,
                                          const CallExtents& extents);

// A per-slice value given one value per slice: the field of the slice's Inputs it goes to (in its
// problem, or of the solver's own) and the K values.
template <class Inputs, class T>
struct VaryingValue {
  T PeriodProblem::*problem_field = nullptr;
  T Inputs::*field = nullptr;
  std::span<const T> values;
};

// The slices of a call without a copy per slice: slice 0's inputs, the stride of the continuation
// blocks and the inputs given one value per slice; slice k is made when it is asked for. Empty
// (size 0) when there are no states to solve or after a breach.
template <class Inputs>
struct SliceInputs {
  Inputs first{};
  std::int64_t count = 0;  // K
  std::int64_t block = 0;  // continuation elements from one slice's block to the next
  std::vector<VaryingValue<Inputs, double>> doubles;
  std::vector<VaryingValue<Inputs, std::int32_t>> int32s;

  std::int64_t size() const { return count; }
  bool empty() const { return count == 0; }

  // The inputs of slice k.
  Inputs operator[](std::int64_t k) const {
    Inputs in = first;
    PeriodProblem& p = problem_of(in);
    p.continuation = {p.continuation.data() + k * block, p.continuation.size()};
    for (const auto& v : doubles) set(in, v, k);
    for (const auto& v : int32s) set(in, v, k);
    return in;
  }

  static PeriodProblem& problem_of(Inputs& in) {
    if constexpr (std::is_same_v<Inputs, PeriodProblem>) {
      return in;
    } else {
      return in.problem;
    }
  }

 private:
  template <class T>
  static void set(Inputs& in, const VaryingValue<Inputs, T>& v, std::int64_t k) {
    (v.problem_field ? problem_of(in).*(v.problem_field) : in.*(v.field)) = v.values[k];
  }
};

// Reads the shared problem of a call of `slices` continuation slices (1 without the 'Slices'
// option), checking that the counts are valid, that every array holds what the solver will read,
// that the choice grid is ascending, that every bracket index names a node with a node above it,
// that every value lies in its domain (check_values), and warning of shapes that contradict the
// counts. Slice k reads the k-th of the equal blocks of input 1 and its own value of every
// per-call scalar given one value per slice. Arrays are only required to hold elements when there
// are states to solve (n_asset and n_housing at least 1); without states, or after a breach, there
// is no problem to solve and the result is empty.
SliceInputs<PeriodProblem> bind_problems(ArgumentReader& reader, const ProblemInputs& at, std::int64_t slices);

// Checks the values of an input against its domain rule (value_domains), element by element for
// a grid, value by value for a per-slice scalar; housing_grid is the call's, for the housing shift.
// A value outside is module:badValue, naming the input, the element or slice, the value and the rule.
void check_values(ArgumentReader& reader, const SolverInput& input, std::span<const double> values,
                  std::span<const double> housing_grid);

// Warns module:shapeMismatch when the host's size vector of the input is not a vector's; expected
// says what it should hold ("n_asset = 5 elements").
void check_vector_shape(ArgumentReader& reader, const SolverInput& input, const std::string& expected);

// A transfer solver's own input and the field of its Inputs it goes to.
template <class Inputs, class T>
struct TransferInput {
  const SolverInput* input;
  T Inputs::*field;
};

// What a solver's binder reads beyond the shared problem: its table, its thresholds in ascending
// order (each one at most the next, the last at most n_choice, all at least 0) and its transfer
// amounts, each one value for all slices or one per slice.
template <class Traits>
struct SolverBinding;

template <>
struct SolverBinding<plain::Traits> {
  static constexpr const auto& table = plain::interface_table;
  static constexpr std::array<TransferInput<plain::Inputs, std::int32_t>, 0> thresholds{};
  static constexpr std::array<TransferInput<plain::Inputs, double>, 0> amounts{};
};

template <>
struct SolverBinding<screen::Traits> {
  using Inputs = screen::Inputs;
  static constexpr const auto& table = screen::interface_table;
  static constexpr std::array thresholds{
      TransferInput<Inputs, std::int32_t>{&table.input("threshold"), &Inputs::threshold}};
  static constexpr std::array amounts{
      TransferInput<Inputs, double>{&table.input("transfer"), &Inputs::transfer},
      TransferInput<Inputs, double>{&table.input("log_transfer_factor"), &Inputs::log_transfer_factor}};
};

template <>
struct SolverBinding<tiered::Traits> {
  using Inputs = tiered::Inputs;
  static constexpr const auto& table = tiered::interface_table;
  static constexpr std::array thresholds{
      TransferInput<Inputs, std::int32_t>{&table.input("threshold_low"), &Inputs::threshold_low},
      TransferInput<Inputs, std::int32_t>{&table.input("threshold_high"), &Inputs::threshold_high}};
  static constexpr std::array amounts{
      TransferInput<Inputs, double>{&table.input("transfer"), &Inputs::transfer},
      TransferInput<Inputs, double>{&table.input("band_transfer"), &Inputs::band_transfer},
      TransferInput<Inputs, double>{&table.input("log_transfer_factor"), &Inputs::log_transfer_factor}};
};

// True when the call has states to solve, so the region thresholds and the arrays are read.
inline bool has_states(const PeriodProblem& p) { return p.n_asset >= 1 && p.n_housing >= 1; }

// " of slice k + 1" in a call of several slices, "" in a call of one.
std::string slice_note(std::size_t k, std::size_t slices);

// Checks lo <= value <= hi for a threshold input once the counts are known; lo_name and hi_name
// say where the limits come from; the message names slice k of a call of several.
void require_threshold(ArgumentReader& reader, const SolverInput& threshold, std::int64_t value, std::int64_t lo,
                       std::string_view lo_name, std::int64_t hi, std::string_view hi_name, std::size_t k,
                       std::size_t slices);

// Binds a call of the solver of Traits: the arity, the 'Slices' option, the shared problem, the
// solver's thresholds and transfer amounts, and the options.
template <class Traits>
std::optional<ContractBreach> bind_solver_slices(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                                 SliceInputs<typename Traits::Inputs>& slices, CallOptions& options,
                                                 std::vector<ContractBreach>* warnings) {
  using Inputs = typename Traits::Inputs;
  using Binding = SolverBinding<Traits>;
  constexpr const auto& table = Binding::table;
  ArgumentReader reader(table.name, inputs);
  reader.expect_arity(table.n_inputs, table.n_outputs, requested_outputs);
  const std::int64_t n_slices = reader.slices_option(table.n_inputs);
  constexpr ProblemInputs shared = problem_inputs<table>();
  SliceInputs<PeriodProblem> problems = bind_problems(reader, shared, n_slices);
  slices = {};
  SliceInputs<Inputs>::problem_of(slices.first) = problems.first;
  slices.count = problems.count;
  slices.block = problems.block;
  for (const auto& v : problems.doubles)
    slices.doubles.push_back({.problem_field = v.problem_field, .values = v.values});
  const std::string k_values = "K = " + std::to_string(n_slices) + " values";
  const CallExtents per_slice{.slices = n_slices};
  std::array<std::span<const std::int32_t>, Binding::thresholds.size()> thresholds;
  for (std::size_t t = 0; t < thresholds.size(); ++t) {
    thresholds[t] = read_int32s(reader, *Binding::thresholds[t].input, per_slice);
    if (slices.empty() || !reader.ok()) continue;  // no states to solve, or a breach
    check_vector_shape(reader, *Binding::thresholds[t].input, k_values);
    slices.first.*(Binding::thresholds[t].field) = thresholds[t][0];
    if (thresholds[t].size() > 1)
      slices.int32s.push_back({.field = Binding::thresholds[t].field, .values = thresholds[t]});
  }
  for (const auto& [input, field] : Binding::amounts) {
    const std::span<const double> values = read_doubles(reader, *input, per_slice);
    if (slices.empty() || !reader.ok()) continue;
    check_values(reader, *input, values, {});
    check_vector_shape(reader, *input, k_values);
    slices.first.*field = values[0];
    if (values.size() > 1) slices.doubles.push_back({.field = field, .values = values});
  }
  // From the last threshold down: each lies in 0 .. the next one, the last in 0 .. n_choice. The
  // slices' thresholds differ only when some are given per slice.
  const std::int64_t threshold_sets = slices.int32s.empty() ? std::min<std::int64_t>(slices.count, 1) : slices.count;
  for (std::int64_t k = 0; reader.ok() && k < threshold_sets; ++k) {
    std::int64_t hi = problems.first.n_choice;
    std::string_view hi_name = shared.n_choice->name;
    for (std::size_t t = thresholds.size(); t-- > 0;) {
      const std::int32_t value = thresholds[t][thresholds[t].size() == 1 ? 0 : k];
      require_threshold(reader, *Binding::thresholds[t].input, value, 0, "0", hi, hi_name, k, slices.count);
      hi = value;
      hi_name = Binding::thresholds[t].input->name;
    }
  }
  options = reader.options(table.n_inputs, true);
  if (!reader.ok()) slices = {};
  return reader.finish(warnings);
}

// bind_solver_slices, with one Inputs per slice.
template <class Traits>
std::optional<ContractBreach> bind_solver_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                                 std::vector<typename Traits::Inputs>& slices, CallOptions& options,
                                                 std::vector<ContractBreach>* warnings) {
  SliceInputs<typename Traits::Inputs> batch;
  std::optional<ContractBreach> breach =
      bind_solver_slices<Traits>(inputs, requested_outputs, batch, options, warnings);
  slices.clear();
  size_storage(slices, batch.size());
  for (std::int64_t k = 0; k < batch.size(); ++k) slices[k] = batch[k];
  return breach;
}

}  // namespace lifecycle
