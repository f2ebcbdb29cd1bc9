"""The four modules as Python functions: NumPy arrays in and out, the core's checks, and the
interrupt and warning machinery of a Python program."""
import ctypes
import inspect
import os
import re
import textwrap
import threading
import warnings
import weakref
from typing import Dict, List, Optional, Sequence, Tuple

import numpy as np

from . import _native
from ._native import DOUBLE, INT32, OTHER, TEXT, lib

# The 15 variables of cohort_run's panel (axis 1 of its output), in panel order.
PANEL_VARIABLES = ("agent_number", "status", "log_earnings", "average_earnings", "income", "assets", "consumption",
                   "period", "assets_to_earnings", "income_test", "transfer", "alive", "housing", "stays_out",
                   "shock_state")

tables = _native.read_tables()


class ContractError(ValueError):
    """A call that breaks a module's calling contract, or that could not finish (interrupted,
    out of memory). `identifier` is "module:reason" as the MEX modules raise it, `message` its
    text (the same as MATLAB's and Octave's, where Octave puts the module's name in front)."""

    def __init__(self, identifier: str, message: str):
        super().__init__(message)
        self.identifier = identifier
        self.message = message

    def __reduce__(self):  # so that it crosses process boundaries (multiprocessing, Dask) whole
        return (type(self), (self.identifier, self.message))


class ContractWarning(UserWarning):
    """A mistake the checks can see but the contract allows; each identifier ("module:reason")
    has its own subclass (warning_category), whose `identifier` names it."""
    identifier = ""


_categories: Dict[str, type] = {}
_categories_lock = threading.Lock()


def warning_category(identifier: str) -> type:
    """The ContractWarning subclass of warnings with that identifier, to filter them by:
    warnings.simplefilter('ignore', warning_category('cohort_run:...'))."""
    with _categories_lock:
        category = _categories.get(identifier)
        if category is None:
            name = "ContractWarning_" + re.sub(r"\W", "_", identifier)
            category = type(name, (ContractWarning,), {"identifier": identifier, "__module__": __package__})
            _categories[identifier] = category
        return category


# ---------------------------------------------------------------------------------------------
# Inputs: each value as the descriptor the core reads, column-major, copied only when needed.

_INT32_MIN, _INT32_MAX = -2 ** 31, 2 ** 31 - 1


def _is_integer_scalar(value) -> bool:
    return isinstance(value, (int, np.integer)) and not isinstance(value, (bool, np.bool_))


class _Described:
    """One input's descriptor and the storage it points at, kept alive for the call."""
    __slots__ = ("element_class", "array", "text", "dims")

    def __init__(self, element_class, array=None, text=None, dims=()):
        self.element_class, self.array, self.text, self.dims = element_class, array, text, dims


def _numeric(value, dtype) -> np.ndarray:
    """value as a column-major array of dtype, copying only when its layout or type differ."""
    return np.asarray(value, dtype=dtype, order="F") if not (
        isinstance(value, np.ndarray) and value.dtype == dtype and value.flags.f_contiguous) else value


def _matlab_dims(shape: Tuple[int, ...]) -> Tuple[int, ...]:
    # A scalar is 1 x 1 and a vector a column, as MATLAB holds them.
    if len(shape) == 0:
        return (1, 1)
    if len(shape) == 1:
        return (shape[0], 1)
    return shape


def _describe(value, value_class: str) -> _Described:
    """The descriptor of an input of the table's class. Python and NumPy integers become int32 for
    an int32 input and doubles (exactly) for a double input; anything the core does not accept
    (a float count, complex or boolean values, single precision) keeps a class the core reports
    as badClass, with the MEX module's message."""
    if value is None:
        return _Described(DOUBLE, np.zeros(0), dims=(0, 0))
    if isinstance(value, str):
        return _Described(TEXT, text=value.encode("utf-8"), dims=(1, len(value)))
    array = value if isinstance(value, np.ndarray) else None
    if array is None:
        if isinstance(value, int) and not isinstance(value, bool) and not _INT32_MIN <= value <= _INT32_MAX:
            # Beyond int32: no count, and a double only when it is one exactly.
            exact = value_class != "int32" and abs(value) < 2 ** 1023 and int(float(value)) == value
            return _Described(DOUBLE, np.array(float(value)), dims=(1, 1)) if exact else _Described(OTHER, dims=(1, 1))
        if _is_integer_scalar(value) or isinstance(value, float):
            array = np.array(value, dtype=np.int64 if _is_integer_scalar(value) else np.float64)
        else:
            try:
                array = np.asarray(value)
            except Exception:
                return _Described(OTHER)
    kind = array.dtype.kind
    dims = _matlab_dims(array.shape)
    if kind in "iu":
        if value_class == "int32":
            if array.size and (array.min() < _INT32_MIN or array.max() > _INT32_MAX):
                return _Described(OTHER, dims=dims)  # no int32 value: badClass
            return _Described(INT32, _numeric(array, np.int32), dims=dims)
        as_double = _numeric(array, np.float64)
        if array.size and np.any(as_double.astype(array.dtype) != array):
            return _Described(OTHER, dims=dims)  # beyond the doubles' whole numbers
        return _Described(DOUBLE, as_double, dims=dims)
    if kind == "f" and array.dtype.itemsize == 8:  # float64 in either byte order
        return _Described(DOUBLE, _numeric(array, np.float64), dims=dims)
    return _Described(OTHER, dims=dims)


