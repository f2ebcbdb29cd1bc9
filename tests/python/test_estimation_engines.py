"""The same estimates and the same log whatever runs the batches: 1 or 4
local workers, MPI through mpiexec, Dask through a scheduler and workers on
loopback; and after SIGKILL of the driver or of a worker."""

import importlib.util
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest

try:  # an installed package, or the source tree's with LIFECYCLE_CORE_LIBRARY set
    import lifecycle_core.estimation  # noqa: F401
except ImportError:
    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))

import lifecycle_core  # noqa: E402
from lifecycle_core.estimation import check, estimate, open_engine, read_log  # noqa: E402
from lifecycle_core.estimation.engines import DASK_WORKER_MALLOC  # noqa: E402

# Drivers, MPI ranks and Dask processes run this interpreter and see this package.
PYTHON = sys.executable
PACKAGE_PARENT = str(Path(lifecycle_core.__file__).resolve().parents[1])
ENV = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [PACKAGE_PARENT, os.environ.get("PYTHONPATH")])),
           OMP_NUM_THREADS="1",
           # Open MPI on loopback only, more ranks than cores allowed.
           OMPI_MCA_btl="self,vader,tcp", OMPI_MCA_btl_tcp_if_include="lo",
           OMPI_MCA_oob_tcp_if_include="lo", OMPI_MCA_rmaps_base_oversubscribe="1")
CHECK = [PYTHON, "-m", "lifecycle_core.estimation.check"]


@pytest.fixture(scope="module")
def reference(tmp_path_factory):
    """An uninterrupted run on 4 local workers: its result and its log."""
    log = tmp_path_factory.mktemp("reference") / "log.sqlite"
    arguments, _, _ = check.problem()
    return estimate(**arguments, workers=4, log=log), log_rows(log)


def log_rows(path):
    """The log without its timings and worker names."""
    return [(r["sequence"], r["stage"], r["parameters"], r["moments"].tobytes(), r["criterion"])
            for r in read_log(path)]


def last_json(output):
    return output.strip().splitlines()[-1]


def logged_count(path):
    try:
        with sqlite3.connect(path, timeout=5) as db:
            return db.execute("SELECT count(*) FROM evaluations").fetchone()[0]
    except sqlite3.OperationalError:  # not created yet
        return 0


def test_one_and_four_local_workers_give_the_same_points_and_estimates(reference, tmp_path):
    result, rows = reference
    arguments, _, _ = check.problem()
    one = estimate(**arguments, workers=1, log=tmp_path / "one.sqlite")
    assert one.to_json() == result.to_json()
    assert log_rows(tmp_path / "one.sqlite") == rows
    np.testing.assert_array_equal(one.standard_errors, result.standard_errors)
    workers = {r["worker"] for r in read_log(tmp_path / "one.sqlite")}
    assert len(workers) == 1


@pytest.mark.skipif(shutil.which("mpiexec") is None, reason="mpiexec (Open MPI) is not installed")
def test_mpi_gives_the_same_points_and_estimates(reference, tmp_path):
    result, rows = reference
    log = tmp_path / "mpi.sqlite"
    root = ["--allow-run-as-root"] if os.geteuid() == 0 else []
    run = subprocess.run(
        ["mpiexec", *root, "--oversubscribe", "-n", "5", PYTHON, "-m", "mpi4py.futures",
         "-m", "lifecycle_core.estimation.check", "--engine", "mpi", "--log", str(log)],
        env=ENV, capture_output=True, text=True, timeout=240)
    assert run.returncode == 0, run.stderr
    assert last_json(run.stdout) == result.to_json()
    assert log_rows(log) == rows
    assert len({r["worker"] for r in read_log(log)}) == 4  # the four worker ranks


@pytest.fixture(scope="module")
def dask_cluster(tmp_path_factory):
    """A scheduler and two single-threaded workers on loopback, as a user starts
    them (``dask scheduler``, ``dask worker``; here by module, with this interpreter)."""
    if importlib.util.find_spec("distributed") is None:
        pytest.skip("Dask distributed (python3-distributed) is not installed")
    folder = tmp_path_factory.mktemp("dask")
    scheduler_file = folder / "scheduler.json"
    (folder / "config").mkdir()  # the workers' malloc thresholds, as docs/estimation.md shows them
    (folder / "config" / "estimation.yaml").write_text(
        "distributed:\n  nanny:\n    pre-spawn-environ:\n"
        + "".join(f"      {name}: {value}\n" for name, value in DASK_WORKER_MALLOC.items()))
    processes = [subprocess.Popen(
        [PYTHON, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
         "--scheduler-file", str(scheduler_file)],
        env=ENV, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)]
    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.exists():
            assert time.monotonic() < deadline, "the dask scheduler did not start"
            time.sleep(0.1)
        processes.append(subprocess.Popen(
            [PYTHON, "-m", "distributed.cli.dask_worker", "--scheduler-file", str(scheduler_file), "--nworkers", "2",
             "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard", "--local-directory", str(folder)],
            env=dict(ENV, DASK_CONFIG=str(folder / "config")), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True))
        import distributed

        with distributed.Client(scheduler_file=str(scheduler_file)) as client:
            client.wait_for_workers(2, timeout=60)
            address = client.scheduler.address
        yield address
    finally:
        for process in reversed(processes):
            os.killpg(process.pid, signal.SIGTERM)
        for process in reversed(processes):
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def test_dask_workers_keep_freed_memory_for_the_next_evaluation(dask_cluster):
    # Dask's nanny would start them with MALLOC_TRIM_THRESHOLD_=65536, which makes every
    # evaluation fault its panel in afresh: the local cluster sets the thresholds, and a user's
    # workers take them from the Dask configuration.
    import distributed

    expected = {name: str(value) for name, value in DASK_WORKER_MALLOC.items()}
    read = lambda: {name: os.environ.get(name) for name in expected}  # noqa: E731
    with distributed.Client(dask_cluster) as client:
        assert list(client.run(read).values()) == [expected] * 2
    with open_engine("dask", workers=1) as executor:
        assert executor.submit(read).result() == expected


