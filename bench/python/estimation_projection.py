#!/usr/bin/python3
"""How long the example estimation would take on more workers: a finished run replayed.

The run's log holds every point's moments and the seconds its evaluation took. The replay runs
the same estimation on P threads, each evaluation sleeping its logged seconds times --scale and
returning its logged moments, so the search, its rounds and the local searches' polls run ahead
exactly as they would on P workers. Wall time over the scale is the projected run; the replay's
own overhead (the driver's, about 0.3 ms an evaluation, unscaled) makes it an upper bound.

    /usr/bin/python3 bench/python/estimation_projection.py --log full-1.sqlite --seed 1 \
        --workers 1 15 64 1024
"""
import argparse
import concurrent.futures
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "python"), str(ROOT / "examples" / "python")]

import estimate_demo  # noqa: E402
from lifecycle_core.estimation import estimate, read_log  # noqa: E402
from lifecycle_core.estimation.log import point_key  # noqa: E402


class Replay:
    """The logged moments of a point, after sleeping its logged seconds (scaled)."""

    def __init__(self, log, scale):
        rows = read_log(log)
        self.moments = {point_key(r["parameters"]): r["moments"] for r in rows}
        self.seconds = {point_key(r["parameters"]): r["seconds"] for r in rows}
        self.scale = scale

    def __call__(self, theta):
        key = point_key(theta)
        time.sleep(self.seconds[key] * self.scale)
        return self.moments[key]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--log", required=True, help="the log of a finished full-size run")
    parser.add_argument("--seed", type=int, required=True, help="the run's seed")
    parser.add_argument("--size", default="full")
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 15, 64, 1024])
    parser.add_argument("--scale", type=float, default=0.02)
    args = parser.parse_args()
    replay = Replay(args.log, args.scale)
    _, moments, options = estimate_demo.estimation(args.size, args.seed)
    busy = sum(replay.seconds.values())
    print(f"{len(replay.seconds)} logged evaluations, {busy:.0f} s of evaluation in all")
    print("| workers | projected wall (s) | evaluations per second | workers busy |")
    print("| --- | --- | --- | --- |")
    for workers in args.workers:
        with concurrent.futures.ThreadPoolExecutor(workers) as executor:
            started = time.perf_counter()
            result = estimate(replay, moments, executor=executor, progress=False, **options)
            wall = (time.perf_counter() - started) / args.scale
        assert result.evaluations == len(replay.seconds), "the replay left the logged run's sequence"
        print(f"| {workers} | {wall:.1f} | {result.evaluations / wall:.2f} | "
              f"{100 * busy / (workers * wall):.1f} % |", flush=True)


if __name__ == "__main__":
    main()
