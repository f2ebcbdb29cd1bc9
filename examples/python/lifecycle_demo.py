#!/usr/bin/python3
"""Solve a small life-cycle household model and simulate a cohort with it, from Python.

The model of the Octave example (examples/lifecycle_demo.m), through the Python package
lifecycle_core: it sets up the model below, solves it backward period by period with the three
period solvers (period_solve_plain, period_solve_screen, period_solve_tiered), turns the
solutions into the policy tables of cohort_run, simulates 10000 households, and prints age
profiles and the simulator's five summary sums. With the same parameters it prints the same
report and writes the same lifecycle_profiles.csv as the Octave example, byte for byte, and
a figure drawn with matplotlib.

    /usr/bin/python3 examples/python/lifecycle_demo.py --output-dir build/demo [--threads 8]
    /usr/bin/python3 examples/python/lifecycle_demo.py --n-agents 2000 --n-asset 15 --n-choice 80

    import lifecycle_demo
    result = lifecycle_demo.run(n_agents=2000, quiet=True)   # any parameter of Parameters

run() returns a dict with the model (m), the policy tables (policy), the panel as an
(N, 15, T) array (panel), the summary sums (summary), the age profiles (profiles), the run times
by phase (seconds: solve, of it solver_calls, draws, simulate) and the solver calls and slices
by kind (calls, slices: plain, screen, tiered) and the draws. See docs/python_example.md.
"""
import argparse
import dataclasses
import math
import os
import sys
import time
from dataclasses import dataclass
from types import SimpleNamespace
from typing import Tuple

import numpy as np

from lifecycle_example import exact
from lifecycle_example.draws import normal, uniform_draws
from lifecycle_example.earnings import expect, transitions
from lifecycle_example.groups import Cost, budget_rule, choice_brackets, group_slices, solve_groups
from lifecycle_example.report import age_profiles, plot_age_profiles, report_lines, write_age_profiles
from lifecycle_example.simulation import simulation_inputs

import lifecycle_core


