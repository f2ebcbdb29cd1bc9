#include "interface/solver_binding.hpp"

#include "interface/solver_modules.hpp"

#include <string>
#include <utility>

namespace lifecycle {

std::int32_t read_count(ArgumentReader& reader, const SolverInput& input) {
  return reader.int32_scalar(input.number, input.name);
}

std::span<const double> read_doubles(ArgumentReader& reader, const SolverInput& input, const CallExtents& extents) {
  if (input.rule == SolverRule::slice_scalar) return reader.doubles_per_slice(input.number, input.name, extents.slices);
  const std::int64_t slices = input.rule == SolverRule::continuation ? extents.slices : 1;
  return reader.doubles_in_slices(input.number, input.name, slices, demanded_length(input.rule, extents));
}

std::span<const std::int32_t> read_int32s(ArgumentReader& reader, const SolverInput& input,
                                          const CallExtents& extents) {
  if (input.rule == SolverRule::slice_threshold)
    return reader.int32s_per_slice(input.number, input.name, extents.slices);
  return reader.int32s(input.number, input.name, demanded_length(input.rule, extents));
}

std::vector<PeriodProblem> bind_problems(ArgumentReader& reader, const ProblemInputs& at, std::int64_t slices) {
  PeriodProblem problem;
  problem.n_asset = read_count(reader, *at.n_asset);
  problem.n_choice = read_count(reader, *at.n_choice);
  problem.n_housing = read_count(reader, *at.n_housing);
  reader.require_at_least(at.n_asset->number, at.n_asset->name, problem.n_asset, 0);
  reader.require_at_least(at.n_housing->number, at.n_housing->name, problem.n_housing, 0);
  const bool states = reader.ok() && has_states(problem);
  if (states) {
    reader.require_at_least(at.n_choice->number, at.n_choice->name, problem.n_choice, 1,
                            " when there are states to solve");
    reader.require_at_least(at.n_asset->number, at.n_asset->name, problem.n_asset, 2,
                            " when there are states to solve (every choice point lies between two asset nodes)");
  }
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
  using Scalar = double PeriodProblem::*;
  const std::pair<Scalar, std::span<const double>> scalars[] = {
      {&PeriodProblem::income, read_doubles(reader, *at.income, extents)},
      {&PeriodProblem::gross_return, read_doubles(reader, *at.gross_return, extents)},
      {&PeriodProblem::sigma, read_doubles(reader, *at.sigma, extents)},
      {&PeriodProblem::log_consumption_scale, read_doubles(reader, *at.log_consumption_scale, extents)},
      {&PeriodProblem::outlay, read_doubles(reader, *at.outlay, extents)},
      {&PeriodProblem::utility_scale, read_doubles(reader, *at.utility_scale, extents)},
      {&PeriodProblem::alpha, read_doubles(reader, *at.alpha, extents)},
      {&PeriodProblem::housing_shift, read_doubles(reader, *at.housing_shift, extents)},
      {&PeriodProblem::moving_cost, read_doubles(reader, *at.moving_cost, extents)},
  };
  if (!reader.ok()) return {};

  reader.require_ascending(at.choice_grid->number, at.choice_grid->name, problem.choice_grid);
  for (std::size_t s = 0; s < problem.bracket_index.size() && reader.ok(); ++s) {
    const std::int32_t i = problem.bracket_index[s];
    if (i < 1 || i > extents.n_asset - 1) {
      reader.fail("badIndex", ArgumentReader::label(at.bracket_index->number, at.bracket_index->name) + " element " +
                                  std::to_string(s + 1) + " is " + std::to_string(i) + "; it must lie in 1 .. " +
                                  std::string(at.n_asset->name) + " - 1 = " + std::to_string(extents.n_asset - 1));
    }
  }
  if (!reader.ok() || !states) return {};

  std::vector<PeriodProblem> problems(static_cast<std::size_t>(slices), problem);
  const std::int64_t block = static_cast<std::int64_t>(continuation.size()) / slices;
  const std::int64_t cells = demanded_length(at.continuation->rule, extents);
  for (std::int64_t k = 0; k < slices; ++k) problems[k].continuation = continuation.subspan(k * block, cells);
  for (const auto& [field, values] : scalars) spread(values, problems, field);
  return problems;
}

std::string slice_note(std::size_t k, std::size_t slices) {
  return slices > 1 ? " of slice " + std::to_string(k + 1) : std::string();
}

void require_threshold(ArgumentReader& reader, const SolverInput& threshold, std::int64_t value, std::int64_t lo,
                       std::string_view lo_name, std::int64_t hi, std::string_view hi_name,
                       const std::string& of_slice) {
  if (reader.ok() && (value < lo || value > hi)) {
    reader.fail("badThreshold", ArgumentReader::label(threshold.number, threshold.name) + of_slice + " is " +
                                    std::to_string(value) + "; it must lie in " + std::string(lo_name) + " .. " +
                                    std::string(hi_name) + " = " + std::to_string(lo) + " .. " +
                                    std::to_string(hi));
  }
}

#define LIFECYCLE_DEFINE_SOLVER_BINDER                                                                      \
  std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,   \
                                            std::vector<Inputs>& slices, CallOptions& options,                \
                                            std::vector<ContractBreach>* warnings) {                          \
    return bind_solver_inputs<Traits>(inputs, requested_outputs, slices, options, warnings);                  \
  }

namespace plain {
LIFECYCLE_DEFINE_SOLVER_BINDER
}
namespace screen {
LIFECYCLE_DEFINE_SOLVER_BINDER
}
namespace tiered {
LIFECYCLE_DEFINE_SOLVER_BINDER
}
#undef LIFECYCLE_DEFINE_SOLVER_BINDER

}  // namespace lifecycle
