"""Estimation of a model's parameters by the simulated method of moments.

``estimate`` searches the bounds with a batch-parallel derivative-free
optimiser whose batches go through any concurrent.futures.Executor (a local
process pool, MPI, Dask), logs every evaluation in SQLite so that a run
resumes where it stopped, and returns the estimates with their sandwich
standard errors, the J test and the Jacobian's rank. See docs/estimation.md.
"""

from .engines import ModelFunction, load_once, open_engine, process_pool
from .estimator import EngineError, EstimationResult, EvaluationError, estimate
from .log import SettingsMismatch, read_log
from .plots import plot_criterion, plot_fit

__all__ = [
    "EngineError", "EstimationResult", "EvaluationError", "ModelFunction", "SettingsMismatch",
    "estimate", "load_once", "open_engine", "plot_criterion", "plot_fit", "process_pool", "read_log",
]