@dataclass
class Parameters:
    """Everything a user may want to change. Solving costs about n_housing^2 * n_asset *
    n_choice utility evaluations per solver slice (one state node) and
    4 * n_avgearn * n_logearn slices per working-age period."""
    # Size of the model
    n_agents: int = 10000            # households simulated (at most 65000 * 180 / n_periods)
    n_periods: int = 60              # periods of life, one per year: ages first_age .. first_age + 59
    first_age: int = 25
    retirement_period: int = 40      # period L (age 64): everybody alive retires after it
    window: int = 5                  # pre-retirement window: periods L - 4 .. L (ages 60 .. 64)
    late_periods: int = 10           # periods up to L with the late earnings drift (ages 55 .. 64)
    n_asset: int = 25                # asset-grid nodes
    n_choice: int = 200              # next-period asset choices (the finer choice grid)
    n_logearn: int = 7               # log-earnings nodes per shock state
    n_avgearn: int = 5               # average-earnings nodes (the pension base)
    seed: int = 20240601             # seed of every random draw of the simulation
    output_dir: str = ""             # where to write lifecycle_profiles.csv / .png ("" = nowhere)
    quiet: bool = False              # True: print nothing
    threads: int = 1                 # threads of the solvers and of cohort_run

    # Preferences: utility ((c k)^alpha (h + housing_shift)^(1 - alpha))^(1 - sigma) / (1 - sigma)
    # with h the housing value held during the period and k a consumption factor of the status.
    beta: float = 0.97               # discount factor
    sigma: float = 2.0               # relative risk aversion
    alpha: float = 0.8               # consumption share of the consumption-housing aggregate
    housing_shift: float = 20000     # housing services of a renter (housing value 0)
    utility_scale: float = 1.0
    work_factor: Tuple[float, float] = (0.85, 0.65)   # k of workers, shock state 0 / 1 (effort)
    transfer_factor: float = 0.92    # consumption factor while claiming the transfer (stigma)
    bequest_weight: float = 30       # warm glow of wealth left at death: weight ...
    bequest_shift: float = 20000     # ... and shift inside its power

    # Assets and housing (money in currency units per year; mean earnings are about 30000)
    gross_return: float = 1.02
    asset_max: float = 600000        # top of the asset and choice grids; the bottom is 0 (no borrowing)
    grid_curvature: float = 2.0      # > 1 puts more nodes at low assets, where the transfer bites
    housing: Tuple[float, ...] = (0, 50000, 120000)   # housing values: renting, a flat, a house
    moving_cost: float = 3000        # paid on every change of housing
    outlay: float = 1500             # fixed outlay every period (waived while tier 1 is claimed)

    # Earnings: log earnings follow a random walk with drift, bounded to [log earn_lo, log earn_hi];
    # the shock state 1 (poor health) lowers them by shock_shift while it lasts.
    start_earnings: float = 22000    # median earnings at first_age ...
    start_sd: float = 0.35           # ... and the spread of their logs
    earn_lo: float = 5000
    earn_hi: float = 120000
    earn_sd: float = 0.10            # sd of the yearly innovation
    drift_work: Tuple[float, float] = (0.02, -0.01)   # drift of workers before / in the late periods
    drift_out: Tuple[float, float] = (-0.02, -0.03)   # drift of households out of work
    shock_shift: float = 0.4
    enter_shock: Tuple[float, float] = (0.002, 0.001)  # chance of entering shock state 1: a + b (age - first_age)
    leave_shock: float = 0.25        # chance of leaving it
    fall_threshold: float = -0.05    # a fall of log earnings below this makes a leaver "newly non-working"

    # Labour market and early pension, by shock state 0 / 1
    exit_prob: Tuple[float, float] = (0.02, 0.10)     # forced exit of workers
    return_prob: Tuple[float, float] = (0.60, 0.25)   # chance of a job for those who want to return
    award_prob: Tuple[float, float] = (0.50, 0.90)    # award of an early-pension application
    share_start_out: float = 0.08    # share starting out of work
    start_shock: float = 0.03        # share starting in shock state 1
    nonlabour: Tuple[float, float] = (7000, 1000)     # income out of work: benefit and other income

    # Taxes, pensions and the asset-tested transfer
    tax_rate: float = 0.30           # on earnings and pensions above the allowance
    tax_allowance: float = 10000
    pension_rates: Tuple[float, float] = (0.60, 0.20)  # 60% of average earnings up to the kink, 20% above
    pension_kink: float = 30000
    pension_floor: float = 4000
    early_factor: float = 0.85       # early pension relative to the regular one
    income_limit_work: float = 15000  # workers qualify with gross earnings up to this
    work_taper: float = 0.5          # tier-1 amount of workers: work_taper * (income_limit_work - earnings)
    tier2_share: float = 0.4         # tier-2 amount relative to tier 1
    transfer_out: Tuple[float, float] = (3000, 1000)  # tier-1 / tier-2 amounts out of work
    pension_guarantee: float = 9000  # pensioners are topped up to this net income ...
    income_limit_pension: float = 10000  # ... when their gross pension is at most this
    asset_limit: Tuple[float, float] = (10000, 15000)  # tier-1 asset limit in working age / in retirement
    asset_limit2: float = 30000      # tier-2 asset limit
    gompertz: Tuple[float, float] = (-10.6, 0.095)    # mortality hazard exp(a + b age)

    @classmethod
    def with_overrides(cls, **overrides) -> "Parameters":
        names = {f.name for f in dataclasses.fields(cls)}
        given = {}
        for name, value in overrides.items():
            if name.lower() not in names:
                raise ValueError(f"unknown option '{name}'")
            given[name.lower()] = value
        return cls(**given)


