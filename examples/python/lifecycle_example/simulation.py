"""The inputs of cohort_run, by the names of its interface table (help(lifecycle_core.cohort_run)),
from the example's model, policy tables and random draws.

Table shapes: period tables (nA, nE, nL, nH, T), window tables (nA, nE, nL, nH, W), early-retiree
tables (nA, nE, nH, W), retired tables (nA, nE, nH, T - L); [0] of the model's pairs is shock
state 0, [1] shock state 1. Draw matrices are (N, T), the one-per-household draws (N,).
"""


def simulation_inputs(m, pol, draws) -> dict:
    s = {}
    # Sizes and stages
    s["n_agents"] = m.N
    s["n_periods"] = m.T
    s["retirement_period"] = m.L
    s["final_column"] = m.q                 # retired-table column of the last period
    s["window_length"] = m.W
    s["late_drift_periods"] = m.S           # periods up to L with the late earnings drift
    s["n_log_earnings"] = m.nL
    s["n_assets"] = m.nA
    s["n_average_earnings"] = m.nE
    s["n_housing"] = m.nH

    # Budget and bounds
    s["asset_upper_bound"] = m.asset_grid[-1]
    s["gross_return"] = m.gross_return
    s["asset_lower_bound"] = m.asset_grid[0]
    s["outlay"] = m.outlay
    s["moving_cost"] = m.moving_cost

    # Grids
    s["asset_grid"] = m.asset_grid
    s["average_earnings_grid"] = m.avgearn_grid
    s["log_earnings_grid_shock0"] = m.logearn_grid[0]
    s["log_earnings_grid_shock1"] = m.logearn_grid[1]
    s["housing_grid"] = m.housing_grid

    # Starting state
    s["start_non_working_share"] = m.share_start_out   # share starting out of work (status 3)
    s["start_shock_probability"] = m.start_shock
    s["start_asset_weights_working"] = m.start_asset_weights[:, 0]
    s["start_asset_weights_other"] = m.start_asset_weights[:, 1]
    s["start_asset_draw"] = draws["start_assets"]
    s["start_log_earnings"] = draws["start_logearn"]     # values, not draws
    s["start_status_draw"] = draws["start_status"]
    s["start_housing_weights_working"] = m.start_housing_weights[:, 0]
    s["start_housing_weights_other"] = m.start_housing_weights[:, 1]
    s["start_housing_draw"] = draws["start_housing"]
    s["start_shock_draw"] = draws["start_shock"]

    # Earnings process
    s["early_drift_working"] = m.drift_phases_work[0]
    s["late_drift_working"] = m.drift_phases_work[1]
    s["early_drift_other"] = m.drift_phases_out[0]
    s["late_drift_other"] = m.drift_phases_out[1]
    s["shock_shift"] = m.shock_shift
    s["log_earnings_lower_bound"] = m.logearn_lo
    s["log_earnings_upper_bound"] = m.logearn_hi
    s["log_earnings_innovation"] = draws["innovation"]   # (N, T)
    s["earnings_change_threshold"] = m.fall_threshold    # change of log earnings that counts as a fall
    s["shock_exit_probability"] = m.p_leave_shock
    s["shock_entry_probability"] = m.p_enter_shock
    s["shock_draw"] = draws["shock"]

    # Working agents (yes/no tables: < 0.5 leaves work; take-up: <= 0.5 claims the transfer)
    for z in (0, 1):
        s[f"forced_exit_probability_shock{z}"] = m.exit_prob[z, :]
        s[f"asset_policy_working_shock{z}"] = pol["asset_work"][z]
        s[f"continuation_choice_shock{z}"] = pol["continue_work"][z]
        s[f"tier1_amount_working_shock{z}"] = m.tier1_work[z]   # by log earnings, (nL, T)
        s[f"net_earnings_shock{z}"] = m.net_earn[z]             # by log earnings, (nL, T)
        s[f"housing_policy_working_shock{z}"] = pol["housing_work"][z]
        s[f"take_up_working_shock{z}"] = pol["takeup_work"][z]
        s[f"tier2_amount_working_shock{z}"] = m.tier2_work[z]   # by log earnings, (nL, T)
    s["forced_exit_draw"] = draws["exit"]

    # Non-working agents (stay-out tables: < 0.5 stays out of work)
    for z in (0, 1):
        s[f"return_probability_shock{z}"] = m.return_prob[z, :]
        s[f"asset_policy_non_working_shock{z}"] = pol["asset_out"][z]
        s[f"stay_out_choice_shock{z}"] = pol["stay_out"][z]
        s[f"housing_policy_non_working_shock{z}"] = pol["housing_out"][z]
        s[f"take_up_non_working_shock{z}"] = pol["takeup_out"][z]
    s["tier1_amount_non_working"] = m.tier1_out        # by period
    s["non_labour_income"] = m.nonlabour                # (L, 2)
    s["transfer_eligibility"] = m.eligible_out          # eligible when 1 <= value < 2
    s["return_draw"] = draws["return"]
    s["tier2_amount_non_working"] = m.tier2_out

    # Pre-retirement window (newly non-working; statuses 2 and 3 at L)
    for z in (0, 1):
        s[f"asset_policy_window_shock{z}"] = pol["asset_win"][z]
        s[f"exit_choice_shock{z}"] = pol["exit_win"][z]          # < 0.5: leaves after a fall of log earnings
        s[f"application_choice_shock{z}"] = pol["apply_win"][z]  # >= 0.5: applies for an early pension
        s[f"award_probability_shock{z}"] = m.award_prob[z]
        s[f"housing_policy_window_shock{z}"] = pol["housing_win"][z]
        s[f"take_up_window_shock{z}"] = pol["takeup_win"][z]
    s["award_draw"] = draws["award"]

    # Early retirees (window schedules (nE, W))
    s["asset_policy_early_retired"] = pol["asset_early"]
    s["transfer_amount_early_retired"] = m.early_transfer
    s["net_pension_early_retired"] = m.early_net
    s["gross_pension_early_retired"] = m.early_gross
    s["housing_policy_early_retired"] = pol["housing_early"]
    s["take_up_early_retired"] = pol["takeup_early"]

    # Retired (retired schedules (nE, T - L))
    s["asset_policy_retired"] = pol["asset_ret"]
    s["transfer_amount_retired"] = m.pension_transfer
    s["net_pension_retired"] = m.pension_net
    s["gross_pension_retired"] = m.pension_gross
    s["housing_policy_retired"] = pol["housing_ret"]
    s["take_up_retired"] = pol["takeup_ret"]

    # Survival
    s["survival_probability"] = m.survival              # from t to t + 1
    s["survival_draw"] = draws["survival"]

    # Transfer limits
    s["tier1_asset_limit"] = m.asset_limit1             # by period
    s["working_income_limit"] = m.income_limit_work     # on gross earnings
    s["pension_income_limit"] = m.income_limit_pension  # on gross pension
    s["tier2_asset_limit"] = m.asset_limit2
    return s
