"""The simulated-method-of-moments estimator: search, log, inference.

See docs/estimation.md for its use, the engines and the log.
"""

from __future__ import annotations

import concurrent.futures
import dataclasses
import hashlib
import json
import os
import time

import numpy as np

from . import inference, search
from .engines import evaluate_point, process_pool
from .log import EvaluationLog, point_key


class EvaluationError(RuntimeError):
    """The user's function raised at ``parameters``; its message and
    traceback are in ``message``. The evaluations that finished are in the log."""

    def __init__(self, parameters, message, worker, log_path):
        self.parameters, self.message, self.worker, self.log_path = parameters, message, worker, log_path
        first = message.splitlines()[0] if message else ""
        super().__init__(
            f"the simulate function failed at parameters {list(parameters)!r} on worker {worker}: {first}"
            + (f" (log: {log_path})" if log_path else ""))


class EngineError(RuntimeError):
    """The engine kept losing the evaluation of a batch."""


class _BudgetExhausted(Exception):
    pass


@dataclasses.dataclass
class EstimationResult:
    names: list
    estimates: np.ndarray
    standard_errors: np.ndarray | None
    covariance: np.ndarray | None
    criterion: float
    j_statistic: float | None
    j_degrees_of_freedom: int | None
    j_pvalue: float | None
    jacobian: np.ndarray | None
    jacobian_step: float
    jacobian_rank: int | None
    jacobian_condition: float | None
    by_step: dict            # step -> {"jacobian", "standard_errors", "rank", "condition"}
    fitted_moments: np.ndarray
    data_moments: np.ndarray
    data_covariance: np.ndarray | None
    weights: np.ndarray
    evaluations: int         # distinct points of the run's sequence
    new_evaluations: int     # of them evaluated by this run (the rest came from the log)
    failed_evaluations: int  # points with a non-finite simulated moment
    status: str              # "converged" or "max_evaluations"
    log_path: str | None
    seconds: float           # wall time of this run
    evaluation_seconds: float  # the new evaluations' own seconds, summed over the workers
    history: list            # (sequence, stage, criterion) of the search, in sequence order

    def summary(self):
        lines = [f"{'parameter':<24}{'estimate':>16}{'std. error':>14}"]
        for i, name in enumerate(self.names):
            se = "" if self.standard_errors is None else f"{self.standard_errors[i]:14.6g}"
            lines.append(f"{name:<24}{self.estimates[i]:16.8g}{se}")
        lines.append(f"criterion {self.criterion:.6g}, {self.evaluations} evaluations "
                     f"({self.new_evaluations} new), {self.status}")
        if self.j_statistic is not None:
            lines.append(f"J = {self.j_statistic:.4g} on {self.j_degrees_of_freedom} degrees of freedom, "
                         f"p = {self.j_pvalue:.4g}")
        if self.jacobian_rank is not None:
            lines.append(f"Jacobian rank {self.jacobian_rank} of {len(self.names)}, "
                         f"condition {self.jacobian_condition:.4g}")
        return "\n".join(lines)

    def to_json(self):
        """The comparable outcome: estimates at full precision (repr), criterion, evaluations."""
        return json.dumps({
            "estimates": dict(zip(self.names, (float(v) for v in self.estimates))),
            "criterion": float(self.criterion),
            "evaluations": int(self.evaluations),
        })


