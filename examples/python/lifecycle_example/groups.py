"""Solver inputs of the status groups of a period, and their solution by the period solvers.

A group holds one solver slice per state node (k, l): average-earnings node k and current
log-earnings node l, slice k + nE * l. Its continuation is (asset node, next housing, slice);
its budget one value per slice for every field of budget_rule. All groups of a period depend only
on next period's values, so their slices with the same transfer rule go to one solver call.
"""
import time
from dataclasses import dataclass
from typing import Dict

import numpy as np

import lifecycle_core

from .earnings import grid_bracket

# The budget fields in the order of budget_rule; "tiers" selects the solver.
BUDGET_FIELDS = ("tiers", "income", "outlay", "log_consumption_scale", "last_tier1", "last_tier2",
                 "transfer1", "transfer2")


def choice_brackets(asset_grid, choice_grid):
    """Where each choice point lies on the asset grid: the int32 lower asset node i (1-based,
    1 <= i <= nA - 1, as the solvers read it) and the weight w with
    choice = (1 - w) asset_grid[i] + w asset_grid[i + 1] (0-based i here)."""
    below = np.sum(asset_grid[None, :] <= choice_grid[:, None], axis=1)
    lower = np.minimum(np.maximum(below, 1), asset_grid.size - 1)       # 1-based
    weight = (choice_grid - asset_grid[lower - 1]) / (asset_grid[lower] - asset_grid[lower - 1])
    return lower.astype(np.int32), weight


def budget_rule(m, t, income, log_consumption_scale, tiers, transfer1=0.0, transfer2=0.0) -> Dict:
    """Income, outlay and transfer rule of state nodes in period t (1-based), as the solvers take
    it. Each value is one for all nodes or an array with one per node. tiers 0: no transfer;
    1: transfer1 for next-period assets up to the tier-1 asset limit of period t (the outlay
    waived); 2: also transfer2 up to the tier-2 limit (outlay paid). The limits become the
    number of leading choice points at or below them, the solvers' thresholds."""
    return {"tiers": tiers, "income": income, "outlay": m.outlay[t - 1],
            "log_consumption_scale": log_consumption_scale,
            "last_tier1": np.sum(m.choice_grid <= m.asset_limit1[t - 1]),
            "last_tier2": np.sum(m.choice_grid <= m.asset_limit2),
            "transfer1": transfer1, "transfer2": transfer2}


@dataclass
class Group:
    continuation: np.ndarray   # (nA, nH, slices)
    budget: np.ndarray         # (slices, budget fields)
    nodes: tuple               # (nE, nL0)


def group_slices(m, ev, e_next, budgets, survival) -> Group:
    """The solver inputs of one status group of one period at every node.
    ev: expected value of next period (nA, nE, nY, nH) at next period's average-earnings nodes
    and for each current log-earnings node (nY = 1 when it does not depend on them);
    e_next: (nE, nL0) next-period average earnings of node (k, l); budgets: budget_rule;
    survival: the chance of living into next period. The continuation of a slice is
    beta * (survival * ev at e_next + (1 - survival) * bequest), added to flow utility as passed."""
    nE, nL0 = e_next.shape
    n_slices = nE * nL0
    # Interpolate ev between the next-period average-earnings nodes around e_next, reading the
    # log-earnings column of the node (the only one when ev does not depend on log earnings).
    lower, w = grid_bracket(m.avgearn_grid, e_next)
    column = np.minimum(np.arange(nL0), ev.shape[2] - 1)[None, :]
    lower, w = lower.ravel(order="F"), w.ravel(order="F")
    column = np.broadcast_to(column, (nE, nL0)).ravel(order="F")
    ahead = (1 - w[None, :, None]) * ev[:, lower, column, :] + w[None, :, None] * ev[:, lower + 1, column, :]
    continuation = m.beta * (survival * ahead + (1 - survival) * m.bequest[:, None, :])
    # The budget as one row per slice and one column per field; a field with one value fills its
    # column (times 1, which keeps every bit).
    budget = np.zeros((n_slices, len(BUDGET_FIELDS)))
    for f, name in enumerate(BUDGET_FIELDS):
        value = np.asarray(budgets[name], dtype=np.float64)
        if value.size == 1:
            budget[:, f] = value.ravel()[0] * np.ones(n_slices)
        elif value.size == n_slices:
            budget[:, f] = value.ravel(order="F")
        else:
            raise ValueError(f"budget field {name} must hold 1 or {n_slices} values")
    return Group(np.ascontiguousarray(continuation.transpose(0, 2, 1)), budget, (nE, nL0))


