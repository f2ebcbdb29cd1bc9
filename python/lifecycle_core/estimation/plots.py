"""Pictures of a fit: fitted against target moments, and the criterion over
the evaluations (matplotlib, Agg, PNG)."""

from __future__ import annotations

import numpy as np


def _pyplot():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    return plt


def plot_fit(result, path, panels=None, level=0.95):
    """Fitted moments against the data's, with the data's confidence bands.

    ``panels`` is a list of (title, indices, x values) that groups the moment
    vector into profiles (for example one panel per age profile); without it
    one panel shows all moments against their index.
    """
    from scipy import stats

    plt = _pyplot()
    data, fitted = result.data_moments, result.fitted_moments
    if panels is None:
        panels = [("moments", np.arange(data.size), np.arange(data.size))]
    half = None
    if result.data_covariance is not None:
        half = stats.norm.ppf(0.5 + level / 2) * np.sqrt(np.diag(result.data_covariance))
    columns = min(2, len(panels))
    rows = -(-len(panels) // columns)
    figure, axes = plt.subplots(rows, columns, figsize=(5.5 * columns, 3.6 * rows), squeeze=False)
    for axis, (title, indices, x) in zip(axes.flat, panels):
        indices = np.asarray(indices)
        if half is not None:
            axis.fill_between(x, data[indices] - half[indices], data[indices] + half[indices],
                              color="0.85", label=f"data, {level:.0%} band")
        axis.plot(x, data[indices], "k.", label="data")
        axis.plot(x, fitted[indices], "-", color="tab:red", label="fitted")
        axis.set_title(title)
    for axis in list(axes.flat)[len(panels):]:
        axis.set_visible(False)
    axes.flat[0].legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)
    return path


def plot_criterion(result, path):
    """The criterion of each evaluation in sequence order, with the best so far."""
    plt = _pyplot()
    sequence = np.array([h[0] for h in result.history])
    value = np.array([h[2] for h in result.history])
    stages = [h[1] for h in result.history]
    figure, axis = plt.subplots(figsize=(7, 3.8))
    finite = np.isfinite(value)
    for stage in dict.fromkeys(stages):
        mask = finite & (np.array(stages) == stage)
        axis.plot(sequence[mask], value[mask], ".", markersize=3, label=stage)
    running = np.minimum.accumulate(np.where(finite, value, np.inf))
    axis.plot(sequence, running, "k-", linewidth=1, label="best so far")
    axis.set_yscale("log")
    axis.set_xlabel("evaluation")
    axis.set_ylabel("criterion")
    axis.legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)
    return path