def marshal(described: Sequence[_Described]):
    """The C descriptors of a call's inputs, and the storage they point at (kept for the call):
    every size vector in one int64 array."""
    all_dims = np.array([n for d in described for n in d.dims], dtype=np.int64)
    base = all_dims.ctypes.data
    arrays = (_native.Array * len(described))()
    keep = [all_dims]
    offset = 0
    for a, d in zip(arrays, described):
        a.element_class, a.ndims, a.dims = d.element_class, len(d.dims), base + 8 * offset
        offset += len(d.dims)
        if d.element_class == TEXT:
            text = ctypes.create_string_buffer(d.text, len(d.text))
            keep.append(text)
            a.count, a.data = len(d.text), ctypes.addressof(text)
        elif d.array is not None and d.element_class != OTHER:
            a.count, a.data = d.array.size, d.array.__array_interface__["data"][0]
            keep.append(d.array)
        else:
            a.count, a.data = 0 if d.array is None else d.array.size, None
    return arrays, keep


# ---------------------------------------------------------------------------------------------
# Shapes: an array of several axes must have the documented ones, so that a transposed
# continuation or draw matrix is an error rather than a different problem. Shorter arrays are
# left to the core, which reports them as the MEX modules do (tooShort).

def _symbols(table, values) -> Dict[str, int]:
    """The counts of a call by the symbols the shape rules use: solver counts by their names
    (n_asset), cohort_run's by the symbol their meaning starts with (nA: ...)."""
    symbols = {}
    for row in table.inputs:
        if row.value_class != "int32" or row.shape != "scalar":
            continue
        value = values[row.number - 1]
        if not _is_integer_scalar(value) and not (isinstance(value, np.ndarray) and value.size == 1
                                                  and value.dtype.kind in "iu"):
            continue
        n = int(np.asarray(value).reshape(-1)[0])
        symbols[row.name] = n
        m = re.match(r"(\w+):", row.meaning)
        if m:
            symbols[m.group(1)] = n
    return symbols


def _expected_axes(shape_rule: str, symbols: Dict[str, int], slices: Optional[int]) -> Optional[List[Optional[int]]]:
    """The axes of a rule with several ("nA x nE x (periods)"): a count where the rule fixes it,
    None where it is free; None when the rule has one axis or a count is unknown or below 1 (the
    core's checks report those)."""
    rule = shape_rule.split(" (x K")[0] if "(x K" in shape_rule else shape_rule
    if " x " not in rule or ("(x K" in shape_rule and slices is None):
        return None
    axes: List[Optional[int]] = []
    for token in rule.split(" x "):
        token = token.strip()
        if token.startswith("("):
            axes.append(None)
        elif token.isdigit():
            axes.append(int(token))
        elif token in symbols and symbols[token] >= 1:
            axes.append(symbols[token])
        else:
            return None
    if "(x K" in shape_rule and slices > 1:
        axes.append(slices)
    return axes


def _check_shape(module: str, row, value, symbols, slices: Optional[int]):
    if not isinstance(value, np.ndarray) or value.ndim < 2:
        return
    axes = _expected_axes(row.shape, symbols, slices)
    if axes is None:
        return
    shape = value.shape
    while len(shape) > len(axes) and shape[-1] == 1:
        shape = shape[:-1]  # trailing singleton axes, as MATLAB drops them
    needed = 1
    for n in axes:
        needed *= 1 if n is None else max(n, 0)
    if value.size < needed:
        return
    if len(shape) == len(axes) and all(n is None or n == s for n, s in zip(axes, shape)):
        return
    rule = row.shape.split(" (x K")[0] + (" x K" if "(x K" in row.shape and slices and slices > 1 else "")
    free = iter(t.strip("()") for t in rule.split(" x ") if t.strip().startswith("("))
    expected = "(" + ", ".join(str(n) if n is not None else next(free) for n in axes) + ")"
    raise ContractError(f"{module}:badShape",
                        f"input {row.number} ({row.name}) has shape {tuple(value.shape)}; expected {rule} = {expected}")