def set_up_model(p: Parameters) -> SimpleNamespace:
    """Grids, schedules and probabilities of the model, as the solvers and cohort_run take them.
    Tables by period have one entry per period 1 .. T (index t - 1)."""
    m = SimpleNamespace()
    m.T, m.L, m.W, m.S = p.n_periods, p.retirement_period, p.window, p.late_periods
    m.q = m.T - m.L                          # retired-table column of the last period
    m.nA, m.nC, m.nL, m.nE = p.n_asset, p.n_choice, p.n_logearn, p.n_avgearn
    m.nH = len(p.housing)
    m.N = p.n_agents
    T, L, W = m.T, m.L, m.W
    if not (W >= 1 and L - W >= 1 and L < T and m.S <= L):
        raise ValueError("need 1 <= window < retirement_period < n_periods")
    m.age = p.first_age + np.arange(T)
    periods = np.arange(1, T + 1)

    # Asset grid and the finer choice grid, both from 0 to asset_max with more points at low
    # assets; each choice point's bracket on the asset grid is where the solvers read continuations.
    m.asset_grid = p.asset_max * exact.power(exact.linspace(0, 1, m.nA), p.grid_curvature)
    m.choice_grid = p.asset_max * exact.power(exact.linspace(0, 1, m.nC), p.grid_curvature)
    m.bracket_index, m.bracket_weight = choice_brackets(m.asset_grid, m.choice_grid)
    m.housing_grid = np.array(p.housing, dtype=np.float64)
    m.moving_cost = float(p.moving_cost)
    m.gross_return = float(p.gross_return)
    m.outlay = p.outlay * np.ones(T)

    # Preferences as the solvers take them; the bequest value of next-period assets and housing
    # (asset node x next housing) enters every continuation weighted by the chance of dying.
    m.beta, m.sigma, m.alpha = float(p.beta), float(p.sigma), float(p.alpha)
    m.housing_shift, m.utility_scale = float(p.housing_shift), float(p.utility_scale)
    m.log_work_scale = exact.log(p.work_factor)
    m.log_transfer_factor = math.log(p.transfer_factor)
    wealth = m.asset_grid[:, None] + m.housing_grid[None, :]
    m.bequest = p.bequest_weight * exact.power(wealth + p.bequest_shift, 1 - p.sigma) / (1 - p.sigma)

    # Log earnings: one grid per shock state (state 1 sits lower by the shift), the bounds of
    # the process, the drifts by status and phase, and the shock-state probabilities by period.
    m.logearn_lo, m.logearn_hi = math.log(p.earn_lo), math.log(p.earn_hi)
    m.logearn_grid = (exact.linspace(m.logearn_lo, m.logearn_hi, m.nL),
                      exact.linspace(m.logearn_lo, m.logearn_hi - p.shock_shift, m.nL))
    m.earn_sd, m.shock_shift, m.fall_threshold = p.earn_sd, p.shock_shift, p.fall_threshold
    late = periods > L - m.S                  # periods with the late drift
    m.drift_phases_work, m.drift_phases_out = p.drift_work, p.drift_out
    m.drift_work = np.where(late, p.drift_work[1], p.drift_work[0])   # by period
    m.drift_out = np.where(late, p.drift_out[1], p.drift_out[0])
    m.p_enter_shock = np.minimum(1, p.enter_shock[0] + p.enter_shock[1] * (m.age - p.first_age))
    m.p_leave_shock = p.leave_shock * np.ones(T)

    # Average earnings start at 100 in the simulator and become a running mean of earnings.
    m.avgearn_grid = np.concatenate([[100.0], exact.logspace(math.log10(8000), math.log10(90000), m.nE - 1)])

    # Net earnings and the workers' transfer amounts as functions of log earnings ((nL, T) per state).
    def net_of_tax(gross):
        return gross - p.tax_rate * np.maximum(0, gross - p.tax_allowance)

    m.net_earn, m.tier1_work, m.tier2_work = [], [], []
    for z in (0, 1):
        gross = exact.exp(m.logearn_grid[z])
        m.net_earn.append(np.tile(net_of_tax(gross)[:, None], (1, T)))
        m.tier1_work.append(np.tile((p.work_taper * np.maximum(0, p.income_limit_work - gross))[:, None], (1, T)))
        m.tier2_work.append(p.tier2_share * m.tier1_work[z])
    m.income_limit_work = p.income_limit_work * np.ones(T)

    # Households out of work: income, eligibility (1 = eligible) and transfer amounts by period.
    m.nonlabour = np.tile(np.array(p.nonlabour, dtype=np.float64), (L, 1))   # (L, 2): benefit, other income
    m.eligible_out = np.ones(T)
    m.tier1_out = p.transfer_out[0] * np.ones(T)
    m.tier2_out = p.transfer_out[1] * np.ones(T)

    # Pensions of the average-earnings nodes: retired schedules (nE, T - L) and, for early
    # retirees, window schedules (nE, W); the transfer tops net pensions up to the guarantee.
    e = m.avgearn_grid
    pension = np.maximum(p.pension_floor, p.pension_rates[0] * np.minimum(e, p.pension_kink)
                         + p.pension_rates[1] * np.maximum(0, e - p.pension_kink))
    m.pension_gross = np.tile(pension[:, None], (1, T - L))
    m.pension_net = net_of_tax(m.pension_gross)
    m.pension_transfer = np.maximum(0, p.pension_guarantee - m.pension_net)
    m.early_gross = np.tile((p.early_factor * pension)[:, None], (1, W))
    m.early_net = net_of_tax(m.early_gross)
    m.early_transfer = np.maximum(0, p.pension_guarantee - m.early_net)
    m.income_limit_pension = p.income_limit_pension * np.ones(T)

    # Asset limits of the transfer, probabilities of the labour market, survival.
    m.asset_limit1 = np.where(periods > L, p.asset_limit[1], p.asset_limit[0]).astype(np.float64)
    m.asset_limit2 = float(p.asset_limit2)
    m.exit_prob = np.tile(np.array(p.exit_prob, dtype=np.float64)[:, None], (1, T))   # (2, T)
    m.return_prob = np.tile(np.array(p.return_prob, dtype=np.float64)[:, None], (1, T))
    m.award_prob = p.award_prob
    m.survival = exact.exp(-exact.exp(p.gompertz[0] + p.gompertz[1] * m.age))

    # Starting distributions (workers, others): most households start with little or no assets
    # and rent.
    weights = np.column_stack([exact.exp(-m.asset_grid / 8000), exact.exp(-m.asset_grid / 2000)])
    m.start_asset_weights = weights / exact.running_sum(weights, axis=0)
    m.start_housing_weights = np.zeros((m.nH, 2))
    m.start_housing_weights[0, :] = (0.92, 1)
    m.start_housing_weights[min(2, m.nH) - 1, 0] += 0.08
    m.share_start_out = p.share_start_out
    m.start_shock = p.start_shock
    return m


