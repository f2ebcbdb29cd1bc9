// Binding and contract checks shared by the three period solvers' input lists.
#pragma once

#include "kernels/binding.hpp"
#include "solvers/period_solver.hpp"

namespace lifecycle {

// Where the shared inputs sit in a solver's input list (numbered from 1).
struct ProblemInputNumbers {
  int continuation, asset_grid, choice_grid, n_asset, n_choice, income, gross_return, sigma,
      log_consumption_scale, outlay, utility_scale, housing_grid, n_housing, alpha, housing_shift, moving_cost,
      bracket_index, bracket_weight;
};

// Reads the shared problem into `problem`, checking that the counts are valid, that every array
// holds what the solver will read, that the choice grid is ascending and that every bracket index
// names a node with a node above it. Arrays are only required to hold elements when there are
// states to solve (n_asset and n_housing at least 1).
void bind_problem(ArgumentReader& reader, const ProblemInputNumbers& at, PeriodProblem& problem);

// True when the call has states to solve, so the region thresholds and the arrays are read.
inline bool has_states(const PeriodProblem& p) { return p.n_asset >= 1 && p.n_housing >= 1; }

// Checks lo <= value <= hi for a threshold input once the counts are known.
void require_threshold(ArgumentReader& reader, int number, const char* name, std::int64_t value,
                       std::int64_t lo, const char* lo_name, std::int64_t hi, const char* hi_name);

}  // namespace lifecycle
