"""The Python life-cycle example (examples/python) against the Octave example (examples/lifecycle_demo.m).

At small sizes both hosts must print the same report, write the same CSV byte for byte, and
build the same model, policy tables, panel and summary bit for bit; the floating-point steps of
the Python driver (the C library's exp, log and pow, running sums, Octave's linspace and
erfinv) and its seeded draws must give Octave's bits. The Octave side runs where octave-cli and
the built MEX modules (LIFECYCLE_MEX_DIR) are found; otherwise those tests are skipped.
"""
import contextlib
import io
import math
import os
import re
import subprocess
import sys

import numpy as np
import pytest

from module_calls import needs_octave, run_octave, same_bits

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLE_DIR = os.path.join(ROOT, "examples", "python")
sys.path.insert(0, EXAMPLE_DIR)

import lifecycle_demo  # noqa: E402
from lifecycle_example import draws, exact  # noqa: E402

# Small models (a second each in both hosts): the default shape shrunk; non-integer powers (the
# C library's pow for the grid and the bequest) with two housing values; a cohort that dies
# after its first period, whose profiles are NaN from then on.
CASES = {
    "small": dict(n_agents=400, n_periods=24, retirement_period=16, window=3, late_periods=5, n_asset=10,
                  n_choice=40, n_logearn=4, n_avgearn=3, seed=7),
    "curved": dict(n_agents=300, n_periods=18, retirement_period=12, window=4, late_periods=6, n_asset=9,
                   n_choice=31, n_logearn=3, n_avgearn=4, grid_curvature=1.5, sigma=3.0, housing=(0, 40000),
                   bequest_weight=10, seed=99),
    "all_die": dict(n_agents=50, n_periods=8, retirement_period=5, window=2, late_periods=2, n_asset=6, n_choice=13,
                    n_logearn=3, n_avgearn=2, gompertz=(0, 0.2)),
}


def octave_literal(value):
    if isinstance(value, tuple):
        return "[" + " ".join(repr(float(v)) for v in value) + "]"
    return repr(value)


def same_report(octave_text, python_text):
    """The printed reports, times and the output folder left out."""
    def normal(text):
        text = re.sub(r"\d+\.\d+ s", "X s", text)
        return re.sub(r"Wrote \S*/", "Wrote ", text)
    return normal(octave_text) == normal(python_text)


@pytest.fixture(scope="module", params=sorted(CASES))
def both_hosts(request, tmp_path_factory):
    """The example run at one size in Octave (1 thread) and in Python (3 threads; the modules give
    the same bits on any number of threads): (case, Octave results, Octave's stdout, Python
    results, Python's stdout, Octave's folder, Python's folder)."""
    overrides = CASES[request.param]
    folder = tmp_path_factory.mktemp(request.param)
    oct_dir, py_dir = str(folder / "octave"), str(folder / "python")
    pairs = ", ".join(f"'{k}', {octave_literal(v)}" for k, v in overrides.items())
    call = f"r = lifecycle_demo('output_dir', '{oct_dir}', {pairs});".replace("'", "''")
    out = run_octave(f"addpath('{ROOT}/examples'); printed = evalc('{call}'); "
                     "m = r.m; policy = r.policy; panel = r.panel; summary = r.summary; profiles = r.profiles; "
                     "save('-v7', out_file, 'printed', 'm', 'policy', 'panel', 'summary', 'profiles');")
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        result = lifecycle_demo.run(output_dir=py_dir, threads=3, **overrides)
    return request.param, out, str(out["printed"][0]), result, printed.getvalue(), oct_dir, py_dir


@needs_octave
def test_csv_and_report_equal_the_octave_example(both_hosts):
    case, _, octave_text, _, python_text, oct_dir, py_dir = both_hosts
    with open(os.path.join(oct_dir, "lifecycle_profiles.csv"), "rb") as f:
        octave_csv = f.read()
    with open(os.path.join(py_dir, "lifecycle_profiles.csv"), "rb") as f:
        python_csv = f.read()
    assert python_csv == octave_csv, case
    assert same_report(octave_text, python_text), (octave_text, python_text)
    if case == "all_die":
        assert b",NaN," in python_csv      # the means over nobody, spelt as Octave spells them


@needs_octave
def test_model_policy_tables_and_panel_are_bitwise_octaves(both_hosts):
    case, out, _, result, _, _, _ = both_hosts
    om = out["m"][0, 0]
    for name in om.dtype.names:
        theirs = om[name]
        mine = getattr(result["m"], name)
        pairs = zip(theirs.ravel(), mine) if theirs.dtype == object else [(theirs, mine)]
        for a, b in pairs:
            a = np.asarray(a, dtype=np.float64)
            b = np.asarray(b, dtype=np.float64)
            assert same_bits(a.ravel(order="F"), b.ravel(order="F") if b.shape == a.shape else b.ravel()), (case, name)
    op = out["policy"][0, 0]
    assert sorted(op.dtype.names) == sorted(result["policy"])
    for name in op.dtype.names:
        theirs = op[name]
        mine = result["policy"][name]
        pairs = zip(theirs.ravel(), mine) if theirs.dtype == object else [(theirs, mine)]
        for a, b in pairs:
            a = np.asarray(a)
            assert same_bits(a.reshape(b.shape) if a.size == b.size else a, b), (case, name)
    assert same_bits(out["panel"].reshape(result["panel"].shape), result["panel"]), case
    assert same_bits(out["summary"].ravel(), result["summary"].ravel()), case
    profiles = out["profiles"][0, 0]
    for name in profiles.dtype.names:      # the means add in household order, as Octave's do
        a = np.asarray(profiles[name], dtype=np.float64)
        assert same_bits(a.reshape(result["profiles"][name].shape), result["profiles"][name]), (case, name)


