/*
 * Turns the arrays of a solver call into one shared problem plus the values that differ by slice,
 * and checks them on the way. bind_problems leads: counts come first, since they fix the array
 * lengths, then lengths, order and indices, value domains, and last the shape warnings. Each stage
 * relies on the one before, so breaches end the work between stages, whereas warnings let it go
 * on. All helpers share one ArgumentReader, which carries the breach and the warnings to the
 * caller. The bind_inputs functions at the end forward to the template that adds each solver's
 * thresholds and amounts.
 */
#include "interface/solver_binding.hpp"

#include "interface/solver_modules.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace lifecycle {

std::int32_t read_count(ArgumentReader& reader, const SolverInput& input) {
  return reader.int32_scalar(input.number, input.name);
}

std::span<const double> read_doubles(ArgumentReader& reader, const SolverInput& input, const CallExtents& extents) {
  if (input.rule == SolverRule::slice_scalar) return reader.doubles_per_slice(input.number, input.name, extents.slices);
  // The continuation alone has a block per slice; other arrays are shared by all slices. With
  // n_asset = 5, n_housing = 3 and K = 4, the continuation needs 4 blocks of 15 elements, while
  // the asset grid needs 5 elements once.
  const std::int64_t slices = input.rule == SolverRule::continuation ? extents.slices : 1;
  return reader.doubles_in_slices(input.number, input.name, slices, demanded_length(input.rule, extents));
}

std::span<const std::int32_t> read_int32s(ArgumentReader& reader, const SolverInput& input,
                                          const CallExtents& extents) {
  if (input.rule == SolverRule::slice_threshold)
    return reader.int32s_per_slice(input.number, input.name, extents.slices);
  // Arrays such as the bracket indices serve every slice, so K does not enter their length.
  return reader.int32s(input.number, input.name, demanded_length(input.rule, extents));
}

namespace {

// At most one dimension may differ from 1: 7 x 1, 1 x 7 and 1 x 1 are vectors, 2 x 3 is not, and
// neither is 0 x 0.
bool is_vector(std::span<const std::int64_t> dims) {
  return std::count_if(dims.begin(), dims.end(), [](std::int64_t d) { return d != 1; }) <= 1;
}

std::int64_t elements(std::span<const std::int64_t> dims) {
  std::int64_t n = 1;
  for (const std::int64_t d : dims) n *= d;
  return n;
}

// Input 1 is read with leading dimension n_asset, slice k from the k-th of K equal blocks: a size
// vector whose first dimension is neither n_asset (with blocks of whole columns) nor, with K
// slices, one block (a column per slice) lays the values out otherwise, unless it is a vector.
void check_continuation_shape(ArgumentReader& reader, const SolverInput& input, const CallExtents& e) {
  const std::span<const std::int64_t> dims = reader.dims(input.number);
  if (dims.empty() || is_vector(dims)) return;
  // For n_asset = 5, n_housing = 3 and K = 2, a block is 15 elements. Sizes 5 x 6 and 5 x 3 x 2
  // pass the next test and 15 x 2 passes the one after, but 6 x 5 draws the warning. The remainder
  // is defined because the caller gets here only with n_asset of at least 2.
  const std::int64_t block = elements(dims) / e.slices;
  if (dims[0] == e.n_asset && block % e.n_asset == 0) return;
  if (e.slices > 1 && dims[0] == block) return;
  const std::string n_asset = std::to_string(e.n_asset), n_housing = std::to_string(e.n_housing);
  const std::string expected =
      e.slices == 1 ? "n_asset x n_housing = " + n_asset + " x " + n_housing + " or a vector"
                    : "n_asset x n_housing x K = " + n_asset + " x " + n_housing + " x " + std::to_string(e.slices) +
                          ", n_asset x (n_housing K), a column per slice or a vector";
  // The length has already been accepted, so this is a warning: the values are still used, in the
  // layout the message states.
  reader.warn("shapeMismatch", ArgumentReader::label(input.number, input.name) + " is " +
                                   ArgumentReader::size_text(dims) + ", not " + expected +
                                   "; it is read with leading dimension n_asset = " + n_asset);
}

}  // namespace

