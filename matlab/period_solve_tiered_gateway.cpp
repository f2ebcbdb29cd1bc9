// Host gateway of period_solve_tiered.
#include "interface/solver_modules.hpp"
#include "matlab/solver_gateway.hpp"

LIFECYCLE_DEFINE_SOLVER_GATEWAY(tiered)
