// Binding and contract checks shared by the three period solvers' input lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/argument_reader.hpp"
#include "solvers/period_solver.hpp"

namespace lifecycle {

// Where the shared inputs sit in a solver's input list (numbered from 1).
struct ProblemInputNumbers {
  int continuation, asset_grid, choice_grid, n_asset, n_choice, income, gross_return, sigma,
      log_consumption_scale, outlay, utility_scale, housing_grid, n_housing, alpha, housing_shift, moving_cost,
      bracket_index, bracket_weight;
};

// Reads the shared problem of a call of `slices` continuation slices (1 without the 'Slices'
// option) and returns one problem per slice, checking that the counts are valid, that every array
// holds what the solver will read, that the choice grid is ascending and that every bracket index
// names a node with a node above it. Slice k reads the k-th of the equal blocks of input 1 and
// its own value of every per-call scalar given one value per slice. Arrays are only required to
// hold elements when there are states to solve (n_asset and n_housing at least 1); without states,
// or after a breach, there is no problem to solve and the result is empty.
std::vector<PeriodProblem> bind_problems(ArgumentReader& reader, const ProblemInputNumbers& at,
                                         std::int64_t slices);

// A transfer solver's Inputs for each slice's problem; its own inputs are read into them next.
template <class Inputs>
std::vector<Inputs> with_problems(const std::vector<PeriodProblem>& problems) {
  std::vector<Inputs> slices(problems.size());
  for (std::size_t k = 0; k < problems.size(); ++k) slices[k].problem = problems[k];
  return slices;
}

// Gives every slice its value of a per-call scalar: the one shared value, or its own.
template <class T, class Slice, class Field>
void spread(std::span<const T> values, std::vector<Slice>& slices, Field Slice::*field) {
  if (values.empty()) return;  // a breach is recorded
  for (std::size_t k = 0; k < slices.size(); ++k) slices[k].*field = values[values.size() == 1 ? 0 : k];
}

// True when the call has states to solve, so the region thresholds and the arrays are read.
inline bool has_states(const PeriodProblem& p) { return p.n_asset >= 1 && p.n_housing >= 1; }

// " of slice k + 1" in a call of several slices, "" in a call of one.
std::string slice_note(std::size_t k, std::size_t slices);

// Checks lo <= value <= hi for a threshold input once the counts are known; of_slice names the
// slice in a call of several (slice_note).
void require_threshold(ArgumentReader& reader, int number, const char* name, std::int64_t value,
                       std::int64_t lo, const char* lo_name, std::int64_t hi, const char* hi_name,
                       const std::string& of_slice = {});

}  // namespace lifecycle