def empty_policy(m) -> dict:
    """The policy tables of cohort_run, before the backward solution fills them: pairs [z] for
    shock state z; period tables (nA, nE, nL, nH, T), window tables (nA, nE, nL, nH, W),
    early-retiree tables (nA, nE, nH, W), retired tables (nA, nE, nH, T - L)."""
    period = (m.nA, m.nE, m.nL, m.nH, m.T)
    window = (m.nA, m.nE, m.nL, m.nH, m.W)

    def both(shape, fill=0.0):
        return [np.full(shape, fill, order="F"), np.full(shape, fill, order="F")]

    early = (m.nA, m.nE, m.nH, m.W)
    retired = (m.nA, m.nE, m.nH, m.T - m.L)
    return {
        "asset_work": both(period), "housing_work": both(period), "takeup_work": both(period),   # workers
        "continue_work": both(period, 1.0),      # < 0.5: the worker leaves work
        "asset_out": both(period), "housing_out": both(period), "takeup_out": both(period),      # out of work
        "stay_out": both(period, 1.0),           # < 0.5: the household stays out of work
        # newly non-working in the window, out of work at L
        "asset_win": both(window), "housing_win": both(window), "takeup_win": both(window),
        "exit_win": both(window, 1.0),           # < 0.5: a worker leaves after a fall of earnings
        "apply_win": both(window),               # >= 0.5: the newly non-working applies
        "asset_early": np.zeros(early, order="F"), "housing_early": np.zeros(early, order="F"),
        "takeup_early": np.zeros(early, order="F"),                                              # early retirees
        "asset_ret": np.zeros(retired, order="F"), "housing_ret": np.zeros(retired, order="F"),
        "takeup_ret": np.zeros(retired, order="F"),                                              # retired
    }


