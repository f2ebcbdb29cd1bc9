"""lifecycle_core: the compute core of a life-cycle household model, from Python.

Three one-period solvers (period_solve_plain, period_solve_screen, period_solve_tiered) and the
cohort simulator cohort_run, with the inputs, checks, results and error messages of the MEX
modules, through the library's C interface (ctypes; no compiled extension). Inputs are NumPy
arrays in the documented shapes (the continuation (n_asset, n_housing) or (n_asset, n_housing,
K), policy tables with their axes in the documented order, draw matrices (N, periods)); counts
are Python or NumPy integers. A breach raises ContractError; warnings are ContractWarning
subclasses. See docs/python.md and help() of each function.
"""
from typing import Optional

import numpy as np

from . import _modules
from ._modules import PANEL_VARIABLES, ContractError, ContractWarning, warning_category
from ._native import lib as _lib, version as _library_version

__version__ = _library_version
tables = _modules.tables

__all__ = ["period_solve_plain", "period_solve_screen", "period_solve_tiered", "cohort_run", "exact_exp",
           "ContractError", "ContractWarning", "warning_category", "PANEL_VARIABLES", "tables", "__version__"]


def _options(threads, slices=None, panel=None):
    options = []
    if threads is not None:
        options.append(("Threads", threads))
    if slices is not None:
        options.append(("Slices", slices))
    if panel is not None:
        options.append(("Panel", panel))
    return options


def _solver(name: str):
    table = tables[name]
    output_names = ", ".join(row.name for row in table.outputs)

    def solve(*args, threads: Optional[int] = None, slices: Optional[int] = None, **inputs):
        values = _modules.bind_arguments(table, args, inputs)
        _modules.check_shapes(table, values, slices)
        outputs = _modules.call(name, values, _options(threads, slices), len(table.outputs))
        return _modules.solver_outputs(outputs, values[0])

    solve.__name__ = solve.__qualname__ = name
    solve.__doc__ = _modules.docstring(
        table, "*, threads=1, slices=1", output_names,
        "Returns the tuple (" + output_names + "), each an array of continuation's shape. With slices=K,\n"
        "continuation is (n_asset, n_housing, K) and slice k's solution is [:, :, k] of every output.")
    solve.__signature__ = _modules.signature(table, ["threads", "slices"])
    return solve


period_solve_plain = _solver("period_solve_plain")
period_solve_screen = _solver("period_solve_screen")
period_solve_tiered = _solver("period_solve_tiered")


def _cohort():
    table = tables["cohort_run"]

    def cohort_run(*args, threads: Optional[int] = None, panel: str = "packed", **inputs):
        values = _modules.bind_arguments(table, args, inputs)
        _modules.check_shapes(table, values, None)
        panel_array, summary = _modules.call("cohort_run", values, _options(threads, None, panel), 2)
        return panel_array, summary.reshape(-1)

    cohort_run.__doc__ = _modules.docstring(
        table, "*, threads=1, panel='packed'", "panel, summary",
        "Returns (panel, summary): panel of shape (N, 15, T) (with panel='full' the fixed\n"
        "(65000, 15, 180) array, the packed panel at its start in column-major order), its axis 1 named\n"
        "by PANEL_VARIABLES; summary of shape (5,). Policy tables are NumPy arrays with axes in the\n"
        "documented order, e.g. (nA, nE, nL, nH, periods); draw matrices are (N, periods).",
        defaults={"Panel": "'packed'"})
    cohort_run.__signature__ = _modules.signature(table, ["threads", "panel"])
    return cohort_run


cohort_run = _cohort()


def exact_exp(x) -> np.ndarray:
    """exp of every element of x (an array or a number) with the bits of glibc's FMA exp, the
    exp the library computes with on every platform: the same bits as C's exp on such a machine,
    which NumPy's own exp does not promise. Returns a float64 array of x's shape."""
    values = np.array(x, dtype=np.float64, order="C", copy=True)
    _lib.lifecycle_exact_exp(values.ctypes.data, values.ctypes.data, values.size)
    return values