def test_dask_gives_the_same_points_and_estimates(reference, dask_cluster, tmp_path):
    result, rows = reference
    log = tmp_path / "dask.sqlite"
    run = subprocess.run(CHECK + ["--engine", "dask", "--scheduler", dask_cluster, "--log", str(log)],
                         env=ENV, capture_output=True, text=True, timeout=240)
    assert run.returncode == 0, run.stderr
    assert last_json(run.stdout) == result.to_json()
    assert log_rows(log) == rows
    assert len({r["worker"] for r in read_log(log)}) == 2


def test_a_dask_worker_killed_mid_batch_is_rescheduled(reference, dask_cluster, tmp_path):
    result, rows = reference
    log = tmp_path / "killed.sqlite"
    arguments, _, _ = check.problem(delay=0.01)
    with open_engine("dask", scheduler=dask_cluster) as executor:
        import distributed

        client = distributed.get_client()
        victim = next(iter(client.run(os.getpid).values()))
        killer = threading.Thread(target=kill_when_logged, args=(log, 30, victim))
        killer.start()
        resumed = estimate(**arguments, executor=executor, log=log)
        killer.join()
        client.wait_for_workers(2, timeout=60)  # the nanny restarts the worker
    assert resumed.to_json() == result.to_json()
    assert log_rows(log) == rows


def kill_when_logged(log, count, pid):
    deadline = time.monotonic() + 60
    while logged_count(log) < count and time.monotonic() < deadline:
        time.sleep(0.01)
    os.kill(pid, signal.SIGKILL)


class DiesOnce:
    """The smooth model; the first worker to reach a point of the lower
    left corner SIGKILLs itself (once per marker file)."""

    def __init__(self, marker):
        self.marker = marker
        self.model = check.SmoothModel((0.005, 7))

    def __call__(self, theta):
        if theta[0] < 1.0 and theta[1] < 0.75:
            try:
                os.close(os.open(self.marker, os.O_CREAT | os.O_EXCL))
                os.kill(os.getpid(), signal.SIGKILL)
            except FileExistsError:
                pass
        return self.model(theta)


def test_a_local_worker_killed_mid_batch_is_replaced(reference, tmp_path):
    result, rows = reference
    arguments, _, _ = check.problem()
    log = tmp_path / "killed.sqlite"
    resumed = estimate(**dict(arguments, simulate=DiesOnce(str(tmp_path / "died"))), workers=4, log=log)
    assert (tmp_path / "died").exists()
    assert resumed.to_json() == result.to_json()
    assert log_rows(log) == rows


def test_a_driver_killed_mid_run_resumes_to_the_same_estimates(reference, tmp_path):
    result, rows = reference
    for count in (20, 150):  # inside the global batch, inside the local searches
        log = tmp_path / f"driver{count}.sqlite"
        command = CHECK + ["--workers", "2", "--delay", "0.005", "--log", str(log)]
        driver = subprocess.Popen(command, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        try:
            deadline = time.monotonic() + 60
            while logged_count(log) < count:
                assert driver.poll() is None, "the driver ended before it was killed"
                assert time.monotonic() < deadline
                time.sleep(0.005)
            os.kill(driver.pid, signal.SIGKILL)
            driver.wait()
        finally:
            os.killpg(driver.pid, signal.SIGKILL)  # its orphaned workers
        logged = logged_count(log)
        assert count <= logged < result.evaluations
        run = subprocess.run(command, env=ENV, capture_output=True, text=True, timeout=240)
        assert run.returncode == 0, run.stderr
        assert last_json(run.stdout) == result.to_json()
        new = int(re.search(r"\((\d+) new\)", run.stderr).group(1))
        assert new == result.evaluations - logged
        assert log_rows(log) == rows