# ---------------------------------------------------------------------------------------------
# Budgets and groups of the statuses

def out_budgets(m, t):
    """Households out of work in period t: non-labour income, both tiers when eligible."""
    tiers = 2.0 * float(math.floor(m.eligible_out[t - 1]) == 1)
    return budget_rule(m, t, m.nonlabour[t - 1, 0] + m.nonlabour[t - 1, 1], 0.0, tiers,
                       m.tier1_out[t - 1], m.tier2_out[t - 1])


def pension_budgets(m, t, net, gross, amount):
    """Pensioners at each average-earnings node: the net pension as income, one transfer tier
    when the gross pension is within the pensioners' income limit."""
    return budget_rule(m, t, net, 0.0, (gross <= m.income_limit_pension[t - 1]).astype(np.float64), amount)


def working_group(m, t, ev):
    """Workers of period t at every (average-earnings, log-earnings) node of both shock states,
    state 0's nodes first; ev[z] is the expected value of those in state z. Net earnings from the
    schedule, average earnings updated by this period's gross earnings, both transfer tiers when
    gross earnings are within the workers' income limit."""
    gross = exact.exp(np.concatenate(m.logearn_grid))[None, :]
    e_next = (m.avgearn_grid[:, None] * t + gross) / (t + 1)
    income = np.concatenate([m.net_earn[0][:, t - 1], m.net_earn[1][:, t - 1]])[None, :]
    scale = np.concatenate([m.log_work_scale[0] * np.ones(m.nL), m.log_work_scale[1] * np.ones(m.nL)])[None, :]
    tiers = 2 * (gross <= m.income_limit_work[t - 1]).astype(np.float64)
    transfer1 = np.concatenate([m.tier1_work[0][:, t - 1], m.tier1_work[1][:, t - 1]])[None, :]
    transfer2 = np.concatenate([m.tier2_work[0][:, t - 1], m.tier2_work[1][:, t - 1]])[None, :]
    every_node = np.zeros(m.nE, dtype=int)
    budgets = budget_rule(m, t, income[every_node], scale[every_node], tiers[every_node],
                          transfer1[every_node], transfer2[every_node])
    return group_slices(m, np.concatenate(ev, axis=2), e_next, budgets, m.survival[t - 1])


def early_retired_group(m, t, k, ev):
    """Early retirees (status 4) of period t in window column k (1-based): early pension from
    frozen average earnings, one transfer tier within the pensioners' income limit."""
    budgets = pension_budgets(m, t, m.early_net[:, k - 1], m.early_gross[:, k - 1], m.early_transfer[:, k - 1])
    return group_slices(m, ev, m.avgearn_grid[:, None], budgets, m.survival[t - 1])


def with_earnings_axis(x):
    """(nA, nE, nH) -> (nA, nE, 1, nH), the shape of values that do not depend on log earnings."""
    return x[:, :, None, :]


# ---------------------------------------------------------------------------------------------
# The phases

