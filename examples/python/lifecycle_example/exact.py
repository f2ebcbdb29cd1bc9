"""Floating-point steps done the way the Octave example does them, so that both give the same bits.

NumPy's own exp, log and power are vectorised approximations that differ from the C library's in
the last bit for a good share of arguments, and its sum adds pairwise; the Octave example calls
the C library for every element and adds left to right. The helpers here do the same: the C
library's functions element by element (Python's math module calls them), sums as running sums
(np.cumsum adds in order), Octave's rules for powers and for linspace, and Octave's inverse error
function (P. J. Acklam's rational approximation refined by one Halley step, with the C library's
erf and exp), vectorised where the arithmetic is plain IEEE operations.
"""
import math

import numpy as np


def _elementwise(function, x) -> np.ndarray:
    x = np.asarray(x, dtype=np.float64)
    return np.fromiter(map(function, x.ravel()), dtype=np.float64, count=x.size).reshape(x.shape)


def exp(x) -> np.ndarray:
    """exp of every element, with the C library's bits."""
    return _elementwise(math.exp, x)


def log(x) -> np.ndarray:
    """Natural log of every (positive) element, with the C library's bits."""
    return _elementwise(math.log, x)


def log10(x) -> np.ndarray:
    return _elementwise(math.log10, x)


def power(base, exponent) -> np.ndarray:
    """base ** exponent elementwise as Octave's .^ computes it: an array to a whole power 2, 3
    or -1 by multiplication or division, any other power (and a number to an array of powers)
    by the C library's pow."""
    if np.ndim(exponent) == 0:
        b = float(exponent)
        a = np.asarray(base, dtype=np.float64)
        if b.is_integer():
            if b == 2:
                return a * a
            if b == 3:
                return a * a * a
            if b == -1:
                return 1.0 / a
        if np.any(a < 0) and not b.is_integer():
            raise ValueError("a negative base to a fractional power is complex")
        return _elementwise(lambda v: math.pow(v, b), a)
    a = float(base)
    return _elementwise(lambda v: math.pow(a, v), exponent)


def linspace(first: float, last: float, n: int) -> np.ndarray:
    """n points from first to last as Octave builds them: the ends as given, the others from
    both ends towards the middle (first + i * delta in the lower half, last - i * delta in the
    upper one) and the middle one of an odd count as the mean of the ends."""
    n = int(n)
    if n < 1:
        return np.zeros(0)
    if n == 1:
        return np.array([float(last)])
    first, last = float(first), float(last)
    delta = (last - first) / (n - 1)
    x = np.empty(n)
    x[0], x[-1] = first, last
    i = np.arange(1, n // 2, dtype=np.float64)
    x[1:n // 2] = first + i * delta
    x[n - 2:n - 1 - n // 2:-1] = last - i * delta
    if n % 2 == 1:
        x[n // 2] = 0.0 if first == -last else (first + last) / 2
    return x


def logspace(first: float, last: float, n: int) -> np.ndarray:
    """Octave's logspace: 10 to the powers linspace(first, last, n)."""
    return power(10.0, linspace(first, last, n))


def running_sum(x, axis: int = 0) -> np.ndarray:
    """Sum along axis adding the elements in order, starting from 0, as Octave's sum does."""
    x = np.asarray(x, dtype=np.float64)
    if x.shape[axis] == 0:
        return np.zeros(np.delete(x.shape, axis))
    return np.cumsum(x, axis=axis).take(-1, axis=axis) + 0.0


def mean(x, axis: int = 0) -> np.ndarray:
    """Octave's mean: the running sum divided by the count (NaN for no elements)."""
    x = np.asarray(x, dtype=np.float64)
    with np.errstate(invalid="ignore", divide="ignore"):
        return running_sum(x, axis) / x.shape[axis]


# Coefficients of the rational approximation of the inverse error function (P. J. Acklam).
_A = (-2.806989788730439e+01, 1.562324844726888e+02, -1.951109208597547e+02,
      9.783370457507161e+01, -2.168328665628878e+01, 1.772453852905383e+00)
_B = (-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
      6.680131188771972e+01, -1.328068155288572e+01)
_C = (-5.504751339936943e-03, -2.279687217114118e-01, -1.697592457770869e+00,
      -1.802933168781950e+00, 3.093354679843505e+00, 2.077595676404383e+00)
_D = (7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
      3.754408661907416e+00)
_HALF_SQRT_PI = 8.862269254527579e-01
_MIDDLE = 0.95150


def erfinv(x) -> np.ndarray:
    """Inverse error function of every element, with the bits of Octave's erfinv: the middle
    region |x| <= 0.9515 and the tails by their rational approximations, then one Halley step
    y -= u / (1 + y u), u = (erf(y) - x) sqrt(pi)/2 exp(y^2); +-Inf at +-1, NaN outside."""
    x = np.asarray(x, dtype=np.float64)
    ax = np.abs(x)
    # The middle region's formula everywhere (most draws are there), the tails' where they are.
    q = 0.5 * x
    r = q * q
    yn = (((((_A[0] * r + _A[1]) * r + _A[2]) * r + _A[3]) * r + _A[4]) * r + _A[5]) * q
    yd = ((((_B[0] * r + _B[1]) * r + _B[2]) * r + _B[3]) * r + _B[4]) * r + 1.0
    y = yn / yd
    tail = (ax > _MIDDLE) & (ax < 1.0)
    if tail.any():
        q = np.sqrt(-2 * log(0.5 * (1 - ax[tail])))
        yn = ((((_C[0] * q + _C[1]) * q + _C[2]) * q + _C[3]) * q + _C[4]) * q + _C[5]
        yd = (((_D[0] * q + _D[1]) * q + _D[2]) * q + _D[3]) * q + 1.0
        y[tail] = yn / yd * np.sign(-x[tail])
    inside = ax < 1.0
    y = np.where(inside, y, 0.0)
    u = (_elementwise(math.erf, y) - x) * _HALF_SQRT_PI * exp(y * y)
    y = y - u / (1 + y * u)
    y[~inside] = np.where(ax[~inside] == 1.0, np.copysign(np.inf, x[~inside]), np.nan)
    return y
