"""The shared library lifecycle_core through ctypes: its C declarations and its interface tables.

The library is the one shipped inside this package, or the one named by the environment
variable LIFECYCLE_CORE_LIBRARY (a build tree's capi/liblifecycle_core.so, say).
"""
import ctypes
import os
import sys
from dataclasses import dataclass
from typing import Tuple

DOUBLE, INT32, TEXT, OTHER = 1, 2, 3, 0


class Array(ctypes.Structure):
    _fields_ = [("element_class", ctypes.c_int), ("count", ctypes.c_int64), ("data", ctypes.c_void_p),
                ("ndims", ctypes.c_int), ("dims", ctypes.c_void_p)]


INTERRUPT_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)


class Options(ctypes.Structure):
    _fields_ = [("threads", ctypes.c_int64), ("slices", ctypes.c_int64), ("panel", ctypes.c_int),
                ("interrupt_flag", ctypes.POINTER(ctypes.c_int)), ("interrupt_callback", INTERRUPT_CALLBACK),
                ("interrupt_context", ctypes.c_void_p)]


class _InputRow(ctypes.Structure):
    _fields_ = [("number", ctypes.c_int), ("name", ctypes.c_char_p), ("value_class", ctypes.c_char_p),
                ("shape", ctypes.c_char_p), ("reads", ctypes.c_char_p), ("group", ctypes.c_char_p),
                ("meaning", ctypes.c_char_p), ("read", ctypes.c_int)]


class _OutputRow(ctypes.Structure):
    _fields_ = [("number", ctypes.c_int), ("name", ctypes.c_char_p), ("shape", ctypes.c_char_p),
                ("meaning", ctypes.c_char_p)]


class _OptionRow(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("values", ctypes.c_char_p), ("meaning", ctypes.c_char_p)]


class _ErrorRow(ctypes.Structure):
    _fields_ = [("reason", ctypes.c_char_p), ("meaning", ctypes.c_char_p)]


class _ModuleInterface(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("summary", ctypes.c_char_p), ("example", ctypes.c_char_p),
                ("n_inputs", ctypes.c_int), ("inputs", ctypes.POINTER(_InputRow)),
                ("n_outputs", ctypes.c_int), ("outputs", ctypes.POINTER(_OutputRow)),
                ("n_options", ctypes.c_int), ("options", ctypes.POINTER(_OptionRow)),
                ("n_errors", ctypes.c_int), ("errors", ctypes.POINTER(_ErrorRow)),
                ("n_groups", ctypes.c_int), ("groups", ctypes.POINTER(ctypes.c_char_p))]


def _library_path() -> str:
    given = os.environ.get("LIFECYCLE_CORE_LIBRARY")
    if given:
        return given
    here = os.path.dirname(os.path.abspath(__file__))
    names = {"win32": ["lifecycle_core.dll", "liblifecycle_core.dll"], "darwin": ["liblifecycle_core.dylib"]}.get(
        sys.platform, ["liblifecycle_core.so"])
    for name in names:
        if os.path.exists(os.path.join(here, name)):
            return os.path.join(here, name)
    raise ImportError("lifecycle_core: the shared library is neither in the package (" + here +
                      ") nor named by LIFECYCLE_CORE_LIBRARY")


def _load():
    lib = ctypes.CDLL(_library_path())
    p = ctypes.c_void_p
    signatures = {
        "lifecycle_version": (ctypes.c_char_p, []),
        "lifecycle_call": (p, [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(Array), ctypes.c_int,
                               ctypes.POINTER(Options)]),
        "lifecycle_result_ok": (ctypes.c_int, [p]),
        "lifecycle_result_error_identifier": (ctypes.c_char_p, [p]),
        "lifecycle_result_error_message": (ctypes.c_char_p, [p]),
        "lifecycle_result_output_count": (ctypes.c_int, [p]),
        "lifecycle_result_output_count_of": (ctypes.c_int64, [p, ctypes.c_int]),
        "lifecycle_result_output_ndims": (ctypes.c_int, [p, ctypes.c_int]),
        "lifecycle_result_output_dims": (ctypes.POINTER(ctypes.c_int64), [p, ctypes.c_int]),
        "lifecycle_result_take_output": (p, [p, ctypes.c_int]),
        "lifecycle_result_warning_count": (ctypes.c_int, [p]),
        "lifecycle_result_warning_identifier": (ctypes.c_char_p, [p, ctypes.c_int]),
        "lifecycle_result_warning_message": (ctypes.c_char_p, [p, ctypes.c_int]),
        "lifecycle_result_free": (None, [p]),
        "lifecycle_free": (None, [p]),
        "lifecycle_exact_exp": (None, [p, p, ctypes.c_int64]),
        "lifecycle_module_count": (ctypes.c_int, []),
        "lifecycle_module_at": (ctypes.POINTER(_ModuleInterface), [ctypes.c_int]),
    }
    for name, (restype, argtypes) in signatures.items():
        f = getattr(lib, name)
        f.restype, f.argtypes = restype, argtypes
    return lib


lib = _load()


@dataclass(frozen=True)
class InputRow:
    number: int
    name: str
    value_class: str  # "int32" or "double"
    shape: str
    reads: str
    group: str
    meaning: str
    read: bool


@dataclass(frozen=True)
class OutputRow:
    number: int
    name: str
    shape: str
    meaning: str


@dataclass(frozen=True)
class OptionRow:
    name: str
    values: str
    meaning: str


@dataclass(frozen=True)
class ErrorRow:
    reason: str
    meaning: str


@dataclass(frozen=True)
class ModuleTable:
    """One module's interface table as the library exports it."""
    name: str
    summary: str
    example: str
    inputs: Tuple[InputRow, ...]
    outputs: Tuple[OutputRow, ...]
    options: Tuple[OptionRow, ...]
    errors: Tuple[ErrorRow, ...]
    groups: Tuple[str, ...]


def _text(b: bytes) -> str:
    return b.decode("utf-8")


def _read_table(t: _ModuleInterface) -> ModuleTable:
    def rows(pointer, n, make):
        return tuple(make(pointer[k]) for k in range(n))

    return ModuleTable(
        name=_text(t.name), summary=_text(t.summary), example=_text(t.example),
        inputs=rows(t.inputs, t.n_inputs, lambda r: InputRow(
            r.number, _text(r.name), _text(r.value_class), _text(r.shape), _text(r.reads), _text(r.group),
            _text(r.meaning), bool(r.read))),
        outputs=rows(t.outputs, t.n_outputs, lambda r: OutputRow(r.number, _text(r.name), _text(r.shape),
                                                                 _text(r.meaning))),
        options=rows(t.options, t.n_options, lambda r: OptionRow(_text(r.name), _text(r.values), _text(r.meaning))),
        errors=rows(t.errors, t.n_errors, lambda r: ErrorRow(_text(r.reason), _text(r.meaning))),
        groups=tuple(_text(t.groups[k]) for k in range(t.n_groups)))


def read_tables():
    tables = {}
    for k in range(lib.lifecycle_module_count()):
        pointer = lib.lifecycle_module_at(k)
        if not pointer:
            raise MemoryError("lifecycle_core: no memory for the interface tables")
        table = _read_table(pointer.contents)
        tables[table.name] = table
    return tables


version = lib.lifecycle_version().decode()
