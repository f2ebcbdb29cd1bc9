#include "solvers/solver_binding.hpp"

#include <string>

namespace lifecycle {
namespace {

void require_count(ArgumentReader& reader, int number, const char* name, std::int64_t value,
                   std::int64_t minimum, const char* why) {
  if (value < minimum) {
    reader.fail("badCount", ArgumentReader::label(number, name) + " must be at least " + std::to_string(minimum) +
                                why + ", it is " + std::to_string(value));
  }
}

}  // namespace

void bind_problem(ArgumentReader& reader, const ProblemInputNumbers& at, PeriodProblem& problem) {
  problem.n_asset = reader.int32_scalar(at.n_asset, "n_asset");
  problem.n_choice = reader.int32_scalar(at.n_choice, "n_choice");
  problem.n_housing = reader.int32_scalar(at.n_housing, "n_housing");
  require_count(reader, at.n_asset, "n_asset", problem.n_asset, 0, "");
  require_count(reader, at.n_housing, "n_housing", problem.n_housing, 0, "");
  const bool states = reader.ok() && has_states(problem);
  if (states) {
    require_count(reader, at.n_choice, "n_choice", problem.n_choice, 1, " when there are states to solve");
    require_count(reader, at.n_asset, "n_asset", problem.n_asset, 2,
                  " when there are states to solve (every choice point lies between two asset nodes)");
  }
  const std::int64_t n_asset = states ? problem.n_asset : 0;
  const std::int64_t n_choice = states ? problem.n_choice : 0;
  const std::int64_t n_housing = states ? problem.n_housing : 0;

  problem.continuation = reader.doubles(at.continuation, "continuation", n_asset * n_housing);
  problem.asset_grid = reader.doubles(at.asset_grid, "asset_grid", n_asset);
  problem.choice_grid = reader.doubles(at.choice_grid, "choice_grid", n_choice);
  problem.housing_grid = reader.doubles(at.housing_grid, "housing_grid", n_housing);
  problem.bracket_index = reader.int32s(at.bracket_index, "bracket_index", n_choice);
  problem.bracket_weight = reader.doubles(at.bracket_weight, "bracket_weight", n_choice);
  problem.income = reader.double_scalar(at.income, "income");
  problem.gross_return = reader.double_scalar(at.gross_return, "gross_return");
  problem.sigma = reader.double_scalar(at.sigma, "sigma");
  problem.log_consumption_scale = reader.double_scalar(at.log_consumption_scale, "log_consumption_scale");
  problem.outlay = reader.double_scalar(at.outlay, "outlay");
  problem.utility_scale = reader.double_scalar(at.utility_scale, "utility_scale");
  problem.alpha = reader.double_scalar(at.alpha, "alpha");
  problem.housing_shift = reader.double_scalar(at.housing_shift, "housing_shift");
  problem.moving_cost = reader.double_scalar(at.moving_cost, "moving_cost");
  if (!reader.ok()) return;

  reader.require_ascending(at.choice_grid, "choice_grid", problem.choice_grid);
  for (std::size_t s = 0; s < problem.bracket_index.size() && reader.ok(); ++s) {
    const std::int32_t i = problem.bracket_index[s];
    if (i < 1 || i > n_asset - 1) {
      reader.fail("badIndex", ArgumentReader::label(at.bracket_index, "bracket_index") + " element " +
                                  std::to_string(s + 1) + " is " + std::to_string(i) +
                                  "; it must lie in 1 .. n_asset - 1 = " + std::to_string(n_asset - 1));
    }
  }
}

void require_threshold(ArgumentReader& reader, int number, const char* name, std::int64_t value,
                       std::int64_t lo, const char* lo_name, std::int64_t hi, const char* hi_name) {
  if (reader.ok() && (value < lo || value > hi)) {
    reader.fail("badThreshold", ArgumentReader::label(number, name) + " is " + std::to_string(value) +
                                    "; it must lie in " + lo_name + " .. " + hi_name + " = " + std::to_string(lo) +
                                    " .. " + std::to_string(hi));
  }
}

}  // namespace lifecycle
