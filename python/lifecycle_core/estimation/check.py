"""A cheap smooth problem with known parameters, to check an engine.

Three parameters, three profiles of twelve moments, nonlinear in the
parameters; the data are the profiles at the truth plus one normal draw, the
simulation adds its own fixed draw (common random numbers) scaled for S
simulated samples. Run it on an engine before a long estimation:

    python3 -m lifecycle_core.estimation.check --engine process --workers 4 --log check.sqlite
    mpiexec -n 5 python3 -m mpi4py.futures -m lifecycle_core.estimation.check --engine mpi --log check.sqlite
    python3 -m lifecycle_core.estimation.check --engine dask --scheduler tcp://host:8786 --log check.sqlite

The last line printed is one JSON object (estimates, criterion, evaluations):
the same for every engine and number of workers.
"""

from __future__ import annotations

import argparse
import sys
import time

import numpy as np

from .engines import ModelFunction, open_engine
from .estimator import estimate

NAMES = ["level", "slope", "curvature"]
TRUTH = np.array([1.0, 0.5, -0.8])
BOUNDS = [(0.0, 2.0), (0.0, 1.5), (-2.0, 1.0)]
START = [1.5, 1.0, 0.0]
AGES = 12
NOISE = 0.02
SIMULATIONS = 5.0


def profiles(theta):
    level, slope, curvature = theta
    x = np.linspace(0.0, 1.0, AGES)
    return np.concatenate([level + slope * x, level * np.exp(curvature * x),
                           slope / (1.0 + curvature ** 2 * x ** 2)])


class SmoothModel:
    """The simulated profiles; ``delay`` seconds of sleep stand in for a
    costlier model."""

    def __init__(self, spec):
        self.delay, draw_seed = spec
        self.draws = np.random.default_rng(draw_seed).standard_normal(3 * AGES)

    def __call__(self, theta):
        if self.delay:
            time.sleep(self.delay)
        return profiles(theta) + NOISE * self.draws / np.sqrt(SIMULATIONS)


def problem(delay=0.0):
    """The estimate() arguments of the problem, and its truth."""
    data = profiles(TRUTH) + NOISE * np.random.default_rng(2024).standard_normal(3 * AGES)
    x = list(range(AGES))
    return {
        "simulate": ModelFunction(SmoothModel, (float(delay), 7)),
        "data_moments": data,
        "covariance": np.eye(3 * AGES) * NOISE ** 2,
        "simulations": SIMULATIONS,
        "names": NAMES, "bounds": BOUNDS, "start": START,
    }, TRUTH, [("level + slope x", range(0, AGES), x), ("level exp(curvature x)", range(AGES, 2 * AGES), x),
               ("slope / (1 + curvature^2 x^2)", range(2 * AGES, 3 * AGES), x)]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", choices=["process", "mpi", "dask"], default="process")
    parser.add_argument("--workers", type=int)
    parser.add_argument("--scheduler")
    parser.add_argument("--log")
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--delay", type=float, default=0.0, help="seconds of sleep per evaluation")
    parser.add_argument("--max-evaluations", type=int)
    parser.add_argument("--global-points", type=int, default=64)
    parser.add_argument("--local", choices=["pattern", "cmaes"], default="pattern")
    args = parser.parse_args(argv)
    arguments, truth, _ = problem(args.delay)
    options = dict(arguments, workers=args.workers, log=args.log, seed=args.seed,
                   global_points=args.global_points, local=args.local,
                   max_evaluations=args.max_evaluations)
    if args.engine == "process":  # estimate()'s own pool, replaced if a worker dies
        result = estimate(**options)
    else:
        with open_engine(args.engine, args.workers, args.scheduler) as executor:
            result = estimate(**options, executor=executor)
    print(result.summary(), file=sys.stderr)
    print("truth", dict(zip(NAMES, truth.tolist())), file=sys.stderr)
    print(result.to_json(), flush=True)
    return result


if __name__ == "__main__":
    main()
