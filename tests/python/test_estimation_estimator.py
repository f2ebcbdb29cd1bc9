"""The estimator on problems whose answer is known: recovery of the truth,
the closed-form inference of a linear model, resume from the log, and
failing evaluations."""

import concurrent.futures
import json
import os
import random
import sqlite3
import sys
import threading
from pathlib import Path

import numpy as np
import pytest

try:  # an installed package, or the source tree's with LIFECYCLE_CORE_LIBRARY set
    import lifecycle_core.estimation  # noqa: F401
except ImportError:
    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))

from lifecycle_core.estimation import search  # noqa: E402
from lifecycle_core.estimation import (  # noqa: E402
    EvaluationError, ModelFunction, SettingsMismatch, check, estimate, plot_criterion, plot_fit,
    read_log)


def test_recovers_the_truth_of_the_smooth_problem_with_each_local_search():
    arguments, truth, _ = check.problem()
    for options in ({"local": "pattern"}, {"local": "pattern", "rings": 3}, {"local": "cmaes"},
                    {"local": "pattern", "polish": "nlopt"}):
        result = estimate(**arguments, workers=2, **options)
        assert result.status == "converged", options
        assert np.all(np.abs(result.estimates - truth) < 3 * result.standard_errors), options
        assert result.jacobian_rank == 3 and result.j_degrees_of_freedom == 33
        assert 0.01 < result.j_pvalue < 1.0
        assert result.evaluations == result.new_evaluations == len(result.history)


class LinearModel:
    """Moments A theta + c plus a fixed simulation draw: everything has a closed form."""

    moments = 8

    def __init__(self, seed):
        rng = np.random.default_rng(seed)
        self.a = rng.normal(size=(self.moments, 3))
        self.c = rng.normal(size=self.moments)
        self.draw = 0.05 * rng.normal(size=self.moments)

    def __call__(self, theta):
        return self.a @ theta + self.c + self.draw


def linear_problem():
    model = LinearModel(3)
    truth = np.array([0.3, -0.2, 0.6])
    rng = np.random.default_rng(11)
    sd = np.linspace(0.05, 0.15, model.moments)
    covariance = np.diag(sd ** 2) + 0.001
    data = model.a @ truth + model.c + rng.multivariate_normal(np.zeros(model.moments), covariance)
    return model, data, covariance


def test_linear_model_matches_the_closed_form_for_each_weighting():
    model, data, covariance = linear_problem()
    s = 4.0
    rng = np.random.default_rng(5)
    given = rng.normal(size=(8, 8))
    given = given @ given.T + np.eye(8)
    cases = {
        "identity": np.eye(8),
        "diagonal": np.diag(1 / np.diag(covariance)),
        "optimal": np.linalg.inv(covariance),
        "given": given,
    }
    for name, w in cases.items():
        result = estimate(ModelFunction(LinearModel, 3), data, names=["a", "b", "c"],
                          bounds=[(-1, 1)] * 3, simulations=s, covariance=covariance,
                          weighting=given if name == "given" else name, tolerance=1e-9,
                          global_points=16, workers=1)
        a = model.a
        bread = np.linalg.inv(a.T @ w @ a)
        theta = bread @ a.T @ w @ (data - model.c - model.draw)
        variance = (1 + 1 / s) * bread @ a.T @ w @ covariance @ w @ a @ bread
        np.testing.assert_allclose(result.estimates, theta, atol=1e-7, err_msg=name)
        np.testing.assert_allclose(result.weights, w, err_msg=name)
        for step, entry in result.by_step.items():
            np.testing.assert_allclose(entry["jacobian"], a, rtol=1e-6, atol=1e-9, err_msg=f"{name} {step}")
            np.testing.assert_allclose(entry["standard_errors"], np.sqrt(np.diag(variance)), rtol=1e-5)
        assert sorted(result.by_step) == [0.005, 0.01, 0.02]
        gap = data - model(theta)
        if name == "optimal":  # the familiar form of J
            assert result.j_statistic == pytest.approx(gap @ w @ gap / (1 + 1 / s), rel=1e-6)
        assert result.j_degrees_of_freedom == 5 and 0 < result.j_pvalue < 1


