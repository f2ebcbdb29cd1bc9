// The income-state rule: how a living agent's log earnings and shock state move from period t to
// t + 1, before the block of period t runs (so the blocks may read the new log earnings).
#pragma once

#include "simulator/panel.hpp"

namespace lifecycle::cohort {

// Log earnings and shock state of period t + 1 of a living agent. Up to L log earnings drift by
// status and phase, take the innovation and are bounded; entering shock state 1 lowers them by the
// shift and leaving it raises them, each time bounded again. After L both are carried over.
// (docs/cohort_run.md, "The earnings process").
void update_income_state(const AgentPeriod& ap);

}  // namespace lifecycle::cohort
