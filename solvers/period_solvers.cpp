/*
 * Adapts a batch of one solver's inputs to a source that builds each slice on request, so one body
 * serves the three transfer rules.
 */
#include "solvers/period_solvers.hpp"

namespace lifecycle {

template <class Traits>
void solve_solver_periods(std::span<const PeriodSolution> solutions, std::span<const typename Traits::Inputs> slices,
                          const SolverSettings& settings) {
  // Carries both spans through the source's single context pointer; it is a local, so the source
  // must not outlive this call.
  struct Batch {
    std::span<const PeriodSolution> solutions;
    std::span<const typename Traits::Inputs> slices;
  } batch{solutions, slices};
  // Captures nothing, as conversion to the plain function pointer in SliceSource requires.
  const auto slice = [](const void* context, std::int64_t k) {
    const Batch& b = *static_cast<const Batch*>(context);
    return PeriodSlice{Traits::problem(b.slices[k]), Traits::regions(b.slices[k]), b.solutions[k]};
  };
  // The count comes from slices alone, so solutions needs at least as many elements.
  solve_period_batch({.count = static_cast<std::int64_t>(slices.size()), .context = &batch, .slice = slice},
                     Traits::consumption_floor, settings);
}

// The header only declares the template, so a further solver needs its own instantiation here to
// link.
template void solve_solver_periods<plain::Traits>(std::span<const PeriodSolution>, std::span<const plain::Inputs>,
                                                  const SolverSettings&);
template void solve_solver_periods<screen::Traits>(std::span<const PeriodSolution>, std::span<const screen::Inputs>,
                                                   const SolverSettings&);
template void solve_solver_periods<tiered::Traits>(std::span<const PeriodSolution>, std::span<const tiered::Inputs>,
                                                   const SolverSettings&);

}  // namespace lifecycle
