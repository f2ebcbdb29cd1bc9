"""Seeded random numbers that are the same in Python, GNU Octave and MATLAB.

Element number c (column-major, counted from 0) of stream s is a hash of (seed, s, c): the
32-bit "lowbias32" integer mixer applied once to the counter (shared by all streams) and once
more after mixing in the stream. Only integer operations on values below 2^32, so every host
gets the same numbers (the Octave example's uniform_draws.m computes the same ones).
"""
import math

import numpy as np

from . import exact

_MASK = np.uint64(0xFFFFFFFF)


def _mix32(x):
    """lowbias32 on uint64 values below 2^32 (the products stay below 2^64)."""
    x = x ^ (x >> np.uint64(16))
    x = (x * np.uint64(0x7FEB352D)) & _MASK
    x = x ^ (x >> np.uint64(15))
    x = (x * np.uint64(0x846CA68B)) & _MASK
    return x ^ (x >> np.uint64(16))


def uniform_draws(seed: int, streams, n_rows: int, n_cols: int) -> np.ndarray:
    """(n_rows, n_cols, len(streams)) uniform numbers in (0, 1); [:, :, i] is stream streams[i]."""
    n = n_rows * n_cols
    if n >= 2 ** 32:
        raise ValueError("at most 2^32 - 1 draws per stream")
    key = _mix32(np.uint64(int(seed) % 2 ** 32))
    counter = np.arange(n, dtype=np.uint64).reshape(n_rows, n_cols, order="F")
    mixed_counter = _mix32(counter ^ key)
    u = np.empty((n_rows, n_cols, len(streams)), order="F")   # each stream's matrix contiguous
    for i, stream in enumerate(streams):
        stream_key = np.uint64((int(stream) % 2 ** 32) * 0x9E3779B9 % 2 ** 32)
        u[:, :, i] = (_mix32(mixed_counter ^ stream_key).astype(np.float64) + 0.5) / 2.0 ** 32
    return u


def normal(u) -> np.ndarray:
    """Standard normal numbers from uniforms by the inverse normal, sqrt(2) erfinv(2u - 1)."""
    return math.sqrt(2) * exact.erfinv(2 * u - 1)