void check_vector_shape(ArgumentReader& reader, const SolverInput& input, const std::string& expected) {
  const std::span<const std::int64_t> dims = reader.dims(input.number);
  if (dims.empty() || is_vector(dims)) return;
  reader.warn("shapeMismatch", ArgumentReader::label(input.number, input.name) + " is " +
                                   ArgumentReader::size_text(dims) + ", not a vector of " + expected +
                                   "; its elements are read in column-major order");
}

void check_values(ArgumentReader& reader, const SolverInput& input, std::span<const double> values,
                  std::span<const double> housing_grid) {
  using solver_tables::ValueDomain;
  // An input without a domain row is accepted with any value, NaN included.
  const solver_tables::DomainRow* row = solver_tables::domain_of(input.name);
  if (row == nullptr) return;
  const bool grid = input.rule != SolverRule::slice_scalar;
  // Stops at the first bad value, and checks nothing if a breach is already recorded.
  for (std::size_t k = 0; k < values.size() && reader.ok(); ++k) {
    const double x = values[k];
    // Finiteness is part of every domain. Without it a NaN would pass not_one, since NaN != 1 is
    // true.
    bool holds = std::isfinite(x);
    std::string because;
    switch (row->domain) {
      case ValueDomain::finite: break;
      case ValueDomain::at_least_zero: holds = holds && x >= 0; break;
      case ValueDomain::above_zero: holds = holds && x > 0; break;
      case ValueDomain::not_one: holds = holds && x != 1; break;
      case ValueDomain::shifted_housing_above_zero:
        for (std::size_t m = 0; m < housing_grid.size() && holds; ++m) {
          // The shift must keep every housing node positive: a node of 0 with a shift of -1 gives
          // -1 and fails. The message names the first such node, because the value at fault may be
          // the shift or the node. With an empty housing_grid this loop accepts any finite value.
          if (!(housing_grid[m] + x > 0)) {
            holds = false;
            because = " (housing_grid element " + std::to_string(m + 1) + " is " +
                      ArgumentReader::value_text(housing_grid[m]) + ", so h + housing_shift is " +
                      ArgumentReader::value_text(housing_grid[m] + x) + ")";
          }
        }
        break;
    }
    if (holds) continue;
    // The slice is named only if the scalar came with several values; a single value belongs to
    // all slices, so no slice is mentioned.
    const std::string where = grid ? " element " + std::to_string(k + 1) : slice_note(k, values.size());
    reader.fail("badValue", ArgumentReader::label(input.number, input.name) + where + " is " +
                                ArgumentReader::value_text(x) + "; " + std::string(row->rule) + because);
  }
}

