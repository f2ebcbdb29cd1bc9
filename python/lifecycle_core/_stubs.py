"""Writes the package's type stub (__init__.pyi) from the interface tables:
`python -m lifecycle_core._stubs > python/lifecycle_core/__init__.pyi`. A test checks that the
stub shipped with the package is the one the tables give."""
from ._modules import tables

HEADER = '''# The type stub of lifecycle_core, written by lifecycle_core._stubs from the interface tables.
# Inputs never read default to None. Python has no required parameter after an optional one, so
# the inputs that follow an unread input show a default of ... here: they are required all the
# same (a call without one raises TypeError naming it).
from typing import Any, Dict, Optional, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

from ._native import ModuleTable

__version__: str
PANEL_VARIABLES: Tuple[str, ...]
tables: Dict[str, ModuleTable]

Count = Union[int, np.integer]
Array = NDArray[np.float64]

class ContractError(ValueError):
    identifier: str
    message: str
    def __init__(self, identifier: str, message: str) -> None: ...

class ContractWarning(UserWarning):
    identifier: str

def warning_category(identifier: str) -> type: ...
def exact_exp(x: ArrayLike) -> Array: ...
'''


def _function(name, options, returns):
    table = tables[name]
    params, optional = [], False
    for row in table.inputs:
        kind = "Count" if row.value_class == "int32" and row.shape == "scalar" else "ArrayLike"
        if not row.read:
            params.append(f"{row.name}: Any = None")
            optional = True
        else:
            params.append(f"{row.name}: {kind}" + (" = ..." if optional else ""))
    params.append("*")
    params += options
    body = ",\n    ".join(params)
    return f"\ndef {name}(\n    {body},\n) -> {returns}: ...\n"


def stub_text() -> str:
    solver_options = ["threads: Optional[int] = None", "slices: Optional[int] = None"]
    text = HEADER
    text += _function("period_solve_plain", solver_options, "Tuple[Array, Array, Array]")
    text += _function("period_solve_screen", solver_options, "Tuple[Array, Array, Array, Array]")
    text += _function("period_solve_tiered", solver_options, "Tuple[Array, Array, Array, Array]")
    text += _function("cohort_run", ["threads: Optional[int] = None", "panel: str = 'packed'"], "Tuple[Array, Array]")
    return text


if __name__ == "__main__":
    print(stub_text(), end="")