# ---------------------------------------------------------------------------------------------
# Outputs: the library's storage handed to NumPy, freed when the last array on it goes.

def _take_output(result, k: int) -> np.ndarray:
    count = lib.lifecycle_result_output_count_of(result, k)
    ndims = lib.lifecycle_result_output_ndims(result, k)
    dims_pointer = lib.lifecycle_result_output_dims(result, k)
    dims = tuple(dims_pointer[j] for j in range(ndims))
    pointer = lib.lifecycle_result_take_output(result, k)
    if count == 0:
        lib.lifecycle_free(pointer)
        return np.zeros(dims, order="F")
    storage = (ctypes.c_double * count).from_address(pointer)
    weakref.finalize(storage, lib.lifecycle_free, pointer)
    return np.frombuffer(storage, dtype=np.float64).reshape(dims, order="F")


# ---------------------------------------------------------------------------------------------
# The call: on the main thread the core runs on a helper thread while this one waits in short
# waits, so that Ctrl-C raises KeyboardInterrupt at once; the core then sees the interrupt flag at
# its next claim and stops. Other threads call the core directly (Python delivers Ctrl-C to the
# main thread only). ctypes releases the GIL during the call.

class _Helper:
    """The main thread's helper: one thread, started on first use, that runs the calls handed
    to it one at a time."""

    def __init__(self):
        self.reset()

    def reset(self):
        """A fresh start: also in a child made by fork, which has none of its parent's threads."""
        self._lock = threading.Lock()
        self._work = None
        self._ready = threading.Condition(self._lock)
        self._thread = None

    def _serve(self):
        while True:
            with self._lock:
                while self._work is None:
                    self._ready.wait()
                job, self._work = self._work, None
            job()

    def run(self, job, done: threading.Event):
        with self._lock:
            if self._thread is None:
                self._thread = threading.Thread(target=self._serve, name="lifecycle_core call", daemon=True)
                self._thread.start()
            self._work = job
            self._ready.notify()
        while not done.wait(0.05):
            pass


_helper = _Helper()
if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_helper.reset)


def _run(module: bytes, arrays, n_inputs: int, requested: int, options: _native.Options):
    if threading.current_thread() is not threading.main_thread():
        return lib.lifecycle_call(module, n_inputs, arrays, requested, ctypes.byref(options))
    flag = ctypes.c_int(0)
    options.interrupt_flag = ctypes.pointer(flag)
    box = []
    done = threading.Event()

    def job():
        try:
            box.append(lib.lifecycle_call(module, n_inputs, arrays, requested, ctypes.byref(options)))
        finally:
            done.set()
    try:
        _helper.run(job, done)
    except BaseException:
        flag.value = 1
        done.wait()
        if box:
            lib.lifecycle_result_free(box[0])
        raise
    return box[0]


def call(name: str, values: Sequence, options: Sequence[Tuple[str, object]], requested: int) -> List[np.ndarray]:
    """Calls module `name` with its table's inputs `values` (in call order) followed by the
    name-value options, and returns its outputs; raises ContractError on a failure."""
    table = tables[name]
    described = []
    for row, value in zip(table.inputs, values):
        described.append(_describe(value, row.value_class) if row.read else _Described(OTHER))
    for option, value in options:
        described.append(_describe(option, "text"))
        described.append(_describe(value, "double"))
    arrays, keep = marshal(described)
    result = _run(name.encode(), arrays, len(described), requested, _native.Options())
    try:
        if not lib.lifecycle_result_ok(result):
            raise ContractError(lib.lifecycle_result_error_identifier(result).decode(),
                                lib.lifecycle_result_error_message(result).decode())
        for k in range(lib.lifecycle_result_warning_count(result)):
            identifier = lib.lifecycle_result_warning_identifier(result, k).decode()
            warnings.warn(lib.lifecycle_result_warning_message(result, k).decode(), warning_category(identifier),
                          stacklevel=3)
        return [_take_output(result, k) for k in range(lib.lifecycle_result_output_count(result))]
    finally:
        lib.lifecycle_result_free(result)