SliceInputs<PeriodProblem> bind_problems(ArgumentReader& reader, const ProblemInputs& at, std::int64_t slices) {
  PeriodProblem problem;
  problem.n_asset = read_count(reader, *at.n_asset);
  problem.n_choice = read_count(reader, *at.n_choice);
  problem.n_housing = read_count(reader, *at.n_housing);
  reader.require_at_least(at.n_asset->number, at.n_asset->name, problem.n_asset, 0);
  reader.require_at_least(at.n_housing->number, at.n_housing->name, problem.n_housing, 0);
  // Zero assets or zero housing nodes is a valid call with nothing to solve, not a breach. The
  // stricter minimums below apply only when there are states.
  const bool states = reader.ok() && has_states(problem);
  if (states) {
    reader.require_at_least(at.n_choice->number, at.n_choice->name, problem.n_choice, 1,
                            " when there are states to solve");
    // A single asset node already counts as a state, yet has no interval to place a choice point
    // in, so n_asset = 1 is refused here.
    reader.require_at_least(at.n_asset->number, at.n_asset->name, problem.n_asset, 2,
                            " when there are states to solve (every choice point lies between two asset nodes)");
  }
  // Zeroed counts make every array's demanded length 0, so a call without states may pass empty
  // arrays.
  const CallExtents extents{.n_asset = states ? problem.n_asset : 0,
                            .n_choice = states ? problem.n_choice : 0,
                            .n_housing = states ? problem.n_housing : 0,
                            .slices = slices};

  const std::span<const double> continuation = read_doubles(reader, *at.continuation, extents);
  problem.asset_grid = read_doubles(reader, *at.asset_grid, extents);
  problem.choice_grid = read_doubles(reader, *at.choice_grid, extents);
  problem.housing_grid = read_doubles(reader, *at.housing_grid, extents);
  problem.bracket_index = read_int32s(reader, *at.bracket_index, extents);
  problem.bracket_weight = read_doubles(reader, *at.bracket_weight, extents);
  // Ties each per-slice input to the field it fills, so that the domain check, the shape check and
  // the final assignment walk the same list and cannot drift apart.
  struct Scalar {
    const SolverInput* input;
    double PeriodProblem::*field;
    std::span<const double> values;
  };
  const Scalar scalars[] = {
      {at.income, &PeriodProblem::income, read_doubles(reader, *at.income, extents)},
      {at.gross_return, &PeriodProblem::gross_return, read_doubles(reader, *at.gross_return, extents)},
      {at.sigma, &PeriodProblem::sigma, read_doubles(reader, *at.sigma, extents)},
      {at.log_consumption_scale, &PeriodProblem::log_consumption_scale,
       read_doubles(reader, *at.log_consumption_scale, extents)},
      {at.outlay, &PeriodProblem::outlay, read_doubles(reader, *at.outlay, extents)},
      {at.utility_scale, &PeriodProblem::utility_scale, read_doubles(reader, *at.utility_scale, extents)},
      {at.alpha, &PeriodProblem::alpha, read_doubles(reader, *at.alpha, extents)},
      {at.housing_shift, &PeriodProblem::housing_shift, read_doubles(reader, *at.housing_shift, extents)},
      {at.moving_cost, &PeriodProblem::moving_cost, read_doubles(reader, *at.moving_cost, extents)},
  };
  // The checks below index into the spans, so they must not run after a count or length has
  // failed.
  if (!reader.ok()) return {};

  reader.require_ascending(at.choice_grid->number, at.choice_grid->name, problem.choice_grid);
  for (std::size_t s = 0; s < problem.bracket_index.size() && reader.ok(); ++s) {
    const std::int32_t i = problem.bracket_index[s];
    // Indices are 1-based and name the lower node of a bracket, whose upper node i + 1 must exist
    // too. With n_asset = 5 the range is 1 .. 4.
    if (i < 1 || i > extents.n_asset - 1) {
      reader.fail("badIndex", ArgumentReader::label(at.bracket_index->number, at.bracket_index->name) + " element " +
                                  std::to_string(s + 1) + " is " + std::to_string(i) + "; it must lie in 1 .. " +
                                  std::string(at.n_asset->name) + " - 1 = " + std::to_string(extents.n_asset - 1));
    }
  }
  // The empty result has count 0, which callers take as no slices to solve.
  if (!reader.ok() || !states) return {};

  // The model's domains, and the shapes the host's size vectors show (docs/period_solve_plain.md,
  // "Domain rules").
  const std::pair<const SolverInput*, std::span<const double>> grids[] = {{at.asset_grid, problem.asset_grid},
                                                                          {at.choice_grid, problem.choice_grid},
                                                                          {at.housing_grid, problem.housing_grid},
                                                                          {at.bracket_weight, problem.bracket_weight}};
  // Grids are checked before scalars because the housing_shift check adds the shift to housing
  // nodes, which should be known to be finite by then.
  for (const auto& [input, grid] : grids) check_values(reader, *input, grid, {});
  for (const Scalar& scalar : scalars) check_values(reader, *scalar.input, scalar.values, problem.housing_grid);
  if (!reader.ok()) return {};
  check_continuation_shape(reader, *at.continuation, extents);
  const std::string n_asset = "n_asset = " + std::to_string(extents.n_asset) + " elements";
  const std::string n_choice = "n_choice = " + std::to_string(extents.n_choice) + " elements";
  check_vector_shape(reader, *at.asset_grid, n_asset);
  check_vector_shape(reader, *at.choice_grid, n_choice);
  check_vector_shape(reader, *at.housing_grid, "n_housing = " + std::to_string(extents.n_housing) + " elements");
  check_vector_shape(reader, *at.bracket_index, n_choice);
  check_vector_shape(reader, *at.bracket_weight, n_choice);
  const std::string k_values = "K = " + std::to_string(slices) + " values";
  for (const Scalar& scalar : scalars) check_vector_shape(reader, *scalar.input, k_values);

  SliceInputs<PeriodProblem> problems;
  problems.first = problem;
  // The span read covers all K blocks; the first problem is narrowed to the cells of one.
  const std::int64_t cells = demanded_length(at.continuation->rule, extents);
  problems.first.continuation = continuation.first(static_cast<std::size_t>(cells));
  problems.count = slices;
  // The stride comes from the length held, not from cells: 40 values in 2 slices put slice 1 at
  // element 20, even if a slice reads just 15.
  problems.block = static_cast<std::int64_t>(continuation.size()) / slices;
  for (const Scalar& scalar : scalars) {
    problems.first.*(scalar.field) = scalar.values[0];
    // A lone value stays in first and so reaches every slice by copy. Several values are kept as a
    // span, from which SliceInputs::operator[] overwrites the field for slice k.
    if (scalar.values.size() > 1) problems.doubles.push_back({.problem_field = scalar.field, .values = scalar.values});
  }
  return problems;
}