@dataclass
class Cost:
    """Time in the solver calls and the calls and slices by kind (plain, screen, tiered)."""
    seconds: float = 0.0
    calls: tuple = (0, 0, 0)
    slices: tuple = (0, 0, 0)

    def add(self, other: "Cost") -> None:
        self.seconds += other.seconds
        self.calls = tuple(a + b for a, b in zip(self.calls, other.calls))
        self.slices = tuple(a + b for a, b in zip(self.slices, other.slices))


def solve_groups(m, groups: Dict[str, Group], threads: int = 1):
    """Solve the status groups of one period, one solver call per kind of transfer rule. Returns
    {name: {"V", "A", "H", "D"}} with each table (nA, nE, nL0, nH) over the group's nodes
    (value, asset choice, housing choice, take-up coding) and the Cost of the calls."""
    continuation = np.concatenate([g.continuation for g in groups.values()], axis=2)
    budget = np.concatenate([g.budget for g in groups.values()], axis=0)
    tiers_of_slice = budget[:, BUDGET_FIELDS.index("tiers")]
    V = np.zeros(continuation.shape)
    A, H, D = V.copy(), V.copy(), V.copy()
    seconds, calls, slices = 0.0, [0, 0, 0], [0, 0, 0]
    for tiers in (0, 1, 2):
        picked = np.flatnonzero(tiers_of_slice == tiers)
        if picked.size == 0:
            continue
        rule = {name: budget[picked, f] for f, name in enumerate(BUDGET_FIELDS)}
        V[:, :, picked], A[:, :, picked], H[:, :, picked], D[:, :, picked], s = solve_slices(
            m, tiers, continuation[:, :, picked], rule, threads)
        seconds += s
        calls[tiers], slices[tiers] = 1, picked.size
    # Back to the groups: slice k + nE * l of a group is its node (k, l).
    results, last = {}, 0
    for name, g in groups.items():
        n = g.nodes[0] * g.nodes[1]
        part = slice(last, last + n)
        last += n
        results[name] = {key: x[:, :, part].reshape(m.nA, m.nH, g.nodes[0], g.nodes[1], order="F")
                         .transpose(0, 2, 3, 1) for key, x in (("V", V), ("A", A), ("H", H), ("D", D))}
    return results, Cost(seconds, tuple(calls), tuple(slices))


def solve_slices(m, tiers, continuation, budget, threads):
    """One backward step for K slices that share a transfer rule, in one solver call: tiers 0
    (no transfer: period_solve_plain), 1 (a transfer up to the tier-1 limit:
    period_solve_screen) or 2 (and a smaller tier-2 amount up to the tier-2 limit:
    period_solve_tiered). The take-up coding is the solver's decline flag (1 = the transfer was
    there and declined; at most 0.5 claims it in the simulator), 1 without a transfer.
    Returns the four (nA, nH, K) tables and the seconds spent in the solver."""
    k = continuation.shape[2]
    common = dict(continuation=continuation, asset_grid=m.asset_grid, choice_grid=m.choice_grid,
                  n_asset=m.nA, n_choice=m.nC, income=budget["income"], gross_return=m.gross_return,
                  sigma=m.sigma, log_consumption_scale=budget["log_consumption_scale"],
                  outlay=budget["outlay"], utility_scale=m.utility_scale, housing_grid=m.housing_grid,
                  n_housing=m.nH, alpha=m.alpha, housing_shift=m.housing_shift,
                  moving_cost=m.moving_cost, bracket_index=m.bracket_index,
                  bracket_weight=m.bracket_weight)
    clock = time.perf_counter()
    if tiers == 0:
        value, assets, housing = lifecycle_core.period_solve_plain(**common, threads=threads, slices=k)
        takeup = np.ones(value.shape)
    elif tiers == 1:
        value, assets, housing, takeup = lifecycle_core.period_solve_screen(
            **common, threshold=budget["last_tier1"].astype(np.int32), transfer=budget["transfer1"],
            log_transfer_factor=m.log_transfer_factor, threads=threads, slices=k)
    elif tiers == 2:
        value, assets, housing, takeup = lifecycle_core.period_solve_tiered(
            **common, threshold_low=budget["last_tier1"].astype(np.int32),
            threshold_high=budget["last_tier2"].astype(np.int32), transfer=budget["transfer1"],
            band_transfer=budget["transfer2"], log_transfer_factor=m.log_transfer_factor,
            threads=threads, slices=k)
    else:
        raise ValueError("tiers must be 0, 1 or 2")
    return value, assets, housing, takeup, time.perf_counter() - clock
