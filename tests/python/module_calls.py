"""Inputs for the modules' Python tests, and Octave with the MEX modules as the reference host.

The Octave side runs only where octave-cli is found and LIFECYCLE_MEX_DIR names the folder of
the built MEX modules (the CTest test sets it); otherwise those tests are skipped.
"""
import os
import shutil
import subprocess
import tempfile

import numpy as np
import pytest

OCTAVE_TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "octave")


def plain_inputs(n_asset=40, n_choice=200, n_housing=2):
    """period_solve_plain's 18 inputs as a Python user builds them (tests/octave/plain_solver_inputs.m):
    evenly spaced grids on [0, 50], the choice points' brackets, a concave continuation."""
    step = 50 / (n_asset - 1)
    asset_grid = np.arange(n_asset) * step
    choice_grid = np.linspace(0, 50, n_choice)
    housing_grid = 1.0 + 2 * np.arange(n_housing)
    bracket_index = np.minimum(np.floor(choice_grid / step) + 1, n_asset - 1).astype(np.int32)
    bracket_weight = (choice_grid - asset_grid[bracket_index - 1]) / step
    h = np.arange(n_housing)
    continuation = -20 / (1 + asset_grid[:, None] + 0.5 * h[None, :]) + 0.1 * h[None, :]
    return [continuation, asset_grid, choice_grid, n_asset, n_choice, 3.0, 1.03, 2.0, 0.1, 0.5, 1.0, housing_grid,
            n_housing, 0.8, 0.5, 0.3, bracket_index, bracket_weight]


def screen_inputs(threshold=60, **sizes):
    """period_solve_screen's 22 inputs on the plain problem, transfer 2 and factor -0.1."""
    p = plain_inputs(**sizes)
    return [p[0], p[1], p[2], threshold, None, p[3], p[4], p[5], p[8], p[6], 2.0, p[7], p[9], p[10], p[11], p[12],
            p[13], p[14], p[15], -0.1, p[16], p[17]]


def tiered_inputs(low=40, high=80, **sizes):
    """period_solve_tiered's 24 inputs on the plain problem, band amount 1."""
    p = plain_inputs(**sizes)
    return [p[0], p[1], p[2], low, high, None, p[3], p[4], p[5], p[8], p[6], 2.0, 1.0, p[7], p[9], p[10], p[11],
            p[12], p[13], p[14], p[15], -0.1, p[16], p[17]]


def bits(a):
    """The bits of a double array, so that comparisons see -0.0 and every NaN."""
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def same_bits(a, b):
    return np.shape(a) == np.shape(b) and np.array_equal(bits(a), bits(b))


# ---------------------------------------------------------------------------------------------
# Octave

def octave_ready():
    mex = os.environ.get("LIFECYCLE_MEX_DIR", "")
    return shutil.which("octave-cli") is not None and os.path.exists(os.path.join(mex, "cohort_run.mex"))


needs_octave = pytest.mark.skipif(not octave_ready(), reason="octave-cli or the built MEX modules (LIFECYCLE_MEX_DIR)")


def _to_octave(value):
    """A Python input as the MATLAB array it stands for: None is [], strings are char."""
    if value is None:
        return np.zeros((0, 0))
    return value


def _cell(values):
    c = np.empty((1, len(values)), dtype=object)
    for k, v in enumerate(values):
        c[0, k] = v
    return c


def _from_octave(value):
    """A loaded MATLAB array as a Python caller would hold it: columns as 1-D arrays."""
    if isinstance(value, np.ndarray) and value.ndim == 2 and value.shape[1] == 1 and value.dtype != object:
        return value[:, 0]
    return value


def run_octave(code, variables=None):
    """Runs Octave code with the MEX modules and tests/octave on the path, `variables` loaded
    from a MAT file beforehand; returns the variables the code saved into `out_file`."""
    from scipy.io import loadmat, savemat
    with tempfile.TemporaryDirectory() as scratch:
        in_file, out_file = os.path.join(scratch, "in.mat"), os.path.join(scratch, "out.mat")
        savemat(in_file, variables or {"unused": 0}, oned_as="column")
        script = (f"addpath('{os.environ['LIFECYCLE_MEX_DIR']}'); addpath('{OCTAVE_TESTS}');"
                  f"in_file = '{in_file}'; out_file = '{out_file}'; load(in_file); {code}")
        done = subprocess.run(["octave-cli", "--no-gui", "--norc", "--quiet", "--eval", script],
                              capture_output=True, text=True, timeout=600)
        if done.returncode != 0:
            raise RuntimeError("octave-cli failed:\n" + done.stdout + done.stderr)
        return loadmat(out_file, squeeze_me=False)


def octave_calls(calls):
    """Each call (module, inputs, nargout, options as [(name, value)]) through the MEX module:
    a list of (identifier, message, outputs), identifier '' when it passed; Octave's prefix of
    the module's name is taken off the message."""
    cases = _cell([_cell([module, _cell([_to_octave(v) for v in inputs] +
                                        [x for pair in options for x in pair]), float(nargout)])
                   for module, inputs, nargout, options in calls])
    code = """
      n = numel(cases); ids = cell(1, n); msgs = cell(1, n); outs = cell(1, n);
      for k = 1:n
        c = cases{k}; f = str2func(c{1}); args = c{2}; o = cell(1, c{3});
        ids{k} = ''; msgs{k} = ''; outs{k} = {};
        try
          [o{:}] = f(args{:}); outs{k} = o;
        catch e
          ids{k} = e.identifier; msgs{k} = e.message;
        end
      end
      save('-v7', out_file, 'ids', 'msgs', 'outs');"""
    out = run_octave(code, {"cases": cases})
    results = []
    for k, (module, _, _, _) in enumerate(calls):
        identifier = _text(out["ids"][0, k])
        message = _text(out["msgs"][0, k])
        prefix = module + ": "
        if message.startswith(prefix):
            message = message[len(prefix):]
        outputs = [out["outs"][0, k][0, j] for j in range(out["outs"][0, k].size)] if not identifier else []
        results.append((identifier, message, outputs))
    return results


def _text(value):
    return "" if value.size == 0 else str(value[0])


def octave_cohort_inputs(shape):
    """cohort_run's 117 inputs from tests/octave/random_cohort_inputs.m for a shape (dict of N, T,
    L, q, W, S, nL, nA, nE, nH), as a Python caller holds them."""
    fields = ", ".join(f"'{k}', {v}" for k, v in shape.items())
    out = run_octave(f"args = random_cohort_inputs(struct({fields})); save('-v7', out_file, 'args');")
    return [_from_octave(out["args"][0, k]) for k in range(out["args"].size)]


def simple_cohort_inputs(N=5, T=4, L=3, q=1, W=2, S=1, nL=2, nA=3, nE=2, nH=2):
    """cohort_run's 117 inputs without Octave: the counts of the shape, and every other input an
    ascending run in [0, 1) (so that the grids are ascending and the draws and probabilities
    valid) longer than the call reads, as 1-D arrays."""
    import lifecycle_core
    counts = [N, T, L, q, W, S, nL, nA, nE]
    length = max(N * T, nA * nE * nL * nH * max(T, q, W), 64) + 1
    ramp = np.arange(length) / length
    values = []
    for row in lifecycle_core.tables["cohort_run"].inputs:
        if row.value_class == "int32":
            values.append(counts[row.number - 1] if row.number <= 9 else nH)
        elif row.shape == "scalar":
            values.append(row.number / 200)
        else:
            values.append(ramp)
    return values
