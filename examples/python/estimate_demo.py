#!/usr/bin/python3
"""Estimate four parameters of the example model from its age profiles.

The model of lifecycle_demo.py. The parameters are the discount factor beta, the consumption
factor of workers in shock state 0 (work_factor), the bequest weight and the transfer's
consumption factor. The moments are 5-year age profiles of mean assets, the work share (up to
retirement), the transfer take-up and home ownership. The data moments are the model's at the
example's parameters (the truth), simulated with other draws, with their covariance from the
same simulation. They are in estimate_demo_data.json, which `--make-data` writes. So the run
shows whether the truth is recovered.

    /usr/bin/python3 examples/python/estimate_demo.py --engine process --workers 3 --size small --log small.sqlite --seed 1
    mpiexec -n 16 /usr/bin/python3 -m mpi4py.futures examples/python/estimate_demo.py --engine mpi --size full --log full.sqlite --seed 1
    /usr/bin/python3 examples/python/estimate_demo.py --engine dask --scheduler tcp://127.0.0.1:8786 --size full --log full.sqlite --seed 1

It prints the estimates with standard errors and the truth beside them, writes estimate_fit.png
and estimate_criterion.png to --output-dir, and prints as its last line one JSON object with
the estimates (full precision), the criterion and the evaluation count. See docs/estimation.md.
"""
import argparse
import dataclasses
import json
import os
import sys
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

import lifecycle_demo  # noqa: E402
from lifecycle_example.report import ALIVE, ASSETS, HOUSING, STATUS, TRANSFER  # noqa: E402
from lifecycle_example.simulation import simulation_inputs  # noqa: E402

import lifecycle_core  # noqa: E402
from lifecycle_core.estimation import (  # noqa: E402
    ModelFunction, estimate, open_engine, plot_criterion, plot_fit)

DATA_FILE = HERE / "estimate_demo_data.json"
SIZES = {"small": {"n_agents": 2000, "n_asset": 15, "n_choice": 80},
         "full": {"n_agents": 10000}}
# Simulated samples per data sample (S): the model simulates S times the data's households with
# its own draws, which smooths the criterion of the full size's finer grids.
SIMULATIONS = {"small": 1, "full": 3}
# The search at each size: small fits a laptop's few cores; full polls five step lengths from
# six starts, 240 points a round, which keeps 15 or more workers busy and makes the runs of
# different seeds end near one another on the criterion's steps.
SEARCH = {"small": {"global_points": 32, "starts": 2, "rings": 1},
          "full": {"global_points": 128, "starts": 6, "rings": 5}}
# The weighting at each size. At the full size the optimal weighting counts the households'
# shared noise in the take-up profile once, where the diagonal one counts it in every age bin
# and lets the search fit it with a transfer factor at the edge of a take-up cliff. The small
# size's coarse grids give steps that the optimal weighting's smallest directions magnify, so
# it keeps the diagonal one. docs/estimation.md shows both on several seeds.
WEIGHTING = {"small": "diagonal", "full": "optimal"}
NAMES = ["beta", "work_factor", "bequest_weight", "transfer_factor"]
BOUNDS = [(0.90, 0.995), (0.60, 1.00), (0.0, 100.0), (0.70, 1.00)]
START = [0.95, 0.75, 15.0, 0.85]
DATA_DRAW_SEED = 777          # the data's draws; the model's are the example's seed
BIN = 5                       # periods per age bin
PROFILES = ("assets", "working", "transfer", "owner")
HOUSEHOLDS_PER_CALL = 2000


def parameters(size, theta=None, seed=None, simulations=1):
    """The example's parameters at a size (with simulations times its households), with the
    estimated four set to theta."""
    base = lifecycle_demo.Parameters.with_overrides(**SIZES[size], quiet=True, threads=1)
    base = dataclasses.replace(base, n_agents=base.n_agents * simulations)
    if seed is not None:
        base = dataclasses.replace(base, seed=seed)
    if theta is None:
        return base
    beta, work, bequest, transfer = (float(v) for v in theta)
    return dataclasses.replace(base, beta=beta, work_factor=(work, base.work_factor[1]),
                               bequest_weight=bequest, transfer_factor=transfer)


def truth(size):
    p = parameters(size)
    return np.array([p.beta, p.work_factor[0], p.bequest_weight, p.transfer_factor])


