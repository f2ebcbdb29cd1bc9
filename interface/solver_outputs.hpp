// Where a period solver's call puts its solutions, for every host: the outputs take input 1's
// dimensions, input 1 holds one equal block per slice, and slice k's solution fills the first
// n_asset * n_housing elements of block k of every output.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "solvers/period_solver.hpp"

namespace lifecycle {

inline const PeriodProblem& problem_of(const PeriodProblem& p) { return p; }
template <class Inputs>
const PeriodProblem& problem_of(const Inputs& in) {
  return in.problem;
}

struct OutputBlocks {
  std::int64_t cells = 0;  // states of a slice
  std::int64_t block = 0;  // elements of input 1 per slice
  std::int64_t reach = 0;  // elements up to the last slice's solution: the scratch an unrequested output needs
};

// The blocks of a bound call of `slices` slices whose input 1 has `elements` elements in
// `k_slices` blocks (the 'Slices' option).
template <class Inputs>
OutputBlocks output_blocks(const std::vector<Inputs>& slices, std::int64_t elements, std::int64_t k_slices) {
  OutputBlocks b;
  b.cells = slices.empty() ? 0 : problem_of(slices[0]).n_asset * problem_of(slices[0]).n_housing;
  b.block = elements / k_slices;
  b.reach = slices.empty() ? 0 : (static_cast<std::int64_t>(slices.size()) - 1) * b.block + b.cells;
  return b;
}

// Each slice's solution in its block of the outputs; an output the solver does not have stays empty.
inline std::vector<PeriodSolution> slice_solutions(const std::array<std::span<double>, 4>& outputs,
                                                   std::size_t slices, const OutputBlocks& b) {
  const auto part = [](std::span<double> output, std::int64_t offset, std::int64_t count) {
    return output.empty() ? output
                          : output.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  };
  std::vector<PeriodSolution> solutions;
  solutions.reserve(slices);
  for (std::size_t k = 0; k < slices; ++k) {
    const std::int64_t offset = static_cast<std::int64_t>(k) * b.block;
    solutions.push_back({part(outputs[0], offset, b.cells), part(outputs[1], offset, b.cells),
                         part(outputs[2], offset, b.cells), part(outputs[3], offset, b.cells)});
  }
  return solutions;
}

}  // namespace lifecycle
