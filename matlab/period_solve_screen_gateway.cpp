// Host gateway of period_solve_screen.
#include "interface/solver_modules.hpp"
#include "matlab/solver_gateway.hpp"

LIFECYCLE_DEFINE_SOLVER_GATEWAY(screen)