class _Evaluations:
    """The run's sequence of points and the evaluations behind it.

    ``criteria`` numbers each distinct point of a batch in the run's sequence, takes its moments
    from the log when logged, evaluates the others and logs each as it completes. ``start``
    evaluates points ahead of their numbering (the local searches' next polls while other polls
    still run); a point so evaluated is logged at once and given its place in the sequence when
    its batch is numbered, so the sequence and the log do not depend on the order of completion.
    """

    def __init__(self, simulate, data, weights, executor, owned, rebuild, log, max_evaluations,
                 retries, progress):
        self.simulate, self.data, self.weights = simulate, data, weights
        self.executor, self.owned, self.rebuild = executor, owned, rebuild
        self.log, self.max_evaluations, self.retries, self.progress = log, max_evaluations, retries, progress
        self.moments = log.recorded() if log else {}
        self.sequence = {}
        self.running = {}    # key -> (future, point, stage)
        self.failed = {}     # key -> (point, message, worker)
        self.losses = {}     # key -> times the engine lost its evaluation
        self.held = False    # a failure came back: evaluate nothing ahead any more
        self.new = 0
        self.busy = 0.0
        self.history = []  # (sequence, stage, criterion, point)

    def room(self):
        """Points the budget still allows in the sequence; None without a budget."""
        return None if self.max_evaluations is None else self.max_evaluations - len(self.sequence)

    def evaluated(self, points):
        return all(k in self.moments for k in map(point_key, points))

    def available(self, points):
        """Whether every point's evaluation has come back (moments or a failure)."""
        return all(k in self.moments or k in self.failed for k in map(point_key, points))

    def started(self, points):
        return all(k in self.moments or k in self.failed or k in self.running for k in map(point_key, points))

    def values(self, points):
        return [self._criterion(point_key(p)) for p in points]

    def start(self, points, stage):
        """Evaluate points ahead of their numbering."""
        if not self.held:
            self._submit(points, stage)

    def wait(self):
        """Block until at least one running evaluation comes back, and take it in."""
        if not self.running:
            raise RuntimeError("the search waits for an evaluation, but none is running")
        done, _ = concurrent.futures.wait([f for f, _, _ in self.running.values()],
                                          return_when=concurrent.futures.FIRST_COMPLETED)
        for key in [k for k, (f, _, _) in self.running.items() if f in done]:
            self._take(key)

    def criteria(self, points, stage):
        points = np.asarray(points, dtype=float)
        keys = [point_key(p) for p in points]
        fresh = []
        budget_hit = False
        for key, point in zip(keys, points):
            if key in self.sequence:
                continue
            if self.max_evaluations is not None and len(self.sequence) >= self.max_evaluations:
                budget_hit = True
                continue
            self.sequence[key] = len(self.sequence)
            fresh.append((key, point))
        self._submit([p for _, p in fresh], stage)
        while not self.available([p for _, p in fresh]):
            self.wait()
        failures = [(self.sequence[k],) + self.failed[k] for k, _ in fresh if k in self.failed]
        if failures:
            sequence, point, message, worker = min(failures, key=lambda f: f[0])
            raise EvaluationError(point, message, worker, self.log.path if self.log else None)
        if self.log:
            self.log.number([(k, self.sequence[k], stage) for k, _ in fresh])
        for key, point in fresh:
            self.history.append((self.sequence[key], stage, self._criterion(key), point))
        if self.progress is not None:
            self.progress.set_postfix_str(stage, refresh=False)
            self.progress.update(len(fresh))
        if budget_hit:
            raise _BudgetExhausted
        return np.array([self._criterion(k) for k in keys])

    def cancel(self):
        """Stop the evaluations still queued; the running ones finish and are logged (a lost
        one is not submitted again)."""
        for future, _, _ in self.running.values():
            future.cancel()
        concurrent.futures.wait([f for f, _, _ in self.running.values()])
        for key, (future, _, _) in list(self.running.items()):
            if future.cancelled() or future.exception() is not None:
                del self.running[key]
            else:
                self._take(key)

    def _criterion(self, key):
        return inference.criterion(self.data - self.moments[key], self.weights)

    def _submit(self, points, stage):
        for point in points:
            key = point_key(point)
            if key not in self.moments and key not in self.running and key not in self.failed:
                self.running[key] = (self.executor.submit(evaluate_point, self.simulate, point), point, stage)

    def _take(self, key):
        future, point, stage = self.running.pop(key)
        if future.cancelled() or future.exception() is not None:
            self._lost(key, point, stage, None if future.cancelled() else future.exception())
            return
        status, moments, seconds, worker = future.result()
        if status == "ok" and moments.shape != self.data.shape:
            status, moments = "error", (f"ValueError: {moments.size} moments where the data "
                                        f"have {self.data.size}")
        if status != "ok":
            self.failed[key] = (point, moments, worker)
            self.held = True
            if self.log:
                self.log.record_failure(point, self.sequence.get(key), moments, worker)
            return
        self.moments[key] = moments
        self.new += 1
        self.busy += seconds
        if self.log:
            self.log.record(point, self.sequence.get(key), stage, moments, self._criterion(key),
                            seconds, worker)

    def _lost(self, key, point, stage, error):
        """The engine lost an evaluation: submit it again, on a new pool when the estimator's own
        pool broke, up to ``retries`` times."""
        self.losses[key] = self.losses.get(key, 0) + 1
        if self.losses[key] > self.retries:
            raise EngineError(f"the engine lost the evaluation of the point {list(point)!r} "
                              f"{self.losses[key]} times: {error!r}")
        if self.owned and isinstance(error, concurrent.futures.BrokenExecutor):
            self.executor.shutdown(wait=False, cancel_futures=True)
            self.executor = self.rebuild()
            lost = [(k, p, st) for k, (_, p, st) in self.running.items()]
            self.running.clear()
            for k, p, st in lost:
                self.running[k] = (self.executor.submit(evaluate_point, self.simulate, p), p, st)
        self.running[key] = (self.executor.submit(evaluate_point, self.simulate, point), point, stage)


