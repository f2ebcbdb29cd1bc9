"""The calling contract through Python: every breach of a table of cases per module gives the
identifier and message of the MEX module (asked of Octave), valid edge calls give its bits, and
the Python layer's own rules (integer counts, exact shapes, keyword inputs) hold."""
import numpy as np
import pytest

import lifecycle_core as lc
from module_calls import (needs_octave, octave_calls, octave_cohort_inputs, plain_inputs, same_bits, screen_inputs,
                          simple_cohort_inputs, tiered_inputs)


def call_python(module, inputs, options):
    """(identifier, message, outputs) of a call through the package."""
    try:
        outputs = getattr(lc, module)(*inputs, **{name.lower(): value for name, value in options})
        return "", "", list(outputs)
    except lc.ContractError as e:
        return e.identifier, e.message, []


def with_input(inputs, number, value):
    out = list(inputs)
    out[number - 1] = value
    return out


# (module, a label, inputs, options): breaches and valid edge calls. The counts are int32, as
# MATLAB callers pass them, so that Octave sees the same arrays.
def solver_cases():
    p = [np.int32(v) if isinstance(v, int) else v for v in plain_inputs()]
    s = [np.int32(v) if isinstance(v, int) else v for v in screen_inputs()]
    t = [np.int32(v) if isinstance(v, int) else v for v in tiered_inputs()]
    plain, screen, tiered = "period_solve_plain", "period_solve_screen", "period_solve_tiered"
    K = 3
    batch = [np.repeat(t[0][:, :, None], K, axis=2)] + t[1:]
    return [
        (plain, "valid", p, []),
        (plain, "n_asset double", with_input(p, 4, 40.0), []),
        (plain, "n_choice two values", with_input(p, 5, np.array([9, 9], dtype=np.int32)), []),
        (plain, "n_choice 0", with_input(p, 5, np.int32(0)), []),
        (plain, "n_housing -1", with_input(p, 13, np.int32(-1)), []),
        (plain, "continuation too short", with_input(p, 1, np.zeros((3, 2))), []),
        (plain, "choice grid descending", with_input(p, 3, p[2][::-1].copy()), []),
        (plain, "choice grid with NaN", with_input(p, 3, np.append(p[2][:-1], np.nan)), []),
        (plain, "bracket index beyond", with_input(p, 17, p[16] + np.int32(1)), []),
        (plain, "bracket index double", with_input(p, 17, p[17]), []),
        (plain, "income complex", with_input(p, 6, np.complex128(1j)), []),
        (plain, "sigma single", with_input(p, 8, np.float32(2)), []),
        (plain, "alpha logical", with_input(p, 14, np.bool_(True)), []),
        (plain, "housing grid short", with_input(p, 12, 1.0), []),
        (plain, "no states", with_input(with_input(p, 13, np.int32(0)), 1, np.zeros((0, 0))), []),
        (plain, "threads 0", p, [("Threads", 0.0)]),
        (plain, "threads 1.5", p, [("Threads", 1.5)]),
        (plain, "threads 3", p, [("Threads", 3.0)]),
        (plain, "slices 0", p, [("Slices", 0.0)]),
        (screen, "valid", s, []),
        (screen, "threshold above n_choice", with_input(s, 4, np.int32(201)), []),
        (screen, "threshold -1", with_input(s, 4, np.int32(-1)), []),
        (screen, "unread input of any class", with_input(s, 5, "anything"), []),
        (tiered, "valid", t, []),
        (tiered, "thresholds crossed", with_input(with_input(t, 4, np.int32(90)), 5, np.int32(80)), []),
        (tiered, "slices", batch, [("Slices", float(K))]),
        (tiered, "slices, per-slice incomes", with_input(batch, 9, np.array([3.0, 4.0, 5.0])), [("Slices", float(K))]),
        (tiered, "slices, two incomes", with_input(batch, 9, np.array([3.0, 4.0])), [("Slices", float(K))]),
        (tiered, "slices, continuation not K blocks", with_input(batch, 1, batch[0][:, :, :2]),
         [("Slices", float(K))]),
        (tiered, "slices 1.5", batch, [("Slices", 1.5)]),
    ]


