"""The same bits as the MEX modules: the golden hashes of every module through Python, and the
same inputs through Octave and through Python give the same outputs, whatever the threads and
slices."""
import os
import struct
import subprocess
import tempfile

import numpy as np
import pytest

import lifecycle_core as lc
from module_calls import needs_octave, octave_calls, octave_cohort_inputs, plain_inputs, same_bits, tiered_inputs

CLASSES = {1: np.float64, 2: np.int32}


def fnv1a(values):
    """FNV-1a 64 over the doubles' little-endian bytes, as tests/support/golden_cases.hpp hashes."""
    data = np.ascontiguousarray(values, dtype="<f8").reshape(-1, order="A").view(np.uint8)
    h = 0xcbf29ce484222325
    for byte in data.tobytes():
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def golden_cases():
    """The golden cases as written by the test program golden_inputs (GOLDEN_INPUTS names it)."""
    program = os.environ.get("GOLDEN_INPUTS")
    if not program or not os.path.exists(program):
        pytest.skip("GOLDEN_INPUTS does not name the golden_inputs program of a build")
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "golden.bin")
        subprocess.run([program, path], check=True)
        data = open(path, "rb").read()
    assert data[:4] == b"LCG1"
    at = 4

    def take(fmt):
        nonlocal at
        values = struct.unpack_from("<" + fmt, data, at)
        at += struct.calcsize("<" + fmt)
        return values

    def text():
        (n,) = take("I")
        return take(f"{n}s")[0].decode()

    cases = []
    for _ in range(take("I")[0]):
        module, name = text(), text()
        (n_hashes,) = take("I")
        hashes = take(f"{n_hashes}Q")
        inputs = []
        for _ in range(take("I")[0]):
            element_class, ndims = take("iI")
            dims = take(f"{ndims}q")
            (count,) = take("q")
            dtype = CLASSES.get(element_class, np.float64)
            values = np.frombuffer(data, dtype=dtype, count=count, offset=at).copy()
            at += count * np.dtype(dtype).itemsize
            if ndims:
                values = values.reshape(dims, order="F")
            # One-element int32 arrays are the counts: a Python user passes them as integers.
            inputs.append(int(values[0]) if element_class == 2 and count == 1 else
                          None if count == 0 else values)
        cases.append((module, name, hashes, inputs))
    return cases


@pytest.mark.parametrize("threads", [1, 8])
def test_golden_hashes_of_every_module(threads):
    cases = golden_cases()
    assert len(cases) == 20
    for module, name, hashes, inputs in cases:
        assert hashes, name
        if module == "cohort_run":
            panel, summary = lc.cohort_run(*inputs, threads=threads)
            got = [fnv1a(panel.reshape(-1, order="F")), fnv1a(summary)]
        else:
            outputs = getattr(lc, module)(*inputs, threads=threads)
            flat = [o.reshape(-1, order="F") for o in outputs]
            if len(flat) == 3:  # the plain solver declines nothing: its flags are the zeros
                flat.append(np.zeros_like(flat[0]))
            got = [fnv1a(o) for o in flat]
        assert [hex(h) for h in got] == [hex(h) for h in hashes], name


@needs_octave
def test_octave_and_python_give_the_same_bits():
    shape = dict(N=1000, T=50, L=35, q=2, W=6, S=10, nL=4, nA=6, nE=3, nH=3)
    cohort = octave_cohort_inputs(shape)
    K = 4
    t = tiered_inputs(n_asset=60, n_choice=300, n_housing=3)
    rng = np.random.default_rng(5)
    batch = [np.stack([t[0] + rng.uniform(-0.5, 0.5, t[0].shape) for _ in range(K)], axis=2)] + t[1:]
    batch[8] = np.array([3.0, 4.0, 5.0, 6.0])
    calls = [
        ("period_solve_plain", plain_inputs(n_asset=80, n_choice=700, n_housing=4), [("Threads", 3)]),
        ("period_solve_tiered", batch, [("Threads", 2), ("Slices", K)]),
        ("cohort_run", cohort, [("Threads", 4), ("Panel", "packed")]),
    ]
    octave = octave_calls([(m, [np.int32(v) if isinstance(v, int) else v for v in inputs], len(lc.tables[m].outputs),
                            [(name, float(v) if not isinstance(v, str) else v) for name, v in options])
                           for m, inputs, options in calls])
    for (module, inputs, options), (identifier, message, expected) in zip(calls, octave):
        assert identifier == "", message
        got = getattr(lc, module)(*inputs, **{name.lower(): v for name, v in options})
        for g, e in zip(got, expected):
            assert same_bits(g.reshape(-1, order="F"), e.reshape(-1, order="F")), module
