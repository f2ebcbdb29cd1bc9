"""The criterion and the inference of the simulated method of moments.

With data moments m, their covariance V (of the estimate m, not of one
observation), simulated moments s(theta) from S simulated samples of the
data's size and a weighting matrix W, the criterion is

    Q(theta) = (m - s(theta))' W (m - s(theta)).

The simulated moments add their own noise, so the covariance of the moment
gap is (1 + 1/S) V, and with G the Jacobian of s at the estimate

    Var(theta) = (1 + 1/S) (G'WG)^-1 G'W V W G (G'WG)^-1.

The J statistic is the fitted gap P g's quadratic form in the generalised
inverse of its covariance, P (1 + 1/S) V P' with P = I - G (G'WG)^-1 G'W,
chi-squared with (moments - parameters) degrees of freedom for any W (for the
optimal W it is the familiar (1 + 1/S)^-1 Q).
"""

from __future__ import annotations

import numpy as np
from scipy import stats

WEIGHTINGS = ("optimal", "diagonal", "identity")


def weighting_matrix(weighting, covariance, count):
    """W for "optimal" (V^-1), "diagonal" (1 / diag V), "identity" or a given matrix."""
    if isinstance(weighting, str):
        if weighting == "identity":
            return np.eye(count)
        if weighting not in WEIGHTINGS:
            raise ValueError(f"weighting must be one of {WEIGHTINGS} or a matrix, not {weighting!r}")
        if covariance is None:
            raise ValueError(f"weighting {weighting!r} needs the data moments' covariance")
        if weighting == "diagonal":
            return np.diag(1.0 / np.diag(covariance))
        return np.linalg.inv(covariance)
    w = np.array(weighting, dtype=float)
    if w.shape != (count, count):
        raise ValueError(f"the weighting matrix must be {count} by {count}, not {w.shape}")
    if not np.allclose(w, w.T) or np.linalg.eigvalsh((w + w.T) / 2).min() < 0:
        raise ValueError("the weighting matrix must be symmetric positive semi-definite")
    return w


def criterion(gap, weights):
    """Q for a moment gap; +inf when a simulated moment is not finite."""
    if not np.all(np.isfinite(gap)):
        return float("inf")
    return float(gap @ weights @ gap)


def central_jacobian(low_moments, high_moments, low, high):
    """dS/dtheta from the moments at theta - h e_k and theta + h e_k (columns k)."""
    columns = [(hi - lo) / (b - a) for lo, hi, a, b in zip(low_moments, high_moments, low, high)]
    return np.column_stack(columns)


def sandwich(jacobian, weights, covariance, simulations):
    """The parameters' covariance; None without the data covariance."""
    if covariance is None:
        return None
    g, w = jacobian, weights
    bread = np.linalg.pinv(g.T @ w @ g)
    return (1.0 + 1.0 / simulations) * bread @ g.T @ w @ covariance @ w @ g @ bread


def j_test(gap, jacobian, weights, covariance, simulations):
    """(J, degrees of freedom, p-value); None without the covariance or with
    as many parameters as moments."""
    m, k = jacobian.shape
    if covariance is None or m <= k:
        return None
    g, w = jacobian, weights
    projection = np.eye(m) - g @ np.linalg.pinv(g.T @ w @ g) @ g.T @ w
    # The moments' units can differ by many orders of magnitude (money against shares), so the
    # generalised inverse is taken in units of the moments' standard errors, where its cutoff
    # drops only the k directions the fit removes. The projected gap equals the gap at an exact
    # minimum; at the minimum of a piecewise-constant criterion it leaves out the part that a
    # linear move of the parameters would still fit.
    scale = 1.0 / np.sqrt(np.diag(covariance))
    fitted_gap = scale * (projection @ gap)
    omega = (1.0 + 1.0 / simulations) * (scale[:, None] * projection @ covariance @ projection.T * scale)
    value = float(fitted_gap @ np.linalg.pinv(omega, rcond=1e-10, hermitian=True) @ fitted_gap)
    return value, m - k, float(stats.chi2.sf(value, m - k))


def identification(jacobian, weights, widths):
    """Rank, condition and singular values of the Jacobian made unit-free:
    moments scaled by W^1/2, parameters by their bounds' widths."""
    values, vectors = np.linalg.eigh(weights)
    root = vectors * np.sqrt(np.clip(values, 0, None))  # W = root root'
    scaled = root.T @ jacobian * widths
    singular = np.linalg.svd(scaled, compute_uv=False)
    tolerance = singular.max(initial=0.0) * max(scaled.shape) * 1e-8
    rank = int(np.sum(singular > tolerance))
    condition = float(singular[0] / singular[-1]) if singular[-1] > 0 else float("inf")
    return rank, condition, singular