def solve_backward(m, threads, say):
    """The backward solution, period by period. Values of period t + 1 by status group (next)
    become continuations of period t: the expectation over next period's log earnings and shock
    state, the status decisions at the end of the period, survival, the bequest and discounting
    are done here; the solver adds the result as passed. Values and policies are arrays
    (asset, average earnings, log earnings, housing) per shock state. Within a period every
    group's continuation comes from next period's values only, so each period first forms the
    slices of all its groups (g) and then solves them together, one call per solver."""
    T, L, W = m.T, m.L, m.W
    pol = empty_policy(m)
    state_nodes = (slice(0, m.nL), slice(m.nL, 2 * m.nL))   # shock state s's nodes in groups of both
    # The earnings moves of every period before retirement, made once: work[s] and falling[s] for
    # workers in shock state s, out[s] for households out of work (their drift differs).
    working_periods = np.arange(1, L)
    move = {"work": [], "falling": [], "out": []}
    for z in (0, 1):
        to_state, falling = transitions(m, z, m.drift_work[working_periods - 1], working_periods)
        move["work"].append(to_state)
        move["falling"].append(falling)
        move["out"].append(transitions(m, z, m.drift_out[working_periods - 1], working_periods)[0])

    def in_period(moves, t):
        return [moves[0][:, :, t - 1], moves[1][:, :, t - 1]]

    cost = Cost()
    clock = time.perf_counter()
    nxt = {}
    for t in range(T, 0, -1):
        cur, g = {}, {}
        survival = m.survival[t - 1]
        if t > L:
            # Retired (status 5): pension from frozen average earnings, one transfer tier. Column
            # t - L, which in the last period is q = T - L; after period T there is only the bequest.
            stage = "retired"
            col = t - L
            budgets = pension_budgets(m, t, m.pension_net[:, col - 1], m.pension_gross[:, col - 1],
                                      m.pension_transfer[:, col - 1])
            if t == T:
                g["retired"] = group_slices(m, np.zeros((m.nA, m.nE, 1, m.nH)), m.avgearn_grid[:, None], budgets, 0.0)
            else:
                g["retired"] = group_slices(m, with_earnings_axis(nxt["VR"]), m.avgearn_grid[:, None], budgets,
                                            survival)
            r, c = solve_groups(m, g, threads)
            cost.add(c)
            for key, table in (("A", "asset_ret"), ("H", "housing_ret"), ("D", "takeup_ret")):
                pol[table][:, :, :, col - 1] = r["retired"][key][:, :, 0, :]
            cur["VR"] = r["retired"]["V"][:, :, 0, :]
        elif t == L:
            # Retirement period: every status lives through period L by its own rules and retires.
            stage = "retirement period"
            retired_next = with_earnings_axis(nxt["VR"])
            every_node = np.repeat(retired_next, m.nL, axis=2)   # workers' values do not depend on them
            g["work"] = working_group(m, t, [every_node, every_node])
            # Out of work (statuses 2 and 3): window column W, the same tables in both shock states.
            g["out"] = group_slices(m, retired_next, (m.avgearn_grid * t / (t + 1))[:, None], out_budgets(m, t),
                                    survival)
            g["early"] = early_retired_group(m, t, W, retired_next)
            r, c = solve_groups(m, g, threads)
            cost.add(c)
            for s in (0, 1):
                for key, table in (("A", "asset"), ("H", "housing"), ("D", "takeup")):
                    pol[table + "_work"][s][..., t - 1] = r["work"][key][:, :, state_nodes[s], :]
                    pol[table + "_win"][s][..., W - 1] = np.repeat(r["out"][key], m.nL, axis=2)
            cur["VW"] = r["work"]["V"]
            cur["VN"] = np.repeat(r["out"]["V"], 2 * m.nL, axis=2)
            cur["VN2"] = cur["VN"]
            for key, table in (("A", "asset_early"), ("H", "housing_early"), ("D", "takeup_early")):
                pol[table][:, :, :, W - 1] = r["early"][key][:, :, 0, :]
            cur["VR4"] = r["early"]["V"][:, :, 0, :]
        else:
            # Working life (t <= L - W) or pre-retirement window (L - W < t < L).
            in_window = t > L - W
            k = t - (L - W)                      # window column (1-based)
            stage = "window" if in_window else "working life"
            e_next = np.tile((m.avgearn_grid * t / (t + 1))[:, None], (1, m.nL))   # at every log-earnings node
            out_budget = out_budgets(m, t)       # the same in both shock states
            # Next period's values hold both shock states' nodes (nxt["VW"][:, :, state_nodes[s], :]
            # are shock state s's): what does not depend on the current state is done once for both.
            VW, VN, VN2 = nxt["VW"], nxt["VN"], nxt["VN2"]
            stays_at_work = VW >= VN2            # rather than leave (in the window: after a fall)
            best_at_exit = np.maximum(VW, VN2)
            returns_to_work = VW > VN
            gain_of_return = np.maximum(0, VW - VN)
            if in_window:
                stays_without_fall = VW >= VN    # a worker whose log earnings did not fall
                best_at_exit_without_fall = np.maximum(VW, VN)
            ev_work, ev_out, ev_win = [None, None], [None, None], [None, None]
            for s in (0, 1):
                # Working (status 1). At the end of the period a worker is forced out with
                # probability exit_prob or leaves by choice (status 2, newly non-working); in the
                # window a leaver whose log earnings did not fall below the threshold becomes
                # non-working (status 3) instead.
                exit_p = m.exit_prob[s, t - 1]
                moves = in_period(move["work"][s], t)
                leave_to_2 = (1 - exit_p) * best_at_exit + exit_p * VN2
                if in_window:
                    falling = in_period(move["falling"][s], t)
                    leave_to_3 = (1 - exit_p) * best_at_exit_without_fall + exit_p * VN
                    not_falling = [moves[0] - falling[0], moves[1] - falling[1]]
                    ev_work[s] = expect(leave_to_2, falling) + expect(leave_to_3, not_falling)
                    pol["exit_win"][s][..., k - 1] = stays_at_work[:, :, state_nodes[s], :]
                    pol["continue_work"][s][..., t - 1] = stays_without_fall[:, :, state_nodes[s], :]
                else:
                    ev_work[s] = expect(leave_to_2, moves)
                    pol["continue_work"][s][..., t - 1] = stays_at_work[:, :, state_nodes[s], :]

                # Out of work (status 3, and status 2 outside the window): a household that wants
                # to return to work finds a job with probability return_prob, otherwise stays out.
                ret_p = m.return_prob[s, t - 1]
                moves = in_period(move["out"][s], t)
                ev_out[s] = expect(VN + ret_p * gain_of_return, moves)
                pol["stay_out"][s][..., t - 1] = returns_to_work[:, :, state_nodes[s], :]

                # Newly non-working in the window (status 2): may apply for the early pension
                # (status 4 with probability award_prob, else 3), decided on this period's earnings.
                if in_window:
                    ev_apply = (m.award_prob[s] * with_earnings_axis(nxt["VR4"])
                                + (1 - m.award_prob[s]) * expect(VN, moves))
                    pol["apply_win"][s][..., k - 1] = ev_apply > ev_out[s]
                    ev_win[s] = np.maximum(ev_apply, ev_out[s])
            # The groups hold the nodes of both shock states, state 0's first.
            g["work"] = working_group(m, t, ev_work)
            g["out"] = group_slices(m, np.concatenate(ev_out, axis=2), np.hstack([e_next, e_next]), out_budget,
                                    survival)
            if in_window:
                g["win"] = group_slices(m, np.concatenate(ev_win, axis=2), np.hstack([e_next, e_next]), out_budget,
                                        survival)
                g["early"] = early_retired_group(m, t, k, with_earnings_axis(nxt["VR4"]))
            r, c = solve_groups(m, g, threads)
            cost.add(c)
            for s in (0, 1):
                for key, table in (("A", "asset"), ("H", "housing"), ("D", "takeup")):
                    pol[table + "_work"][s][..., t - 1] = r["work"][key][:, :, state_nodes[s], :]
                    pol[table + "_out"][s][..., t - 1] = r["out"][key][:, :, state_nodes[s], :]
                    if in_window:
                        pol[table + "_win"][s][..., k - 1] = r["win"][key][:, :, state_nodes[s], :]
            cur["VW"] = r["work"]["V"]
            cur["VN"] = r["out"]["V"]
            cur["VN2"] = r["win"]["V"] if in_window else cur["VN"]
            if in_window:
                for key, table in (("A", "asset_early"), ("H", "housing_early"), ("D", "takeup_early")):
                    pol[table][:, :, :, k - 1] = r["early"][key][:, :, 0, :]
                cur["VR4"] = r["early"]["V"][:, :, 0, :]
        nxt = cur
        say("  period %2d of %d  (age %d, %s)  %6.1f s\n" % (t, T, m.age[t - 1], stage, time.perf_counter() - clock))
    return pol, cost, time.perf_counter() - clock