def cohort_cases(args):
    c = "cohort_run"
    packed = [("Panel", "packed")]  # after 'Threads', as the package passes them
    names = {row.name: row.number for row in lc.tables[c].inputs}
    at = lambda name: names[name]
    return [
        (c, "valid", args, packed),
        (c, "panel flat", args, [("Panel", "flat")]),
        (c, "threads 0", args, [("Threads", 0.0)] + packed),
        (c, "threads 2.5", args, [("Threads", 2.5)] + packed),
        (c, "threads 1e6", args, [("Threads", 1e6)] + packed),
        (c, "threads as text", args, [("Threads", "4")] + packed),
        (c, "n_agents double", with_input(args, 1, 40.0), packed),
        (c, "policy single", with_input(args, at("asset_policy_working_shock0"),
                                        args[at("asset_policy_working_shock0") - 1].astype(np.float32)), packed),
        (c, "survival complex", with_input(args, at("survival_probability"),
                                           args[at("survival_probability") - 1] + 1j), packed),
        (c, "gross return two values", with_input(args, at("gross_return"), np.array([1.0, 1.0])), packed),
        (c, "no periods", with_input(args, at("n_periods"), np.int32(0)), packed),
        (c, "one asset point", with_input(args, at("n_assets"), np.int32(1)), packed),
        (c, "too many agent-periods", with_input(with_input(args, 1, np.int32(65001)), 2, np.int32(180)), packed),
        (c, "final column 0", with_input(args, at("final_column"), np.int32(0)), packed),
        (c, "survival draws short", with_input(args, at("survival_draw"), np.zeros(3)), packed),
        (c, "asset grid descending", with_input(args, at("asset_grid"), args[at("asset_grid") - 1][::-1].copy()),
         packed),
        (c, "no agents", with_input(args, 1, np.int32(0)), packed),
        (c, "unread inputs of any class", with_input(with_input(args, 17, "text"), 93, np.complex128(1j)), packed),
        (c, "threads 4", args, [("Threads", 4.0)] + packed),
    ]


COHORT_SHAPE = dict(N=300, T=14, L=10, q=2, W=4, S=3, nL=3, nA=4, nE=3, nH=3)


@needs_octave
def test_every_case_gives_the_mex_modules_identifier_message_and_bits():
    cases = solver_cases() + cohort_cases(octave_cohort_inputs(COHORT_SHAPE))
    expected = octave_calls([(m, inputs, len(lc.tables[m].outputs), options) for m, _, inputs, options in cases])
    breaches = 0
    for (module, label, inputs, options), (identifier, message, outputs) in zip(cases, expected):
        got_identifier, got_message, got_outputs = call_python(module, inputs, options)
        assert (got_identifier, got_message) == (identifier, message), f"{module}, {label}"
        if not identifier:
            assert len(got_outputs) == len(outputs), f"{module}, {label}"
            for g, o in zip(got_outputs, outputs):
                assert same_bits(g.reshape(-1, order="F"), o.reshape(-1, order="F")), f"{module}, {label}"
        breaches += bool(identifier)
    assert breaches >= 20  # the table is mostly breaches: guard against every case passing


@pytest.mark.parametrize("module, inputs, number, value, message", [
    ("period_solve_plain", plain_inputs(), 4, 40.0, "input 4 (n_asset) must be a real int32 scalar"),
    ("period_solve_plain", plain_inputs(), 5, np.float64(200), "input 5 (n_choice) must be a real int32 scalar"),
    ("period_solve_screen", screen_inputs(), 4, 60.5, "input 4 (threshold) must be a real int32 scalar"),
    ("cohort_run", simple_cohort_inputs(), 2, 4.0, "input 2 (n_periods) must be a real int32 scalar"),
    ("period_solve_plain", plain_inputs(), 4, 2 ** 40, "input 4 (n_asset) must be a real int32 scalar"),
    ("period_solve_plain", plain_inputs(), 6, 2 ** 1100, "input 6 (income) must be a real double scalar"),
])
def test_a_float_count_is_the_mex_badclass_error_never_rounded(module, inputs, number, value, message):
    with pytest.raises(lc.ContractError) as e:
        getattr(lc, module)(*with_input(inputs, number, value))
    assert e.value.identifier == module + ":badClass"
    assert e.value.message == message and str(e.value) == message
    assert isinstance(e.value, ValueError)


def test_python_and_numpy_integers_are_counts():
    reference = lc.period_solve_plain(*plain_inputs())
    for convert in (int, np.int32, np.int64, np.uint16, lambda v: np.array(v, dtype=np.int64)):
        p = plain_inputs()
        for k in (3, 4, 12):
            p[k] = convert(p[k])
        p[16] = p[16].astype(np.int64)  # an int64 index array is converted exactly
        for got, want in zip(lc.period_solve_plain(*p), reference):
            assert same_bits(got, want)


