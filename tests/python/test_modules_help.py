"""Names and help come from the library's interface tables: the docstrings, signatures and type
stub of the functions, and the library's exact exp."""
import inspect
import os
import warnings

import numpy as np
import pytest

import lifecycle_core as lc
from lifecycle_core import _stubs

MODULES = ("period_solve_plain", "period_solve_screen", "period_solve_tiered", "cohort_run")


def test_the_tables_are_the_modules_call_lists():
    assert sorted(lc.tables) == sorted(MODULES)
    counts = {m: (len(lc.tables[m].inputs), len(lc.tables[m].outputs)) for m in MODULES}
    assert counts == {"period_solve_plain": (18, 3), "period_solve_screen": (22, 4), "period_solve_tiered": (24, 4),
                      "cohort_run": (117, 2)}
    cohort = lc.tables["cohort_run"]
    assert [r.number for r in cohort.inputs] == list(range(1, 118))
    assert cohort.inputs[0].name == "n_agents" and cohort.inputs[0].value_class == "int32"
    assert cohort.groups[0] == "Sizes and stages" and cohort.groups[-1] == "Not read"
    assert {e.reason for e in lc.tables["period_solve_tiered"].errors} >= {"badThreshold", "badSize", "interrupted"}


@pytest.mark.parametrize("module", MODULES)
def test_help_lists_every_input_under_its_heading_with_its_meaning(module):
    table = lc.tables[module]
    function = getattr(lc, module)
    doc = inspect.getdoc(function)
    assert doc.startswith(table.summary)
    flat = " ".join(doc.split())
    for row in table.inputs:
        assert f"{row.number} {row.name} {row.value_class} {row.shape}" in flat, row.name
        assert " ".join(row.meaning.split()) in flat, row.name
    for row in table.outputs + table.errors:
        assert " ".join(row.meaning.split()) in flat
    for group in table.groups:
        assert "\n" + group + "\n" in doc
    parameters = inspect.signature(function).parameters
    assert list(parameters)[:len(table.inputs)] == [row.name for row in table.inputs]
    assert all(parameters[row.name].default is None for row in table.inputs if not row.read)
    assert parameters["threads"].kind is inspect.Parameter.KEYWORD_ONLY


def test_the_type_stub_is_the_one_the_tables_give():
    shipped = os.path.join(os.path.dirname(lc.__file__), "__init__.pyi")
    with open(shipped) as f:
        assert f.read() == _stubs.stub_text(), "rewrite it with python -m lifecycle_core._stubs"


def test_exact_exp_gives_glibcs_fma_bits():
    # Arguments and results as bits: the library's exact exp on every platform.
    pairs = [(0x3ff0000000000000, 0x4005bf0a8b145769), (0x4024800000000000, 0x40db9ea2aed2a0f1),
             (0xc00e000000000000, 0x3f981509354f0d29), (0x4080000000000000, 0x6e19476504ba852e),
             (0x40862e42fefa39ef, 0x7fefffffffffff2a), (0x4090000000000000, 0x7ff0000000000000),
             (0xc090000000000000, 0x0000000000000000), (0x8000000000000000, 0x3ff0000000000000)]
    x = np.array([a for a, _ in pairs], dtype=np.uint64).view(np.float64).reshape(2, 4)
    y = lc.exact_exp(x)
    assert y.shape == (2, 4) and y.dtype == np.float64
    assert list(y.reshape(-1).view(np.uint64)) == [b for _, b in pairs]
    assert lc.exact_exp(1.0).shape == () and lc.exact_exp([]).shape == (0,)
    assert np.isnan(lc.exact_exp([np.nan]))[0]


def test_warnings_are_filtered_by_identifier():
    category = lc.warning_category("cohort_run:someReason")
    assert category is lc.warning_category("cohort_run:someReason")
    assert issubclass(category, lc.ContractWarning) and category.identifier == "cohort_run:someReason"
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        warnings.filterwarnings("ignore", category=lc.warning_category("cohort_run:other"))
        warnings.warn("shown", category)
        warnings.warn("hidden", lc.warning_category("cohort_run:other"))
    assert [str(w.message) for w in seen] == ["shown"]
