"""The log-earnings process: its discretised moves between periods and expectations over them."""
import numpy as np

# Five-point Gauss-Hermite nodes and weights for a standard normal innovation.
GH_NODE = np.array([-2.856970013872806, -1.355626179974266, 0.0, 1.355626179974266, 2.856970013872806])
GH_WEIGHT = np.array([0.011257411327721, 0.222075922005613, 0.533333333333333,
                      0.222075922005613, 0.011257411327721])


def grid_bracket(grid, x):
    """Linear-interpolation bracket of the points x on an ascending grid, clamped to it: the
    lower node (0-based) and the weight of the upper one, value(x) = (1 - w) v[lower] +
    w v[lower + 1]; points outside the grid are held at its nearest end (the example never
    extrapolates a value function)."""
    grid = np.asarray(grid, dtype=np.float64).ravel()
    x = np.minimum(np.maximum(x, grid[0]), grid[-1])
    # The lower node is the number of interior nodes at or below x.
    lower = np.sum(x[..., None] >= grid[1:-1], axis=-1)
    weight = (x - grid[lower]) / (grid[lower + 1] - grid[lower])
    return lower, weight


def transitions(m, z: int, drift, periods):
    """Where log earnings and the shock state go from period t to t + 1, for an agent in shock
    state z on that state's nodes, for every period t of `periods` (1-based) at once; drift
    holds one value per period. Returns (to_state, falling): to_state[z'][l, j, i] is the
    probability of moving from node l of state z to node j of state z' from period periods[i]
    (the rows of to_state[0] + to_state[1] sum to 1); falling[z'] is the part in which log
    earnings fall by more than the window's threshold, the moves that make a worker in the
    window who leaves "newly non-working".

    The law is the simulator's: y' = min(hi, max(lo, y + drift + eps)), eps ~ N(0, earn_sd^2),
    then on entering the shock state y' = max(lo, y' - shift), on leaving it
    y' = min(hi, y' + shift); the innovation is integrated with the five Gauss-Hermite nodes and
    each landing point split linearly between its two neighbours on the next state's grid."""
    grid_now = m.logearn_grid[z]
    n = grid_now.size
    periods = np.asarray(periods)
    n_periods = periods.size
    p_switch = (m.p_enter_shock if z == 0 else m.p_leave_shock)[periods - 1]
    drift = np.broadcast_to(np.asarray(drift, dtype=np.float64), (n_periods,))
    to_state, falling = [], []
    for z_next in (0, 1):
        p_state = 1 - p_switch if z_next == z else p_switch
        # Landing points y[l, q, period] of every current node, quadrature node and period.
        y = np.minimum(m.logearn_hi, np.maximum(m.logearn_lo, (grid_now[:, None, None] + drift)
                                                + m.earn_sd * GH_NODE[None, :, None]))
        if z == 0 and z_next == 1:
            y = np.maximum(m.logearn_lo, y - m.shock_shift)
        elif z == 1 and z_next == 0:
            y = np.minimum(m.logearn_hi, y + m.shock_shift)
        j, w = grid_bracket(m.logearn_grid[z_next], y)
        # share[l, j, q, period]: the probability that quadrature node q of node l puts on node j.
        p = p_state[None, None, :] * GH_WEIGHT[None, :, None]
        share = np.zeros((n, n, GH_NODE.size, n_periods))
        l, q, t = np.indices(y.shape)
        share[l, j, q, t] = p * (1 - w)
        share[l, j + 1, q, t] = p * w
        fall = m.fall_threshold > y - grid_now[:, None, None]
        to_state.append(_add_over_nodes(share))
        falling.append(_add_over_nodes(share * fall[:, None, :, :]))
    return to_state, falling


def _add_over_nodes(share):
    """Sum over the quadrature nodes in their order: (l, j, period)."""
    total = share[:, :, 0, :]
    for q in range(1, share.shape[2]):
        total = total + share[:, :, q, :]
    return total


def expect(v_next, moves):
    """Expectation of next period's values over its log earnings and shock state. v_next is
    (asset, average earnings, log earnings, housing) at the nodes of both shock states, the n
    nodes of state 0 first; moves[z'][l, j] the probabilities of `transitions` for one period:
    ev[:, :, l, :] = sum over z' and j of moves[z'][l, j] * v_next[:, :, z' * n + j, :].
    Each state's sum runs over j in order from 0, and the two states are added in turn, as the
    matrix products of the Octave example do them."""
    n_now, n_next = moves[0].shape
    nA, nE, _, nH = v_next.shape
    ev = np.zeros((nA, nE, n_now, nH))
    for s, move in enumerate(moves):
        part = np.zeros((nA, nE, n_now, nH))
        for j in range(n_next):
            part = part + v_next[:, :, s * n_next + j, None, :] * move[None, None, :, j, None]
        ev = ev + part
    return ev