def household_sums(panel, m):
    """Each household's count of living periods and sum of each profile's value over them, per
    age bin: a list of (counts, sums) pairs and the bins' labels. Working is counted up to the
    retirement period."""
    alive = panel[:, ALIVE, :] == 1
    values = {"assets": panel[:, ASSETS, :], "working": panel[:, STATUS, :] == 1,
              "transfer": panel[:, TRANSFER, :] > 0, "owner": panel[:, HOUSING, :] > m.housing_grid[0]}
    sums, labels = [], []
    for name in PROFILES:
        last = m.L if name == "working" else m.T
        for start in range(0, last, BIN):
            stop = min(start + BIN, last)
            sums.append((alive[:, start:stop].sum(axis=1),
                         np.where(alive[:, start:stop], values[name][:, start:stop], 0).sum(axis=1)))
            labels.append((name, int(m.age[start])))
    return sums, labels


def profile_means(sums):
    """Age-bin means over the living households."""
    return np.array([values.sum() / counts.sum() for counts, values in sums])


def profile_moments(sums):
    """profile_means and their covariance across households (households are the independent
    units; a bin's mean is a ratio of sums over them)."""
    means = profile_means(sums)
    influence = np.array([(values - mean * counts) / counts.sum()
                          for (counts, values), mean in zip(sums, means)])
    return means, influence @ influence.T


def simulate_households(m, policy, draws):
    """household_sums of the whole panel, simulated HOUSEHOLDS_PER_CALL households at a time.

    Households are simulated independently, so the sums are those of one call; a call's panel
    of about 14 MB reuses the memory of the last one, where the whole panel (216 MB at the full
    size) was mapped and zeroed afresh by every evaluation (a quarter of the simulation's time;
    bench/results/2027-01-02-estimation-throughput.md)."""
    whole, labels = None, None
    for low in range(0, m.N, HOUSEHOLDS_PER_CALL):
        high = min(m.N, low + HOUSEHOLDS_PER_CALL)
        inputs = simulation_inputs(m, policy, {name: draw[low:high] for name, draw in draws.items()})
        inputs["n_agents"] = high - low
        panel, _ = lifecycle_core.cohort_run(**inputs, panel="packed", threads=1)
        sums, labels = household_sums(panel, m)
        if whole is None:
            whole = [tuple(np.empty(m.N, dtype=a.dtype) for a in pair) for pair in sums]
        for target, pair in zip(whole, sums):
            for into, part in zip(target, pair):
                into[low:high] = part
    return whole, labels


class ExampleModel:
    """The example at one size with its draws made once per worker; maps the four parameters
    to the kept moments."""

    def __init__(self, spec):
        self.size, seed, self.kept, self.simulations = spec
        self.base = parameters(self.size, seed=seed, simulations=self.simulations)
        self.draws = lifecycle_demo.draw_shocks(lifecycle_demo.set_up_model(self.base), self.base)

    def households(self, theta):
        p = parameters(self.size, theta, seed=self.base.seed, simulations=self.simulations)
        m = lifecycle_demo.set_up_model(p)
        policy, _, _ = lifecycle_demo.solve_backward(m, 1, lambda text: None)
        return simulate_households(m, policy, self.draws)

    def simulate(self, theta):
        """The means of every bin, their covariance and the bins' labels."""
        sums, labels = self.households(theta)
        return profile_moments(sums) + (labels,)

    def __call__(self, theta):
        return profile_means(self.households(theta)[0])[list(self.kept)]


def make_data(path=DATA_FILE):
    """The data moments of both sizes: the model at the truth with the data's draws. Moments
    without variation (a share of 0 or 1 in every household) are left out."""
    out = {"draw_seed": DATA_DRAW_SEED, "bin_periods": BIN, "sizes": {}}
    for size in SIZES:
        model = ExampleModel((size, DATA_DRAW_SEED, (), 1))
        means, covariance, labels = model.simulate(truth(size))
        kept = [i for i in range(len(means)) if covariance[i, i] > 0]
        out["sizes"][size] = {
            "truth": dict(zip(NAMES, truth(size).tolist())),
            "labels": [labels[i] for i in kept], "kept": kept,
            "moments": means[kept].tolist(), "covariance": covariance[np.ix_(kept, kept)].tolist()}
    Path(path).write_text(json.dumps(out, indent=1) + "\n")
    return out


