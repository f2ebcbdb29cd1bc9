// The steps of the pre-retirement window (L - W < t < L) by status; window_step dispatches to them.
// Non-working agents (status 3) take the shared non-working step (shared_steps.hpp).
#pragma once

#include <cstdint>

#include "simulator/panel.hpp"

namespace lifecycle::cohort {

// Working agents (status 1) with the tables of shock-state variant z.
void window_working_step(const AgentPeriod& ap, int z, std::int64_t j);
// Newly non-working agents (status 2): may apply for an early pension.
void window_newly_non_working_step(const AgentPeriod& ap, int z, std::int64_t j);
// Early retirees (status 4), and every other living agent the window meets.
void window_early_retiree_step(const AgentPeriod& ap, std::int64_t j);

}  // namespace lifecycle::cohort