def test_j_does_not_depend_on_the_moments_units():
    # Money moments in the tens of thousands beside shares in thousandths: the J statistic is the
    # same as in common units, and off the exact minimum it is that of the fitted gap.
    from lifecycle_core.estimation import inference

    model, data, covariance = linear_problem()
    a = model.a
    w = np.linalg.inv(covariance)
    theta = np.linalg.solve(a.T @ w @ a, a.T @ w @ (data - model.c))
    at_minimum = data - a @ theta - model.c
    reference = inference.j_test(at_minimum, a, w, covariance, 4.0)
    assert reference[0] == pytest.approx(at_minimum @ w @ at_minimum / 1.25, rel=1e-9)
    units = np.array([3e4, 2e-3, 1.0, 5e4, 1e-3, 7.0, 4e-3, 2e4])
    for weighting in ("optimal", "diagonal"):
        scaled_cov = covariance * np.outer(units, units)
        scaled_w = inference.weighting_matrix(weighting, scaled_cov, 8)
        plain_w = inference.weighting_matrix(weighting, covariance, 8)
        theta = np.linalg.solve(a.T @ plain_w @ a, a.T @ plain_w @ (data - model.c))
        gap = data - a @ theta - model.c
        plain = inference.j_test(gap, a, plain_w, covariance, 4.0)
        scaled = inference.j_test(units * gap, units[:, None] * a, scaled_w, scaled_cov, 4.0)
        assert scaled[0] == pytest.approx(plain[0], rel=1e-7), weighting
        off = inference.j_test(units * (gap + a @ [0.05, -0.02, 0.01]), units[:, None] * a, scaled_w,
                               scaled_cov, 4.0)
        assert off[0] == pytest.approx(plain[0], rel=1e-7), weighting


def test_rank_falls_when_a_parameter_is_not_identified():
    # The third parameter moves no moment.
    result = estimate(ModelFunction(Unidentified, 3), linear_problem()[1], names=["a", "b", "c"],
                      bounds=[(-1, 1)] * 3, simulations=4.0, weighting="identity", workers=1,
                      global_points=8)
    assert result.jacobian_rank == 2 and result.jacobian_condition == float("inf")
    assert result.j_statistic is None  # no covariance given


class Unidentified(LinearModel):
    def __call__(self, theta):
        return self.a[:, :2] @ theta[:2] + self.c


def log_rows(path):
    return [(r["sequence"], r["stage"], r["parameters"], r["moments"].tobytes(), r["criterion"])
            for r in read_log(path)]


def test_resume_reuses_the_log_and_ends_with_the_uninterrupted_estimates(tmp_path):
    arguments, _, _ = check.problem()
    whole = estimate(**arguments, workers=2, log=tmp_path / "whole.sqlite")
    cut = tmp_path / "cut.sqlite"
    for budget in (40, 200):  # inside the global stage, inside the local stage
        stopped = estimate(**arguments, workers=2, log=cut, max_evaluations=budget)
        assert stopped.status == "max_evaluations" and stopped.evaluations == budget
        assert stopped.standard_errors is None
    resumed = estimate(**arguments, workers=2, log=cut)
    assert resumed.to_json() == whole.to_json()
    assert resumed.new_evaluations == whole.evaluations - 200
    np.testing.assert_array_equal(resumed.standard_errors, whole.standard_errors)
    assert log_rows(cut) == log_rows(tmp_path / "whole.sqlite")
    again = estimate(**arguments, workers=2, log=cut)
    assert again.new_evaluations == 0 and again.to_json() == whole.to_json()