@pytest.mark.parametrize("module, inputs, number, value, message", [
    ("period_solve_plain", plain_inputs(), 1, plain_inputs()[0].T.copy(),
     "input 1 (continuation) has shape (2, 40); expected n_asset x n_housing = (40, 2)"),
    ("period_solve_tiered", tiered_inputs(), 1, np.zeros((2, 40, 3)),
     "input 1 (continuation) has shape (2, 40, 3); expected n_asset x n_housing = (40, 2)"),
    ("cohort_run", simple_cohort_inputs(), 91, np.zeros((4, 5)),
     "input 91 (survival_draw) has shape (4, 5); expected N x (periods) = (5, periods)"),
    ("cohort_run", simple_cohort_inputs(), 26, np.zeros((2, 3, 2, 2, 4)),
     "input 26 (asset_policy_working_shock0) has shape (2, 3, 2, 2, 4); expected nA x nE x nL x nH x (periods) "
     "= (3, 2, 2, 2, periods)"),
    ("cohort_run", simple_cohort_inputs(), 58, np.zeros((2, 3)),
     "input 58 (non_labour_income) has shape (2, 3); expected L x 2 = (3, 2)"),
])
def test_a_transposed_array_is_an_error_naming_its_shape_and_the_expected_one(module, inputs, number, value, message):
    with pytest.raises(lc.ContractError) as e:
        getattr(lc, module)(*with_input(inputs, number, value))
    assert (e.value.identifier, e.value.message) == (module + ":badShape", message)


def test_documented_shapes_and_layouts_give_the_same_bits():
    p = plain_inputs()
    reference = lc.period_solve_plain(*p)
    assert all(o.shape == (40, 2) for o in reference)
    # A C-ordered continuation is copied to column-major; a column-major one is read in place.
    for continuation in (np.ascontiguousarray(p[0]), np.asfortranarray(p[0]), p[0][:, :, None]):
        for got, want in zip(lc.period_solve_plain(continuation, *p[1:]), reference):
            assert same_bits(got.reshape(40, 2), want)
    value, _, _ = lc.period_solve_plain(*p)
    assert value.flags.f_contiguous and value.dtype == np.float64


def test_inputs_by_keyword_and_the_spare_inputs_optional():
    table = lc.tables["period_solve_screen"]
    s = screen_inputs()
    reference = lc.period_solve_screen(*s)
    by_name = {row.name: value for row, value in zip(table.inputs, s) if row.read}
    for got, want in zip(lc.period_solve_screen(**by_name), reference):
        assert same_bits(got, want)
    for got, want in zip(lc.period_solve_screen(*s[:3], **{k: v for k, v in list(by_name.items())[3:]}), reference):
        assert same_bits(got, want)
    with pytest.raises(TypeError, match="missing input 4 \\(threshold\\)"):
        lc.period_solve_screen(**{k: v for k, v in by_name.items() if k != "threshold"})
    with pytest.raises(TypeError, match="no input named 'treshold'"):
        lc.period_solve_screen(*s, treshold=3)
    with pytest.raises(TypeError, match="twice"):
        lc.period_solve_screen(*s, continuation=s[0])


def test_cohort_panel_shapes_and_names():
    args = simple_cohort_inputs(N=5, T=4)
    panel, summary = lc.cohort_run(*args)
    assert panel.shape == (5, 15, 4) and summary.shape == (5,)
    assert len(lc.PANEL_VARIABLES) == 15
    agent, period = lc.PANEL_VARIABLES.index("agent_number"), lc.PANEL_VARIABLES.index("period")
    assert np.array_equal(panel[:, agent, :], np.repeat(np.arange(1, 6)[:, None], 4, axis=1))
    assert np.array_equal(panel[:, period, :], np.repeat(np.arange(1, 5)[None, :], 5, axis=0))
    full, full_summary = lc.cohort_run(*args, panel="full")
    assert full.shape == (65000, 15, 180)
    assert same_bits(full.reshape(-1, order="F")[:5 * 15 * 4], panel.reshape(-1, order="F"))
    assert not full.reshape(-1, order="F")[5 * 15 * 4:].any() and same_bits(full_summary, summary)
