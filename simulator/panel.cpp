// The part of output 1 beyond the packed panel, which the simulation never writes.
#include <algorithm>
#include <thread>
#include <vector>

#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"

namespace lifecycle::cohort {

void clear_beyond_packed_panel(std::span<double> output, const CohortInputs& in, std::int64_t threads) {
  const std::span<double> rest = output.subspan(static_cast<std::size_t>(in.n_agents * n_variables * in.n_periods));
  // Writing fresh memory costs mostly the host's page faults, which threads take in parallel; a
  // thread is worth starting for 8 MB or more.
  constexpr std::int64_t min_piece = std::int64_t{1} << 20;
  const auto size = static_cast<std::int64_t>(rest.size());
  const std::int64_t n = std::max<std::int64_t>(1, std::min(threads, size / min_piece));
  const auto clear_piece = [rest, size, n](std::int64_t k) {
    std::ranges::fill(rest.subspan(static_cast<std::size_t>(size * k / n),
                                   static_cast<std::size_t>(size * (k + 1) / n - size * k / n)),
                      0.0);
  };
  std::vector<std::jthread> workers;
  workers.reserve(static_cast<std::size_t>(n - 1));
  std::int64_t started = 1;
  try {
    for (; started < n; ++started) workers.emplace_back(clear_piece, started);
  } catch (...) {
    // A thread the system would not start: its piece is cleared here.
  }
  for (std::int64_t k = started; k < n; ++k) clear_piece(k);
  clear_piece(0);
}

}  // namespace lifecycle::cohort