def test_a_log_whose_evaluations_all_need_a_sequence_is_resumed(tmp_path):
    # Logs of the release that numbered every evaluation at once declare sequence NOT NULL; the
    # resumed run copies them into the present tables and goes on to the uninterrupted result.
    arguments, _, _ = check.problem()
    whole = estimate(**arguments, workers=2, log=tmp_path / "whole.sqlite")
    cut = tmp_path / "cut.sqlite"
    estimate(**arguments, workers=2, log=cut, max_evaluations=150)
    with sqlite3.connect(cut) as db:
        for table in ("evaluations", "failures"):
            (create,) = db.execute("SELECT sql FROM sqlite_master WHERE name=?", (table,)).fetchone()
            db.execute(f"ALTER TABLE {table} RENAME TO {table}_now")
            db.execute(create.replace("sequence  INTEGER,", "sequence  INTEGER NOT NULL,"))
            db.execute(f"INSERT INTO {table} SELECT * FROM {table}_now")
            db.execute(f"DROP TABLE {table}_now")
        assert db.execute("SELECT COUNT(*) FROM evaluations").fetchone() == (150,)
        assert [c[3] for c in db.execute("PRAGMA table_info(evaluations)") if c[1] == "sequence"] == [1]
    resumed = estimate(**arguments, workers=2, log=cut)
    assert resumed.to_json() == whole.to_json() and resumed.new_evaluations == whole.evaluations - 150
    assert log_rows(cut) == log_rows(tmp_path / "whole.sqlite")


def test_a_log_of_other_settings_is_refused(tmp_path):
    arguments, _, _ = check.problem()
    log = tmp_path / "log.sqlite"
    estimate(**arguments, workers=1, log=log, max_evaluations=5)
    for change in ({"seed": 1}, {"weighting": "identity"}, {"start": [1.0, 1.0, 0.0]}):
        with pytest.raises(SettingsMismatch, match=next(iter(change)).replace("weighting", "weights")):
            estimate(**dict(arguments, **change), workers=1, log=log, max_evaluations=5)


class Failing:
    """The smooth problem, failing where ``kind`` says."""

    def __init__(self, kind):
        self.kind = kind
        self.model = check.SmoothModel((0.0, 7))

    def __call__(self, theta):
        moments = self.model(theta)
        if theta[0] > 1.5:
            if self.kind == "raise":
                raise ValueError("no solution at this level")
            if self.kind == "nan":
                moments[3] = np.nan
            if self.kind == "short":
                moments = moments[:-1]
        return moments


def test_a_failing_evaluation_is_reported_with_its_parameters_and_the_log_survives(tmp_path):
    arguments, truth, _ = check.problem()
    for kind, pattern in (("raise", "ValueError: no solution at this level"),
                          ("short", "35 moments where the data have 36")):
        log = tmp_path / f"{kind}.sqlite"
        with pytest.raises(EvaluationError) as caught:
            estimate(**dict(arguments, simulate=Failing(kind)), workers=2, log=log)
        error = caught.value
        assert error.parameters[0] > 1.5 and pattern in error.message
        assert str(log) in str(error) and repr(list(error.parameters)) in str(error)
        with sqlite3.connect(log) as db:
            failures = db.execute("SELECT parameters, message FROM failures").fetchall()
        assert [json.loads(p) for p, _ in failures if pattern in _] and \
            list(error.parameters) in [json.loads(p) for p, _ in failures]
        logged = read_log(log)  # every other point of the batch is logged
        assert logged and all(row["parameters"][0] <= 1.5 for row in logged)
        # Fixed, the run goes on from the log.
        fixed = estimate(**arguments, workers=2, log=log)
        assert fixed.new_evaluations == fixed.evaluations - len(logged)


