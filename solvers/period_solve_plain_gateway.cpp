// Host gateway of period_solve_plain.
#include "solvers/period_solve_plain.hpp"
#include "host/solver_gateway.hpp"

LIFECYCLE_DEFINE_SOLVER_GATEWAY(plain)
