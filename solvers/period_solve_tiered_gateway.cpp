// Host gateway of period_solve_tiered.
#include "solvers/period_solve_tiered.hpp"
#include "host/solver_gateway.hpp"

LIFECYCLE_DEFINE_SOLVER_GATEWAY(tiered)
