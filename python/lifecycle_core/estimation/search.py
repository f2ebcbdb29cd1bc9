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
        self.batch_size = 2 * len(self.center) * self.rings  # the most points of a poll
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
        self.batch_size = self._cma.population_size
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


def local_stage(stage, starts, values, method, step, tolerance, max_iterations, seed, rings=1):
    """Run the local searches side by side from ``starts``; returns them.

    Round r of the stage is every active search's r-th poll, numbered as one batch in the
    order of the searches. A search that reaches the centre and step of an earlier one stops: it
    would repeat the same points. A search's next poll depends only on its own values and on
    where the earlier searches stand after the same round, so it is evaluated as soon as those
    are known, while the later searches' polls still run: the engine's workers stay busy, and
    the sequence, the log and the result stay those of the round-by-round search.

    ``stage`` evaluates unit-cube points (the estimator's ``_UnitStage``).
    """
    options = {"rings": rings} if method == "pattern" else {}
    searches = [LOCAL_SEARCHES[method](s, v, step, tolerance, seed=seed + i, **options)
                for i, (s, v) in enumerate(zip(starts, values))]
    count = len(searches)
    taken = [-1] * count                # the last round each search has taken in
    keys = [[] for _ in range(count)]  # each search's (centre, step) after each round
    polls = {}                          # (round, search) -> the poll's points
    numbered = 0                        # the next round to number

    def settled(j, r):  # search j has taken in round r, or has stopped before it
        return taken[j] >= r or not searches[j].active

    def propose(i, r):
        if searches[i].active and r < max_iterations:
            polls[r, i] = searches[i].propose()
            stage.start(polls[r, i][:budget_room(r, i)])

    def budget_room(r, i):
        """How many of the poll's points surely fit in the budget: the points of the polls
        ahead of it in the sequence, or the most a poll not yet made can hold, are counted."""
        room = stage.room()
        if room is None:
            return len(polls[r, i])
        ahead = 0
        for r2 in range(numbered, r + 1):
            for j in range(count if r2 < r else i):
                if (r2, j) in polls:
                    ahead += len(polls[r2, j])
                elif not settled(j, r2):
                    ahead += searches[j].batch_size
        return max(0, room - ahead)

    def take_in(i, r):
        search = searches[i]
        search.update(stage.values(polls[r, i]))
        key = (search.center.tobytes(), getattr(search, "step", None))
        if search.active and any(keys[j][min(r, len(keys[j]) - 1)] == key for j in range(i)):
            search.active = False
        keys[i].append(key)
        taken[i] = r

    def ready_to_number(r):
        made = [(r, i) in polls for i in range(count)]
        if not any(made) or not all(made[i] or settled(i, r) for i in range(count)):
            return False
        points = [p for i in range(count) for p in polls.get((r, i), [])]
        return stage.available(points) or not stage.started(points)

    for i in range(count):
        propose(i, 0)
    while True:
        progress = True
        while progress:
            progress = False
            for i in range(count):
                r = taken[i] + 1
                if ((r, i) in polls and all(settled(j, r) for j in range(i))
                        and stage.evaluated(polls[r, i])):
                    take_in(i, r)
                    propose(i, r + 1)
                    progress = True
            if ready_to_number(numbered):
                stage.criteria([p for i in range(count) for p in polls.get((numbered, i), [])])
                numbered += 1
                progress = True
        if not any((taken[i] + 1, i) in polls for i in range(count)):
            return searches
        stage.wait()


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