std::string slice_note(std::size_t k, std::size_t slices) {
  return slices > 1 ? " of slice " + std::to_string(k + 1) : std::string();
}

void require_threshold(ArgumentReader& reader, const SolverInput& threshold, std::int64_t value, std::int64_t lo,
                       std::string_view lo_name, std::int64_t hi, std::string_view hi_name, std::size_t k,
                       std::size_t slices) {
  // Both limits are inclusive, and an earlier breach is left in place. With limits 0 and 5, a
  // value of 5 passes and 6 fails.
  if (reader.ok() && (value < lo || value > hi)) {
    reader.fail("badThreshold", ArgumentReader::label(threshold.number, threshold.name) + slice_note(k, slices) +
                                    " is " +
                                    std::to_string(value) + "; it must lie in " + std::string(lo_name) + " .. " +
                                    std::string(hi_name) + " = " + std::to_string(lo) + " .. " +
                                    std::to_string(hi));
  }
}

// Inputs and Traits are unqualified, so each expansion picks up those of the namespace around it;
// expanded elsewhere, the names would not resolve to a solver.
#define LIFECYCLE_DEFINE_SOLVER_BINDER                                                                      \
  std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,   \
                                            std::vector<Inputs>& slices, CallOptions& options,                \
                                            std::vector<ContractBreach>* warnings) {                          \
    return bind_solver_inputs<Traits>(inputs, requested_outputs, slices, options, warnings);                  \
  }

namespace plain {
// Plain's binding lists no thresholds or amounts, so the loops over them do nothing.
LIFECYCLE_DEFINE_SOLVER_BINDER
}
namespace screen {
LIFECYCLE_DEFINE_SOLVER_BINDER
}
namespace tiered {
// Two thresholds are checked from the high one down, each becoming the limit of the one below.
LIFECYCLE_DEFINE_SOLVER_BINDER
}
#undef LIFECYCLE_DEFINE_SOLVER_BINDER

}  // namespace lifecycle
