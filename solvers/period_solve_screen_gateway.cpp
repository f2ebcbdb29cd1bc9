// Host gateway of period_solve_screen.
#include "solvers/period_solve_screen.hpp"
#include "host/solver_gateway.hpp"

LIFECYCLE_DEFINE_SOLVER_GATEWAY(screen)