@needs_octave
def test_exact_steps_give_octaves_bits():
    """erfinv over the middle, both tails, the edges and outside; linspace of odd and even counts;
    the powers Octave multiplies out and those it takes from pow; logspace; running sums and
    means (of nothing: NaN); exp and log."""
    rng = np.random.default_rng(5)
    u = np.concatenate([(np.arange(20000) + 0.5) / 20000, [1e-300, 1e-12, 0.02425, 0.97575, 1 - 1e-12]])
    x = np.concatenate([2 * u - 1, [-1.0, 1.0, 0.0, -0.0, 1.5, -2.0, 0.9515, -0.9515]])
    counts = [1, 2, 3, 4, 5, 8, 25, 200, 201]
    ends = [(0.0, 1.0), (math.log(5000), math.log(120000) - 0.4), (-3.0, 3.0)]
    base = 600000 * rng.random(50) + 1
    powers = [2.0, 3.0, -1.0, 1.5, -2.0, 0.5]
    sums = rng.standard_normal((1000, 3)) * 1e4
    code = ("e = erfinv(x); l = {}; for n = counts', for k = 1:size(ends, 1), l{end + 1} = linspace(ends(k, 1), "
            "ends(k, 2), n); end, end; p = {}; for b = powers', p{end + 1} = base .^ b; end; "
            "g = logspace(log10(8000), log10(90000), 4); s = sum(sums, 1); mu = mean(sums); empty = mean(zeros(0, 1)); "
            "ex = exp(base / 1e5 - 3); lg = log(base); "
            "save('-v7', out_file, 'e', 'l', 'p', 'g', 's', 'mu', 'empty', 'ex', 'lg');")
    out = run_octave(code, {"x": x, "counts": np.array(counts, dtype=np.float64), "ends": np.array(ends),
                            "base": base, "powers": np.array(powers), "sums": sums})
    assert same_bits(exact.erfinv(x), out["e"].ravel())
    k = 0
    for n in counts:
        for first, last in ends:
            assert same_bits(exact.linspace(first, last, n), out["l"][0, k].ravel()), (n, first, last)
            k += 1
    for k, b in enumerate(powers):
        assert same_bits(exact.power(base, b), out["p"][0, k].ravel()), b
    assert same_bits(exact.logspace(math.log10(8000), math.log10(90000), 4), out["g"].ravel())
    columns = np.asfortranarray(sums)
    assert same_bits(exact.running_sum(sums, axis=0), out["s"].ravel())
    assert same_bits([exact.running_sum(columns[:, k]) for k in range(3)], out["s"].ravel())   # contiguous
    assert same_bits([exact.mean(columns[:, k]) for k in range(3)], out["mu"].ravel())
    assert np.isnan(exact.mean(np.zeros(0))) and np.isnan(out["empty"]).all()
    assert same_bits(exact.exp(base / 1e5 - 3), out["ex"].ravel())
    assert same_bits(exact.log(base), out["lg"].ravel())


@needs_octave
@pytest.mark.parametrize("seed, streams, rows, cols", [
    (20240601, [1, 2, 3, 4, 5], 1000, 1),
    (20240601, [6, 11], 300, 60),
    (2 ** 32 + 17, [0, 2 ** 33 + 5, 4294967295], 17, 3),     # seeds and streams taken mod 2^32
])
def test_uniform_draws_equal_octaves(seed, streams, rows, cols):
    out = run_octave(f"addpath('{ROOT}/examples/lifecycle'); u = uniform_draws({seed}, [{' '.join(map(str, streams))}], "
                     f"{rows}, {cols}); save('-v7', out_file, 'u');")
    assert same_bits(draws.uniform_draws(seed, streams, rows, cols), out["u"].reshape(rows, cols, len(streams)))


def test_parameters_take_overrides_by_name():
    p = lifecycle_demo.Parameters.with_overrides(N_AGENTS=123, work_factor=(0.9, 0.7))
    assert p.n_agents == 123 and p.work_factor == (0.9, 0.7) and p.beta == 0.97
    with pytest.raises(ValueError, match="unknown option 'n_agent'"):
        lifecycle_demo.Parameters.with_overrides(n_agent=5)
    with pytest.raises(ValueError, match="window"):
        lifecycle_demo.set_up_model(lifecycle_demo.Parameters(window=0))


def test_command_line_writes_the_csv_and_the_figure(tmp_path):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))   # this test's imports
    done = subprocess.run([sys.executable, os.path.join(EXAMPLE_DIR, "lifecycle_demo.py"), "--output-dir",
                           str(tmp_path), "--threads", "2", "--n-agents", "60", "--n-periods", "8",
                           "--retirement-period", "5", "--window", "2", "--late-periods", "2", "--n-asset", "6",
                           "--n-choice", "13", "--n-logearn", "3", "--n-avgearn", "2", "--work-factor", "0.9", "0.7"],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "Simulating 60 households with cohort_run ..." in done.stdout
    assert "Summary sums over the cohort's whole life" in done.stdout
    lines = (tmp_path / "lifecycle_profiles.csv").read_text().splitlines()
    assert lines[0].startswith("period,age,alive,working,") and len(lines) == 9
    assert (tmp_path / "lifecycle_profiles.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