class _UnitStage:
    """One stage's view of the evaluations, in the unit cube of the bounds."""

    def __init__(self, runs, low, width, stage):
        self.runs, self.low, self.width, self.stage = runs, low, width, stage

    def _points(self, units):
        return [self.low + np.asarray(u) * self.width for u in units]

    def criteria(self, units):
        return self.runs.criteria(np.array(self._points(units)).reshape(len(units), -1), self.stage)

    def start(self, units):
        self.runs.start(self._points(units), self.stage)

    def evaluated(self, units):
        return self.runs.evaluated(self._points(units))

    def available(self, units):
        return self.runs.available(self._points(units))

    def started(self, units):
        return self.runs.started(self._points(units))

    def values(self, units):
        return self.runs.values(self._points(units))

    def room(self):
        return self.runs.room()

    def wait(self):
        self.runs.wait()


def _fingerprint(values):
    return hashlib.sha256(np.ascontiguousarray(values, dtype="<f8").tobytes()).hexdigest()


def estimate(simulate, data_moments, *, names, bounds, simulations, covariance=None,
             weighting="optimal", start=None, executor=None, workers=None, log=None, seed=0,
             global_points=64, starts=3, local="pattern", rings=1, initial_step=0.1, tolerance=1e-4,
             max_iterations=500, polish=None, polish_evaluations=200,
             jacobian_steps=(0.005, 0.01, 0.02), jacobian_step=0.01,
             max_evaluations=None, progress=None, retries=3):
    """Estimate parameters by the simulated method of moments.

    ``simulate(theta) -> moments`` is evaluated in the engine's workers; it
    must be picklable (a module-level function or a ``ModelFunction``) and
    hold its draws fixed across points. ``simulations`` is S, the simulated
    sample's size over the data's. ``bounds`` is a sequence of (low, high)
    per parameter. ``executor`` is any concurrent.futures.Executor; without
    it a local pool of ``workers`` processes runs the batches. ``log`` is the
    SQLite evaluation log: a run with the same log and settings reuses every
    logged evaluation and continues. ``rings`` > 1 makes the pattern search
    poll that many step lengths per batch. Steps (``initial_step``, ``tolerance``,
    ``jacobian_steps``) are fractions of each parameter's bounds' width.

    A non-finite simulated moment makes the criterion +inf at that point (the
    search moves away from it); an exception in ``simulate`` stops the run with
    an EvaluationError naming the point, after the batch's other evaluations
    are logged.
    """
    started = time.perf_counter()
    names = list(names)
    bounds = np.array(bounds, dtype=float)
    data = np.array(data_moments, dtype=float).ravel()
    if bounds.shape != (len(names), 2) or not np.all(bounds[:, 0] < bounds[:, 1]):
        raise ValueError(f"bounds must be {len(names)} pairs (low, high) with low < high")
    low, width = bounds[:, 0], bounds[:, 1] - bounds[:, 0]
    if covariance is not None:
        covariance = np.array(covariance, dtype=float)
        if covariance.shape != (data.size, data.size):
            raise ValueError(f"the covariance must be {data.size} by {data.size}, not {covariance.shape}")
    if local not in search.LOCAL_SEARCHES:
        raise ValueError(f"local must be one of {sorted(search.LOCAL_SEARCHES)}, not {local!r}")
    if polish not in (None, "nlopt"):
        raise ValueError(f"polish must be None or 'nlopt', not {polish!r}")
    weights = inference.weighting_matrix(weighting, covariance, data.size)
    steps = sorted(set(float(s) for s in jacobian_steps) | {float(jacobian_step)})
    start_unit = None
    if start is not None:
        start_unit = (np.array(start, dtype=float) - low) / width
        if start_unit.shape != (len(names),) or np.any(start_unit < 0) or np.any(start_unit > 1):
            raise ValueError("start must be one value per parameter inside the bounds")

    settings = {
        "names": names, "bounds": bounds.tolist(), "start": None if start is None else list(map(float, start)),
        "seed": int(seed), "data_moments": _fingerprint(data), "weights": _fingerprint(weights),
        "global_points": int(global_points), "starts": int(starts), "local": local, "rings": int(rings),
        "initial_step": float(initial_step), "tolerance": float(tolerance),
        "max_iterations": int(max_iterations), "polish": polish, "polish_evaluations": int(polish_evaluations),
        "jacobian_steps": steps,
    }
    evaluation_log = EvaluationLog(log) if log is not None else None
    owned = executor is None
    bar = None
    runs = None
    try:
        if evaluation_log:
            evaluation_log.check_settings(settings)
        if owned:
            executor = process_pool(workers)
        bar = _progress_bar(progress, max_evaluations)
        runs = _Evaluations(simulate, data, weights, executor, owned, lambda: process_pool(workers),
                            evaluation_log, max_evaluations, retries, bar)

        def in_unit(stage):
            return _UnitStage(runs, low, width, stage).criteria

        status = "converged"
        try:
            cube = search.sobol_points(len(names), global_points, seed)
            if start_unit is not None:
                cube = np.vstack([start_unit, cube])
            values = in_unit("global")(cube)
            chosen = search.best_distinct(cube, values, starts)
            if not chosen:
                raise RuntimeError("no point of the global stage has a finite criterion")
            search.local_stage(_UnitStage(runs, low, width, "local"), cube[chosen], values[chosen], local,
                               initial_step, tolerance, max_iterations, seed, rings)
            if polish == "nlopt":
                best = min(runs.history, key=lambda h: (h[2], h[0]))
                search.nlopt_polish(in_unit("polish"), (best[3] - low) / width, tolerance, polish_evaluations)
        except _BudgetExhausted:
            status = "max_evaluations"
        searched = list(runs.history)
        best_sequence, _, best_value, theta = min(searched, key=lambda h: (h[2], h[0]))

        by_step = {}
        if status == "converged":
            try:
                by_step = _jacobians(runs, theta, bounds, width, steps)
            except _BudgetExhausted:
                status = "max_evaluations"
        fitted = runs.moments[point_key(theta)]
        gap = data - fitted
        primary = by_step.get(float(jacobian_step))
        for entry in by_step.values():
            entry["covariance"] = inference.sandwich(entry["jacobian"], weights, covariance, simulations)
            entry["standard_errors"] = (None if entry["covariance"] is None
                                        else np.sqrt(np.diag(entry["covariance"])))
            entry["rank"], entry["condition"], _ = inference.identification(entry["jacobian"], weights, width)
        j = (inference.j_test(gap, primary["jacobian"], weights, covariance, simulations)
             if primary else None)
        return EstimationResult(
            names=names, estimates=theta, criterion=best_value,
            standard_errors=primary["standard_errors"] if primary else None,
            covariance=primary["covariance"] if primary else None,
            j_statistic=j[0] if j else None, j_degrees_of_freedom=j[1] if j else None,
            j_pvalue=j[2] if j else None,
            jacobian=primary["jacobian"] if primary else None, jacobian_step=float(jacobian_step),
            jacobian_rank=primary["rank"] if primary else None,
            jacobian_condition=primary["condition"] if primary else None,
            by_step=by_step, fitted_moments=fitted, data_moments=data, data_covariance=covariance,
            weights=weights, evaluations=len(runs.sequence), new_evaluations=runs.new,
            failed_evaluations=sum(1 for h in runs.history if not np.isfinite(h[2])),
            status=status, log_path=None if log is None else os.path.abspath(log),
            seconds=time.perf_counter() - started, evaluation_seconds=runs.busy,
            history=[(s, stage, value) for s, stage, value, _ in sorted(runs.history, key=lambda h: h[0])])
    except BaseException:
        if runs is not None:  # evaluations started ahead: those queued are dropped, the rest logged
            runs.cancel()
        raise
    finally:
        if bar is not None:
            bar.close()
        if owned and executor is not None:
            (runs.executor if runs else executor).shutdown(wait=True, cancel_futures=True)
        if evaluation_log:
            evaluation_log.close()


def _jacobians(runs, theta, bounds, width, steps):
    """Central differences at each step, all in one batch, clipped to the bounds."""
    dimension = len(theta)
    plan, batch = [], []
    for step in steps:
        lows, highs = [], []
        for k in range(dimension):
            down, up = theta.copy(), theta.copy()
            down[k] = max(bounds[k, 0], theta[k] - step * width[k])
            up[k] = min(bounds[k, 1], theta[k] + step * width[k])
            lows.append(down)
            highs.append(up)
        plan.append((step, lows, highs))
        batch += lows + highs
    runs.criteria(np.array(batch), "jacobian")
    out = {}
    for step, lows, highs in plan:
        jac = inference.central_jacobian(
            [runs.moments[point_key(p)] for p in lows], [runs.moments[point_key(p)] for p in highs],
            [p[k] for k, p in enumerate(lows)], [p[k] for k, p in enumerate(highs)])
        out[step] = {"jacobian": jac}
    return out


def _progress_bar(progress, total):
    """tqdm on stderr; by default shown only when stderr is a terminal."""
    if progress is False:
        return None
    try:
        from tqdm import tqdm
    except ImportError:
        return None
    return tqdm(total=total, unit="eval", desc="estimation", disable=None if progress is None else False)
