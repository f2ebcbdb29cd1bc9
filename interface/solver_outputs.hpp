// Where a period solver's call puts its solutions, for every host: the outputs take input 1's
// dimensions, input 1 holds one equal block per slice, and slice k's solution fills the first
// n_asset * n_housing elements of block k of every output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "interface/solver_binding.hpp"
#include "solvers/period_solvers.hpp"

namespace lifecycle {

struct OutputBlocks {
  std::int64_t cells = 0;  // states of a slice
  std::int64_t block = 0;  // elements of input 1 per slice
  std::int64_t reach = 0;  // elements up to the last slice's solution: the scratch an unrequested output needs
};

// The blocks of a bound call whose input 1 has `elements` elements in `k_slices` blocks (the
// 'Slices' option).
template <class Traits>
OutputBlocks output_blocks(const SliceInputs<typename Traits::Inputs>& slices, std::int64_t elements,
                           std::int64_t k_slices) {
  const PeriodProblem& shape = Traits::problem(slices.first);
  OutputBlocks b;
  b.cells = slices.empty() ? 0 : shape.n_asset * shape.n_housing;
  b.block = elements / k_slices;
  b.reach = slices.empty() ? 0 : (slices.size() - 1) * b.block + b.cells;
  return b;
}

// Solves the bound slices of the solver of Traits into their blocks of the outputs (an output
// the solver does not have stays empty). Each slice is made when the solve asks for it, so the
// call keeps nothing per slice.
template <class Traits>
void solve_into_blocks(const SliceInputs<typename Traits::Inputs>& slices,
                       const std::array<std::span<double>, 4>& outputs, const OutputBlocks& blocks,
                       const SolverSettings& settings) {
  struct Batch {
    const SliceInputs<typename Traits::Inputs>& slices;
    const std::array<std::span<double>, 4>& outputs;
    const OutputBlocks& blocks;
  } batch{slices, outputs, blocks};
  const auto slice = [](const void* context, std::int64_t k) {
    const Batch& b = *static_cast<const Batch*>(context);
    const typename Traits::Inputs in = b.slices[k];
    const auto part = [&](int output) {
      const std::span<double> all = b.outputs[output];
      return all.empty() ? all
                         : all.subspan(static_cast<std::size_t>(k * b.blocks.block),
                                       static_cast<std::size_t>(b.blocks.cells));
    };
    return PeriodSlice{Traits::problem(in), Traits::regions(in), {part(0), part(1), part(2), part(3)}};
  };
  solve_period_batch({.count = slices.size(), .context = &batch, .slice = slice}, Traits::consumption_floor,
                     settings);
}

// The number of output slots a call fills: the requested count, and one (the host's "ans") when
// none was requested.
inline int output_slots(int requested) { return requested > 0 ? requested : 1; }

// A period solver's call as every host runs it: binds the inputs, creates each output the caller
// asked for with create_output(k) (a host array with input 1's dimensions; returns the view of
// its data), computes the others into scratch storage that reaches the last slice's solution,
// and solves with `stop` asked between runs of states.
template <class Traits, class CreateOutput>
std::optional<ContractBreach> run_solver_call(std::span<const ArrayDescriptor> inputs, int requested,
                                              std::vector<ContractBreach>& warnings, StopRequest stop,
                                              CreateOutput create_output) {
  SliceInputs<typename Traits::Inputs> slices;
  CallOptions options;
  if (std::optional<ContractBreach> breach = bind_solver_slices<Traits>(inputs, requested, slices, options, &warnings))
    return breach;
  const OutputBlocks blocks = output_blocks<Traits>(slices, inputs[0].count, options.slices);
  std::array<std::span<double>, 4> views{};
  std::array<std::vector<double>, 4> scratch;
  for (int k = 0; k < SolverBinding<Traits>::table.n_outputs; ++k) {
    if (k < output_slots(requested)) {
      views[k] = create_output(k);
    } else {
      size_storage(scratch[k], blocks.reach);
      views[k] = scratch[k];
    }
  }
  solve_into_blocks<Traits>(slices, views, blocks, {.team = {.threads = options.threads, .stop = stop}});
  return std::nullopt;
}

}  // namespace lifecycle