def load_data(size):
    data = json.loads(DATA_FILE.read_text())["sizes"][size]
    return data, np.array(data["moments"]), np.array(data["covariance"])


def fit_panels(labels):
    panels = []
    for name in PROFILES:
        indices = [i for i, (n, _) in enumerate(labels) if n == name]
        panels.append((name if name != "transfer" else "transfer take-up", indices,
                       [labels[i][1] for i in indices]))
    return panels


def estimation(size, seed, log=None, max_evaluations=None):
    """The example's simulate function, data moments and estimate() options at a size."""
    data, moments, covariance = load_data(size)
    simulate = ModelFunction(ExampleModel, (size, lifecycle_demo.Parameters.seed, tuple(data["kept"]),
                                            SIMULATIONS[size]))
    options = dict(names=NAMES, bounds=BOUNDS, start=START, covariance=covariance,
                   simulations=float(SIMULATIONS[size]),
                   weighting=WEIGHTING[size], seed=seed, tolerance=1e-3, **SEARCH[size],
                   jacobian_steps=(0.01, 0.02, 0.05), jacobian_step=0.02, log=log,
                   max_evaluations=max_evaluations)
    return simulate, moments, options


def run(engine="process", workers=None, scheduler=None, log=None, size="small", seed=0,
        max_evaluations=None, output_dir=None, quiet=False):
    data = load_data(size)[0]
    simulate, moments, options = estimation(size, seed, log, max_evaluations)
    if engine == "process":
        result = estimate(simulate, moments, workers=workers, **options)
    else:
        if engine == "dask" and not scheduler:  # the local cluster's workers import this file
            os.environ["PYTHONPATH"] = os.pathsep.join(
                [str(HERE), os.path.dirname(os.path.dirname(lifecycle_core.__file__)),
                 os.environ.get("PYTHONPATH", "")])
        with open_engine(engine, workers, scheduler) as executor:
            result = estimate(simulate, moments, executor=executor, **options)
    if not quiet:
        true = truth(size)
        print(f"{'parameter':<18}{'estimate':>14}{'std. error':>12}{'truth':>10}{'|est-truth|/se':>16}")
        for i, name in enumerate(NAMES):
            se = result.standard_errors[i] if result.standard_errors is not None else float("nan")
            print(f"{name:<18}{result.estimates[i]:14.6g}{se:12.4g}{true[i]:10.4g}"
                  f"{abs(result.estimates[i] - true[i]) / se:16.2f}")
        print(result.summary().split("\n", len(NAMES) + 1)[-1])
        for step, entry in sorted(result.by_step.items()):
            print(f"  Jacobian step {step:g}: standard errors "
                  + " ".join(f"{v:.4g}" for v in entry["standard_errors"]) + f", rank {entry['rank']}")
        busy = result.evaluation_seconds
        print(f"{result.new_evaluations} evaluations in {result.seconds:.2f} s wall "
              f"({result.new_evaluations / result.seconds:.2f} per second), "
              f"{busy / max(result.new_evaluations, 1):.3f} s each in the workers")
    if output_dir:
        os.makedirs(output_dir, exist_ok=True)
        fit = plot_fit(result, os.path.join(output_dir, "estimate_fit.png"), fit_panels(data["labels"]))
        criterion = plot_criterion(result, os.path.join(output_dir, "estimate_criterion.png"))
        if not quiet:
            print("Wrote", fit, "and", criterion)
    return result


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", choices=["process", "mpi", "dask"], default="process")
    parser.add_argument("--workers", type=int, help="local processes or Dask local-cluster workers")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--log", help="the SQLite evaluation log (a rerun with it resumes)")
    parser.add_argument("--size", choices=sorted(SIZES), default="small")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--max-evaluations", type=int)
    parser.add_argument("--output-dir")
    parser.add_argument("--make-data", action="store_true", help=f"write {DATA_FILE.name} and stop")
    args = parser.parse_args(argv)
    if args.make_data:
        make_data()
        print("Wrote", DATA_FILE)
        return 0
    result = run(args.engine, args.workers, args.scheduler, args.log, args.size, args.seed,
                 args.max_evaluations, args.output_dir)
    print(result.to_json(), flush=True)
    return 0


if __name__ == "__main__":
    # Workers unpickle the model by this module's name, not as __main__.
    import estimate_demo

    sys.exit(estimate_demo.main())