class ShuffledExecutor(concurrent.futures.Executor):
    """Runs the submitted tasks on one thread, each time picking one at random among those
    waiting: evaluations come back in an order unrelated to the order of the points."""

    def __init__(self, seed):
        self.random, self.waiting, self.stopping = random.Random(seed), [], False
        self.condition = threading.Condition()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def submit(self, fn, *args, **kwargs):
        future = concurrent.futures.Future()
        with self.condition:
            self.waiting.append((future, fn, args, kwargs))
            self.condition.notify()
        return future

    def _run(self):
        while True:
            with self.condition:
                self.condition.wait_for(lambda: self.waiting or self.stopping)
                if not self.waiting:
                    return
                future, fn, args, kwargs = self.waiting.pop(self.random.randrange(len(self.waiting)))
            if future.set_running_or_notify_cancel():
                try:
                    future.set_result(fn(*args, **kwargs))
                except BaseException as error:
                    future.set_exception(error)

    def shutdown(self, wait=True, cancel_futures=False):
        with self.condition:
            self.stopping = True
            self.condition.notify()
        if wait:
            self.thread.join()


class FailingInTheLocalStage(Failing):
    """Raises in a narrow band of the level that only the local searches reach."""

    def __call__(self, theta):
        if abs(theta[0] - 1.0) < 0.004 and theta[1] > 0.45:
            raise ValueError("no solution in the band")
        return self.model(theta)


def test_polls_evaluated_ahead_give_the_round_by_round_sequence_in_any_order(tmp_path):
    # The local searches' next polls are evaluated while other polls still run, and come back
    # in any order; the sequence, the log and the result are those of an engine that returns
    # every evaluation in the order of the points, also when a budget or a failure stops the run.
    arguments, _, _ = check.problem()
    cases = {"pattern": {"rings": 3}, "cmaes": {"local": "cmaes"},
             "budget": {"rings": 2, "max_evaluations": 230},
             "failure": {"simulate": FailingInTheLocalStage("raise")}}
    for name, options in cases.items():
        outcomes = []
        for order, executor in (("ordered", concurrent.futures.ThreadPoolExecutor(1)),
                                ("shuffled", ShuffledExecutor(len(outcomes) + 5))):
            log = tmp_path / f"{name}-{order}.sqlite"
            with executor:
                try:
                    result = estimate(**dict(arguments, **options), executor=executor, log=log)
                    outcome = (result.to_json(), result.status, result.history)
                except EvaluationError as error:
                    outcome = ("failed", list(error.parameters), error.message.splitlines()[0])
            rows = log_rows(log)
            outcomes.append((outcome, rows if name != "failure" else None))
            if name == "budget":
                assert len(rows) == 230 and outcome[1] == "max_evaluations"
            if name == "failure":
                assert outcome[0] == "failed", outcome
                assert [r for r in read_log(log) if r["stage"] == "local"], "the band lies beyond the global stage"
        assert outcomes[0] == outcomes[1], name


class QueuedStage:
    """The local stage's evaluations of a criterion in the unit square, run one at a time when
    the search waits: first in, first out, or the last submitted first."""

    def __init__(self, last_first):
        self.last_first, self.values_at, self.queue, self.batches = last_first, {}, [], []

    def start(self, units):
        queued = {u.tobytes() for u in self.queue}
        self.queue += [u for u in units if u.tobytes() not in self.values_at and u.tobytes() not in queued]

    def evaluated(self, units):
        return all(u.tobytes() in self.values_at for u in units)

    available = evaluated

    def started(self, units):
        queued = {u.tobytes() for u in self.queue}
        return all(u.tobytes() in self.values_at or u.tobytes() in queued for u in units)

    def values(self, units):
        return [self.values_at[u.tobytes()] for u in units]

    def room(self):
        return None

    def wait(self):
        u = self.queue.pop(-1 if self.last_first else 0)
        self.values_at[u.tobytes()] = float(np.sum((u - 0.5) ** 2))

    def criteria(self, units):
        self.start(units)
        while not self.evaluated(units):
            self.wait()
        self.batches.append([u.tobytes() for u in units])
        return np.array(self.values(units))


