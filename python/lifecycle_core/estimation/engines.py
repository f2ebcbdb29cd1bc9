"""Where the evaluations run: one seam, a concurrent.futures.Executor.

A batch of parameter points is submitted as one task per point. The task runs
the user's function in a worker process and hands back the moments, the
seconds the evaluation took and the worker's name; an exception in the user's
function comes back as a record, so that an exception raised by a future is
always the engine's (a lost worker, a broken pool) and never the model's.
"""

from __future__ import annotations

import concurrent.futures
import contextlib
import multiprocessing
import os
import socket
import time
import traceback

import numpy as np

# Thread counts of the numerical libraries a model may load: a worker runs one
# evaluation on one thread, the batch is the parallelism.
SINGLE_THREAD_ENV = {
    "OMP_NUM_THREADS": "1",
    "OPENBLAS_NUM_THREADS": "1",
    "MKL_NUM_THREADS": "1",
    "VECLIB_MAXIMUM_THREADS": "1",
    "NUMEXPR_NUM_THREADS": "1",
}

# Dask's nanny starts its workers with MALLOC_TRIM_THRESHOLD_=65536: glibc then gives freed memory
# back at once, and a model that allocates its panel anew every evaluation faults it in again
# every time (30 % of the example's evaluation). These thresholds keep blocks up to 32 MB on the
# heap and trim only above 128 MB; docs/estimation.md shows them for a cluster's own workers.
DASK_WORKER_MALLOC = {"MALLOC_TRIM_THRESHOLD_": 134217728, "MALLOC_MMAP_THRESHOLD_": 33554432}

_models: dict = {}


def load_once(factory, spec):
    """The model built by ``factory(spec)``, built once per process.

    Grids, draws and tables live in the worker; only the small ``spec`` travels
    with each point.
    """
    key = (getattr(factory, "__module__", ""), getattr(factory, "__qualname__", repr(factory)), spec)
    try:
        return _models[key]
    except KeyError:
        model = _models[key] = factory(spec)
        return model


class ModelFunction:
    """A picklable simulate function: ``factory(spec)`` builds the model once
    per worker process and the model maps a parameter vector to moments.

    ``spec`` must be hashable and cheap to pickle (a tuple, a path, a
    frozen dataclass); ``factory`` must be importable by the workers.
    """

    def __init__(self, factory, spec):
        self.factory = factory
        self.spec = spec

    def __call__(self, theta):
        return load_once(self.factory, self.spec)(theta)

    def __repr__(self):
        return f"ModelFunction({getattr(self.factory, '__qualname__', self.factory)!r}, {self.spec!r})"


def worker_name():
    return f"{socket.gethostname()}:{os.getpid()}"


def evaluate_point(simulate, theta):
    """Run in a worker: (status, moments or message, seconds, worker)."""
    start = time.perf_counter()
    try:
        moments = np.asarray(simulate(np.array(theta, dtype=float)), dtype=float).ravel()
    except Exception as error:  # the model's failure, reported with its point
        message = "".join(traceback.format_exception_only(type(error), error)).strip()
        return ("error", message + "\n" + traceback.format_exc(), time.perf_counter() - start, worker_name())
    return ("ok", moments, time.perf_counter() - start, worker_name())


def _single_thread_worker():
    os.environ.update(SINGLE_THREAD_ENV)


def process_pool(workers=None):
    """The default engine: a pool of single-threaded processes on this machine.

    Workers start from a fork server, so they do not inherit the driver's
    threads or loaded libraries, and set the single-thread environment before
    they load a model.
    """
    try:
        context = multiprocessing.get_context("forkserver")
    except ValueError:
        context = multiprocessing.get_context("spawn")
    return concurrent.futures.ProcessPoolExecutor(
        max_workers=workers or os.cpu_count() or 1, mp_context=context,
        initializer=_single_thread_worker)


@contextlib.contextmanager
def _environment(values):
    saved = {key: os.environ.get(key) for key in values}
    os.environ.update(values)
    try:
        yield
    finally:
        for key, value in saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value


@contextlib.contextmanager
def open_engine(engine="process", workers=None, scheduler=None):
    """An executor for ``engine``: "process" (a local pool of ``workers``),
    "mpi" (the workers of the MPI job this driver runs in, started with
    ``mpiexec -n K python3 -m mpi4py.futures driver.py``) or "dask" (the
    cluster whose scheduler is at ``scheduler``; without it a local cluster of
    ``workers`` single-threaded processes).

    A pool handed to estimate() is the caller's: estimate() does not replace
    it when a worker dies (let estimate() make its own pool for that).
    """
    if engine == "process":
        pool = process_pool(workers)
        try:
            yield pool
        finally:
            pool.shutdown(wait=True, cancel_futures=True)
    elif engine == "mpi":
        from mpi4py.futures import MPIPoolExecutor

        with MPIPoolExecutor(max_workers=workers) as pool:
            yield pool
    elif engine == "dask":
        import dask
        import distributed

        if scheduler:
            client = distributed.Client(scheduler)
            cluster = None
        else:
            spawn = {**dask.config.get("distributed.nanny.pre-spawn-environ", {}), **DASK_WORKER_MALLOC}
            with _environment(SINGLE_THREAD_ENV), dask.config.set({"distributed.nanny.pre-spawn-environ": spawn}):
                cluster = distributed.LocalCluster(
                    n_workers=workers or os.cpu_count() or 1, threads_per_worker=1,
                    processes=True, dashboard_address=None, host="127.0.0.1")
            client = distributed.Client(cluster)
        try:
            yield client.get_executor(pure=False)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    else:
        raise ValueError(f"engine must be 'process', 'mpi' or 'dask', not {engine!r}")
