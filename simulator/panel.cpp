// The part of output 1 beyond the packed panel, which the simulation never writes.
#include <algorithm>
#include <atomic>

#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle::cohort {

void clear_beyond_packed_panel(std::span<double> output, const CohortInputs& in, const TeamSettings& settings) {
  const std::span<double> rest = output.subspan(static_cast<std::size_t>(in.n_agents * n_variables * in.n_periods));
  // Writing fresh memory costs mostly the host's page faults, which threads take in parallel; a
  // thread is worth starting for 8 MB or more. The rest is cut into one piece per member, and
  // the members take the pieces in turn, so a member whose thread did not start leaves its piece
  // to the others.
  constexpr std::int64_t min_piece = std::int64_t{1} << 20;
  const auto size = static_cast<std::int64_t>(rest.size());
  WorkerTeam team(settings, size / min_piece);
  const std::int64_t n = team.size();
  std::atomic<std::int64_t> next_piece{0};
  team.run([&](std::int64_t) {
    for (std::int64_t piece = next_piece.fetch_add(1, std::memory_order_relaxed); piece < n;
         piece = next_piece.fetch_add(1, std::memory_order_relaxed))
      std::fill(rest.begin() + size * piece / n, rest.begin() + size * (piece + 1) / n, 0.0);
  });
}

}  // namespace lifecycle::cohort