def test_a_search_reaching_an_earlier_one_stops_whatever_the_order_of_completion():
    # Two compass searches meet at the centre after two rounds with the same step; the second
    # stops there, also when its polls come back before the first one's.
    starts = np.array([[0.3, 0.5], [0.7, 0.5]])
    runs = []
    for last_first in (False, True):
        stage = QueuedStage(last_first)
        searches = search.local_stage(stage, starts, [0.04, 0.04], "pattern", 0.1, 1e-3, 50, 0)
        runs.append((stage.batches, [(s.center.tobytes(), s.step, s.active) for s in searches]))
        assert not searches[1].active and np.allclose(searches[1].center, 0.5) and searches[1].step == 0.1
    assert runs[0] == runs[1]


def test_a_non_finite_moment_is_an_infinite_criterion_and_the_search_goes_on(tmp_path):
    arguments, truth, _ = check.problem()
    log = tmp_path / "nan.sqlite"
    result = estimate(**dict(arguments, simulate=Failing("nan")), workers=2, log=log)
    assert result.status == "converged" and result.failed_evaluations > 0
    assert np.all(np.abs(result.estimates - truth) < 3 * result.standard_errors)
    infinite = [row for row in read_log(log) if row["criterion"] == float("inf")]
    assert len(infinite) == result.failed_evaluations
    assert all(row["parameters"][0] > 1.5 and np.isnan(row["moments"][3]) for row in infinite)


def test_bad_arguments_are_refused_before_any_evaluation():
    arguments, _, _ = check.problem()
    cases = [
        ({"bounds": [(0, 1), (1, 0), (0, 1)]}, "bounds"),
        ({"bounds": [(0, 1)] * 2}, "bounds"),
        ({"start": [5.0, 0.5, 0.0]}, "start"),
        ({"covariance": np.eye(3)}, "covariance"),
        ({"weighting": "optimal", "covariance": None}, "covariance"),
        ({"weighting": "robust"}, "weighting"),
        ({"weighting": np.eye(4)}, "weighting"),
        ({"weighting": -np.eye(36)}, "semi-definite"),
        ({"local": "newton"}, "local"),
    ]
    for change, pattern in cases:
        with pytest.raises(ValueError, match=pattern):
            estimate(**dict(arguments, **change), executor=NoEngine())


class NoEngine:
    def submit(self, *args):
        raise AssertionError("evaluated despite bad arguments")


def test_pictures_of_the_fit_and_the_criterion(tmp_path):
    arguments, _, panels = check.problem()
    result = estimate(**arguments, workers=2, global_points=16)
    for path in (plot_fit(result, tmp_path / "fit.png", panels), plot_fit(result, tmp_path / "flat.png"),
                 plot_criterion(result, tmp_path / "criterion.png")):
        assert Path(path).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


class CountedModel(check.SmoothModel):
    """The smooth model, noting each build in a file."""

    def __init__(self, spec):
        path, *rest = spec
        with open(path, "a") as notes:
            notes.write(f"{os.getpid()}\n")
        super().__init__(tuple(rest))


def test_each_worker_builds_the_model_once(tmp_path):
    arguments, _, _ = check.problem()
    notes = tmp_path / "builds"
    simulate = ModelFunction(CountedModel, (str(notes), 0.0, 7))
    result = estimate(**dict(arguments, simulate=simulate), workers=3, log=tmp_path / "log.sqlite")
    builds = notes.read_text().split()
    workers = {row["worker"].split(":")[1] for row in read_log(tmp_path / "log.sqlite")}
    assert len(builds) == len(set(builds)) == len(workers) <= 3
    assert result.to_json() == estimate(**arguments, workers=1).to_json()


def test_progress_is_quiet_off_a_terminal_and_shown_on_request(capfd):
    arguments, _, _ = check.problem()
    for progress, shown in ((None, False), (False, False), (True, True)):
        estimate(**arguments, workers=1, global_points=8, progress=progress)
        assert ("estimation" in capfd.readouterr().err) == shown, progress