def draw_shocks(m, p):
    """The random draws of the simulation. Every uniform input of cohort_run has its own stream
    of the seeded generator; normal numbers (log-earnings innovations and starting log earnings)
    come from uniforms by the inverse normal."""
    N, T = m.N, m.T
    draws = {}
    u = uniform_draws(p.seed, range(1, 6), N, 1)[:, 0, :]    # streams 1 .. 5: one per household
    draws["start_assets"] = u[:, 0]
    draws["start_status"] = u[:, 1]
    draws["start_housing"] = u[:, 2]
    draws["start_shock"] = u[:, 3]
    draws["start_logearn"] = np.minimum(m.logearn_hi, np.maximum(
        m.logearn_lo, math.log(p.start_earnings) + p.start_sd * normal(u[:, 4])))
    u = uniform_draws(p.seed, range(6, 12), N, T)            # streams 6 .. 11: per household and period
    draws["innovation"] = p.earn_sd * normal(u[:, :, 0])
    for i, name in enumerate(("exit", "return", "survival", "award", "shock"), start=1):
        draws[name] = u[:, :, i]
    return draws


def run(**overrides) -> dict:
    """Run the example with any parameters of Parameters overridden; see the module's help."""
    p = Parameters.with_overrides(**overrides)

    def say(text):
        if not p.quiet:
            print(text, end="", flush=True)

    m = set_up_model(p)
    say("Solving %d periods backward (%d asset nodes, %d choices, %d housing values, %d x 2 log-earnings and "
        "%d average-earnings nodes)\n" % (m.T, m.nA, m.nC, m.nH, m.nL, m.nE))
    pol, cost, solve_seconds = solve_backward(m, p.threads, say)
    say("Solved in %.2f s: %d slices (%d plain, %d screen, %d tiered) in %d solver calls\n"
        % (solve_seconds, sum(cost.slices), *cost.slices, sum(cost.calls)))
    say("  of which the solver calls %.2f s and the rest of the example %.2f s\n"
        % (cost.seconds, solve_seconds - cost.seconds))

    clock = time.perf_counter()
    draws = draw_shocks(m, p)
    draw_seconds = time.perf_counter() - clock
    say("Drew the random numbers in %.2f s\n" % draw_seconds)

    say("Simulating %d households with cohort_run ...\n" % m.N)
    clock = time.perf_counter()
    panel, summary = lifecycle_core.cohort_run(**simulation_inputs(m, pol, draws), panel="packed",
                                               threads=p.threads)   # (N, 15, T)
    sim_seconds = time.perf_counter() - clock
    say("Simulated in %.2f s\n\n" % sim_seconds)

    profiles = age_profiles(panel, m)
    say("".join(line + "\n" for line in report_lines(profiles, summary, m)))
    if p.output_dir:
        os.makedirs(p.output_dir, exist_ok=True)
        csv = os.path.join(p.output_dir, "lifecycle_profiles.csv")
        write_age_profiles(csv, profiles)
        say("Wrote %s\n" % csv)
        png = os.path.join(p.output_dir, "lifecycle_profiles.png")
        plot_age_profiles(csv, png)
        say("Wrote %s\n" % png)
    say("Total: solving %.2f s, drawing %.2f s, simulating %.2f s\n" % (solve_seconds, draw_seconds, sim_seconds))

    seconds = {"solve": solve_seconds, "solver_calls": cost.seconds, "draws": draw_seconds, "simulate": sim_seconds}
    return {"m": m, "policy": pol, "panel": panel, "summary": summary, "profiles": profiles,
            "seconds": seconds, "calls": cost.calls, "slices": cost.slices, "draws": draws}


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog="Every parameter of Parameters is an option: --n-agents 2000, "
                                            "--work-factor 0.85 0.65, ...")
    for f in dataclasses.fields(Parameters):
        flag = "--" + f.name.replace("_", "-")
        if f.type is bool:
            parser.add_argument(flag, action="store_true", default=None)
        elif str(f.type).startswith("typing.Tuple"):
            parser.add_argument(flag, type=float, nargs="+", metavar="X")
        else:
            parser.add_argument(flag, type=f.type if f.type in (int, float, str) else float)
    args = parser.parse_args(argv)
    overrides = {k: (tuple(v) if isinstance(v, list) else v) for k, v in vars(args).items() if v is not None}
    run(**overrides)
    return 0


if __name__ == "__main__":
    sys.exit(main())
