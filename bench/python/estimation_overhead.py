#!/usr/bin/python3
"""The engine's overhead per evaluation: the smooth check problem (an evaluation of about 0.03
ms) on one worker, with the log, timed as the run's wall time less its evaluations' own seconds.

    /usr/bin/python3 bench/python/estimation_overhead.py --engine process
    mpiexec -n 2 /usr/bin/python3 -m mpi4py.futures bench/python/estimation_overhead.py --engine mpi
    /usr/bin/python3 bench/python/estimation_overhead.py --engine dask
"""
import argparse
import os
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))

from lifecycle_core.estimation import check, estimate, open_engine  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", choices=["process", "mpi", "dask"], default="process")
    args = parser.parse_args()
    arguments, _, _ = check.problem()
    with tempfile.TemporaryDirectory() as folder, open_engine(args.engine, 1) as executor:
        estimate(**arguments, executor=executor, max_evaluations=20)  # the worker's start-up
        result = estimate(**arguments, executor=executor, log=os.path.join(folder, "log.sqlite"))
    overhead = (result.seconds - result.evaluation_seconds) / result.new_evaluations
    print(f"{args.engine}: {result.new_evaluations} evaluations in {result.seconds:.3f} s, "
          f"{1e3 * result.evaluation_seconds / result.new_evaluations:.3f} ms each in the worker, "
          f"overhead {1e3 * overhead:.3f} ms an evaluation")


if __name__ == "__main__":
    main()
