#include "solvers/period_solvers.hpp"

#include <vector>

#include "kernels/working_storage.hpp"

namespace lifecycle {

template <class Traits>
void solve_solver_periods(std::span<const PeriodSolution> solutions, std::span<const typename Traits::Inputs> slices,
                          const SolverSettings& settings) {
  std::vector<PeriodSlice> batch;
  size_storage(batch, static_cast<std::int64_t>(slices.size()));
  for (std::size_t k = 0; k < slices.size(); ++k)
    batch[k] = {.problem = Traits::problem(slices[k]), .regions = Traits::regions(slices[k]), .solution = solutions[k]};
  solve_period_slices(batch, Traits::consumption_floor, settings);
}

template void solve_solver_periods<plain::Traits>(std::span<const PeriodSolution>, std::span<const plain::Inputs>,
                                                  const SolverSettings&);
template void solve_solver_periods<screen::Traits>(std::span<const PeriodSolution>, std::span<const screen::Inputs>,
                                                   const SolverSettings&);
template void solve_solver_periods<tiered::Traits>(std::span<const PeriodSolution>, std::span<const tiered::Inputs>,
                                                   const SolverSettings&);

}  // namespace lifecycle
