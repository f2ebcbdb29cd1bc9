"""The batch-parallel, derivative-free search, in the unit cube of the bounds.

A global stage evaluates a scrambled Sobol' sequence in one batch; local
searches start from its best points and run side by side, each iteration's
points of all of them forming one batch. Every choice depends only on the
criterion values in the order of the points, never on which evaluation
finished first, so a seed fixes the sequence of evaluated points whatever the
engine and the number of workers.
"""

from __future__ import annotations

import math

import numpy as np
from scipy.stats import qmc


def sobol_points(dimension, count, seed):
    """``count`` rounded up to a power of two points of a scrambled Sobol'
    sequence in the unit cube."""
    return qmc.Sobol(dimension, scramble=True, seed=seed).random_base2(max(0, math.ceil(math.log2(count))))


def best_distinct(points, values, count):
    """Indices of the ``count`` lowest finite values at distinct points
    (ties go to the earlier point)."""
    order = sorted(range(len(values)), key=lambda i: (values[i], i))
    chosen, seen = [], set()
    for i in order:
        key = points[i].tobytes()
        if np.isfinite(values[i]) and key not in seen:
            chosen.append(i)
            seen.add(key)
        if len(chosen) == count:
            break
    return chosen


class PatternSearch:
    """Compass search with a complete poll: every iteration evaluates the 2d
    points centre +- step along each axis, moves to the best of them that
    improves on the centre, and halves the step when none does.

    With ``rings`` > 1 the poll also takes the steps step/2, step/4, ... (2d
    points each) in the same batch, and a failed poll divides the step by
    2^rings: the same search in fewer, larger batches, for engines with many
    workers.
    """

    def __init__(self, center, value, step, tolerance, seed=None, rings=1):
        del seed  # a pattern search draws nothing
        self.center, self.value = np.array(center, dtype=float), float(value)
        self.step, self.tolerance, self.rings = float(step), float(tolerance), int(rings)
        self.active = True
        self._polls = None

    def propose(self):
        polls = []
        for ring in range(self.rings):
            step = self.step * 0.5 ** ring
            for axis in range(len(self.center)):
                for sign in (-1.0, 1.0):
                    point = self.center.copy()
                    point[axis] = min(1.0, max(0.0, point[axis] + sign * step))
                    if point[axis] != self.center[axis]:
                        polls.append(point)
        self._polls = polls
        return polls

    def update(self, values):
        best = min(range(len(values)), key=lambda i: (values[i], i), default=None)
        if best is not None and values[best] < self.value:
            self.center, self.value = self._polls[best], float(values[best])
        else:
            self.step *= 0.5 ** self.rings
            self.active = self.step >= self.tolerance


class CmaSearch:
    """CMA-ES (python3-cmaes) in the unit cube; a generation is a batch."""

    def __init__(self, center, value, step, tolerance, seed=None):
        from cmaes import CMA

        dimension = len(center)
        self._cma = CMA(mean=np.array(center, dtype=float), sigma=float(step),
                        bounds=np.array([[0.0, 1.0]] * dimension), seed=seed)
        self.tolerance = float(tolerance)
        self.center, self.value = np.array(center, dtype=float), float(value)
        self.active = True
        self._points = None

    def propose(self):
        self._points = [self._cma.ask() for _ in range(self._cma.population_size)]
        return self._points

    def update(self, values):
        # CMA-ES ranks the values; a point where the model failed ranks last.
        finite = [v for v in values if np.isfinite(v)]
        worst = (max(finite) if finite else 0.0) * 2.0 + 1.0
        self._cma.tell([(p, v if np.isfinite(v) else worst) for p, v in zip(self._points, values)])
        for point, value in zip(self._points, values):
            if value < self.value:
                self.center, self.value = point, float(value)
        # Stop also when the search distribution's widest axis is below the
        # tolerance (the library's own test is relative to the first sigma).
        spread = self._cma._sigma * np.sqrt(np.max(np.diag(self._cma._C)))
        self.active = not self._cma.should_stop() and spread >= self.tolerance


LOCAL_SEARCHES = {"pattern": PatternSearch, "cmaes": CmaSearch}


def local_stage(evaluate, starts, values, method, step, tolerance, max_iterations, seed, rings=1):
    """Run the local searches side by side from ``starts``; returns them.

    A search that reaches the centre and step of an earlier one stops: it
    would repeat the same points.
    """
    options = {"rings": rings} if method == "pattern" else {}
    searches = [LOCAL_SEARCHES[method](s, v, step, tolerance, seed=seed + i, **options)
                for i, (s, v) in enumerate(zip(starts, values))]
    for _ in range(max_iterations):
        active = [s for s in searches if s.active]
        if not active:
            break
        proposals = [s.propose() for s in active]
        batch = [p for points in proposals for p in points]
        results = evaluate(np.array(batch)) if batch else []
        offset = 0
        for search, points in zip(active, proposals):
            search.update(list(results[offset:offset + len(points)]))
            offset += len(points)
        seen = set()
        for search in searches:
            key = (search.center.tobytes(), getattr(search, "step", None))
            if search.active and key in seen:
                search.active = False
            seen.add(key)
    return searches


def nlopt_polish(evaluate, start, tolerance, max_evaluations):
    """A serial BOBYQA (python3-nlopt) from ``start``; each point is a batch of one."""
    import nlopt

    dimension = len(start)
    optimiser = nlopt.opt(nlopt.LN_BOBYQA, dimension)
    optimiser.set_lower_bounds([0.0] * dimension)
    optimiser.set_upper_bounds([1.0] * dimension)
    optimiser.set_xtol_abs(float(tolerance))
    optimiser.set_maxeval(int(max_evaluations))

    def objective(u, grad):
        value = float(evaluate(np.array([u]))[0])
        return value if np.isfinite(value) else 1e300

    optimiser.set_min_objective(objective)
    try:
        optimiser.optimize(np.array(start, dtype=float))
    except nlopt.RoundoffLimited:
        pass