def bind_arguments(table, args, kwargs) -> list:
    """The table's inputs in call order from positional and keyword arguments; unread inputs may
    be left out (None), every read one must be given."""
    n = len(table.inputs)
    if len(args) > n:
        raise TypeError(f"{table.name}() takes {n} inputs, {len(args)} were given")
    values = list(args) + [None] * (n - len(args))
    given = [True] * len(args) + [False] * (n - len(args))
    index = {row.name: row.number - 1 for row in table.inputs}
    for key, value in kwargs.items():
        if key not in index:
            raise TypeError(f"{table.name}() has no input named {key!r}")
        k = index[key]
        if given[k]:
            raise TypeError(f"{table.name}() got input {k + 1} ({key}) twice")
        values[k], given[k] = value, True
    missing = [f"{row.number} ({row.name})" for row in table.inputs if row.read and not given[row.number - 1]]
    if missing:
        raise TypeError(f"{table.name}() is missing input " + ", ".join(missing))
    return values


def _whole(value) -> Optional[int]:
    """The number of slices for the shape checks: 1 when not given, a whole number as given, else
    None (the core reports a value it does not accept)."""
    if value is None:
        return 1
    if _is_integer_scalar(value) or (isinstance(value, (float, np.floating)) and float(value).is_integer()):
        return int(value) if value >= 1 else None
    return None


def check_shapes(table, values, slices):
    symbols = _symbols(table, values)
    for row, value in zip(table.inputs, values):
        if row.read:
            _check_shape(table.name, row, value, symbols, _whole(slices))


def solver_outputs(outputs, continuation):
    """The solver's outputs in the continuation's NumPy shape (its size vector as the core gives
    it otherwise)."""
    shape = np.shape(continuation)
    return tuple(o.reshape(shape, order="F") if o.size == int(np.prod(shape)) else o for o in outputs)


# ---------------------------------------------------------------------------------------------
# Help text from the tables, as `help` shows it in Octave, with the Python call.

def _wrapped(text: str, indent: str) -> str:
    return textwrap.fill(text, width=96, initial_indent=indent, subsequent_indent=indent)


def docstring(table, python_options: str, outputs_text: str, notes: str, defaults: Dict[str, str] = {}) -> str:
    width = max(len(row.name) for row in table.inputs)
    lines = [table.summary, "",
             f"    {outputs_text} = {table.name}({', '.join(r.name for r in table.inputs[:3])}, ..., "
             f"{python_options})", "",
             "Inputs under their headings, each with its position in the call, its class and shape (inputs",
             "may be given positionally in this order or by keyword; those never read may be left out):"]
    for group in table.groups:
        lines += ["", group]
        for row in table.inputs:
            if row.group != group:
                continue
            lines.append(f"  {row.number:3d}  {row.name:<{width}}  {row.value_class:<6}  {row.shape}")
            lines.append(_wrapped(f"{row.meaning}. Read: {row.reads}.", " " * 7))
    lines += ["", "Outputs:"]
    for row in table.outputs:
        lines.append(f"  {row.number:3d}  {row.name}  {row.shape}")
        lines.append(_wrapped(row.meaning + ".", " " * 7))
    lines += ["", "Options (keyword only):"]
    for row in table.options:
        values = row.values + (f"; here the default is {defaults[row.name]}" if row.name in defaults else "")
        lines.append(f"  {row.name.lower()}=  {values}")
        lines.append(_wrapped(row.meaning + ".", " " * 7))
    lines += ["", "Errors: ContractError with identifier " + table.name + ":<reason>:"]
    for row in table.errors:
        lines.append(f"  {row.reason:<13} {row.meaning}")
    lines.append(f"  {'badShape':<13} (Python) an array of several axes whose shape is not the documented one")
    lines += ["", notes, "", "Example (MATLAB):", textwrap.indent(table.example.rstrip("\n"), "    ")]
    return "\n".join(lines)


def signature(table, options: Sequence[str]) -> inspect.Signature:
    """The function's signature for help(): the inputs in call order, those never read defaulting
    to None, then the keyword-only options. Inputs that are read follow unread ones, which Python's
    own functions cannot declare, so the signature is not validated."""
    P = inspect.Parameter
    params = [P(row.name, P.POSITIONAL_OR_KEYWORD, default=P.empty if row.read else None) for row in table.inputs]
    params += [P(o, P.KEYWORD_ONLY, default=None) for o in options]
    return inspect.Signature(params, __validate_parameters__=False)
