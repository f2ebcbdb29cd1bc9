function s = simulation_inputs(m, pol, draws)
% SIMULATION_INPUTS  The inputs of cohort_run as a struct of named fields, from the example's model.
%   s = simulation_inputs(m, pol, draws) takes the model m, the policy tables pol of the backward
%   solution and the random draws of the simulation; cohort_run_inputs(s) puts them in call
%   order: [panel, summary] = cohort_run(in{:}) with in = cohort_run_inputs(s). The fields are
%   the input names of "help cohort_run", listed here under its headings.
%   Table shapes: period tables nA x nE x nL x nH x T, window tables nA x nE x nL x nH x W,
%   early-retiree tables nA x nE x nH x W, retired tables nA x nE x nH x (T - L). Shock-state
%   variants: {1} of the model's cells is shock state 0, {2} shock state 1.

% Sizes and stages (passed as int32 by cohort_run_inputs)
s.n_agents = m.N;
s.n_periods = m.T;
s.retirement_period = m.L;
s.final_column = m.q;                  % retired-table column of the last period
s.window_length = m.W;
s.late_drift_periods = m.S;            % periods up to L with the late earnings drift
s.n_log_earnings = m.nL;
s.n_assets = m.nA;
s.n_average_earnings = m.nE;
s.n_housing = m.nH;

% Budget and bounds
s.asset_upper_bound = m.asset_grid(end);
s.gross_return = m.gross_return;
s.asset_lower_bound = m.asset_grid(1);
s.outlay = m.outlay;
s.moving_cost = m.moving_cost;

% Grids
s.asset_grid = m.asset_grid;
s.average_earnings_grid = m.avgearn_grid;
s.log_earnings_grid_shock0 = m.logearn_grid{1};
s.log_earnings_grid_shock1 = m.logearn_grid{2};
s.housing_grid = m.housing_grid;

% Starting state
s.start_non_working_share = m.share_start_out;  % share starting out of work (status 3)
s.start_shock_probability = m.start_shock;
s.start_asset_weights_working = m.start_asset_weights(:, 1);
s.start_asset_weights_other = m.start_asset_weights(:, 2);
s.start_asset_draw = draws.start_assets;
s.start_log_earnings = draws.start_logearn;    % values, not draws
s.start_status_draw = draws.start_status;
s.start_housing_weights_working = m.start_housing_weights(:, 1);
s.start_housing_weights_other = m.start_housing_weights(:, 2);
s.start_housing_draw = draws.start_housing;
s.start_shock_draw = draws.start_shock;

% Earnings process
s.early_drift_working = m.drift_phases_work(1);
s.late_drift_working = m.drift_phases_work(2);
s.early_drift_other = m.drift_phases_out(1);
s.late_drift_other = m.drift_phases_out(2);
s.shock_shift = m.shock_shift;
s.log_earnings_lower_bound = m.logearn_lo;
s.log_earnings_upper_bound = m.logearn_hi;
s.log_earnings_innovation = draws.innovation;  % N x T
s.earnings_change_threshold = m.fall_threshold;  % change of log earnings that counts as a fall
s.shock_exit_probability = m.p_leave_shock;
s.shock_entry_probability = m.p_enter_shock;
s.shock_draw = draws.shock;

% Working agents (yes/no tables: < 0.5 leaves work; take-up: <= 0.5 claims the transfer)
s.forced_exit_probability_shock0 = m.exit_prob(1, :)';
s.forced_exit_probability_shock1 = m.exit_prob(2, :)';
s.asset_policy_working_shock0 = pol.asset_work{1};
s.asset_policy_working_shock1 = pol.asset_work{2};
s.continuation_choice_shock0 = pol.continue_work{1};
s.continuation_choice_shock1 = pol.continue_work{2};
s.tier1_amount_working_shock0 = m.tier1_work{1};  % by log earnings, nL x T
s.tier1_amount_working_shock1 = m.tier1_work{2};
s.net_earnings_shock0 = m.net_earn{1};           % by log earnings, nL x T
s.net_earnings_shock1 = m.net_earn{2};
s.housing_policy_working_shock0 = pol.housing_work{1};
s.housing_policy_working_shock1 = pol.housing_work{2};
s.forced_exit_draw = draws.exit;
s.take_up_working_shock0 = pol.takeup_work{1};
s.take_up_working_shock1 = pol.takeup_work{2};
s.tier2_amount_working_shock0 = m.tier2_work{1};  % by log earnings, nL x T
s.tier2_amount_working_shock1 = m.tier2_work{2};

% Non-working agents (stay-out tables: < 0.5 stays out of work)
s.return_probability_shock0 = m.return_prob(1, :)';
s.return_probability_shock1 = m.return_prob(2, :)';
s.asset_policy_non_working_shock0 = pol.asset_out{1};
s.asset_policy_non_working_shock1 = pol.asset_out{2};
s.stay_out_choice_shock0 = pol.stay_out{1};
s.stay_out_choice_shock1 = pol.stay_out{2};
s.tier1_amount_non_working = m.tier1_out;        % by period
s.non_labour_income = m.nonlabour;              % L x 2
s.transfer_eligibility = m.eligible_out;        % eligible when 1 <= value < 2
s.housing_policy_non_working_shock0 = pol.housing_out{1};
s.housing_policy_non_working_shock1 = pol.housing_out{2};
s.return_draw = draws.return;
s.take_up_non_working_shock0 = pol.takeup_out{1};
s.take_up_non_working_shock1 = pol.takeup_out{2};
s.tier2_amount_non_working = m.tier2_out;

% Pre-retirement window (newly non-working; statuses 2 and 3 at L)
s.asset_policy_window_shock0 = pol.asset_win{1};
s.asset_policy_window_shock1 = pol.asset_win{2};
s.exit_choice_shock0 = pol.exit_win{1};         % < 0.5: the worker leaves after a fall of log earnings
s.exit_choice_shock1 = pol.exit_win{2};
s.application_choice_shock0 = pol.apply_win{1};  % >= 0.5: applies for an early pension
s.application_choice_shock1 = pol.apply_win{2};
s.award_probability_shock0 = m.award_prob(1);
s.award_probability_shock1 = m.award_prob(2);
s.housing_policy_window_shock0 = pol.housing_win{1};
s.housing_policy_window_shock1 = pol.housing_win{2};
s.award_draw = draws.award;
s.take_up_window_shock0 = pol.takeup_win{1};
s.take_up_window_shock1 = pol.takeup_win{2};

% Early retirees (window schedules nE x W)
s.asset_policy_early_retired = pol.asset_early;
s.transfer_amount_early_retired = m.early_transfer;
s.net_pension_early_retired = m.early_net;
s.gross_pension_early_retired = m.early_gross;
s.housing_policy_early_retired = pol.housing_early;
s.take_up_early_retired = pol.takeup_early;

% Retired (retired schedules nE x (T - L))
s.asset_policy_retired = pol.asset_ret;
s.transfer_amount_retired = m.pension_transfer;
s.net_pension_retired = m.pension_net;
s.gross_pension_retired = m.pension_gross;
s.housing_policy_retired = pol.housing_ret;
s.take_up_retired = pol.takeup_ret;

% Survival
s.survival_probability = m.survival;             % from t to t + 1
s.survival_draw = draws.survival;

% Transfer limits
s.tier1_asset_limit = m.asset_limit1;           % by period
s.working_income_limit = m.income_limit_work;    % on gross earnings
s.pension_income_limit = m.income_limit_pension;  % on gross pension
s.tier2_asset_limit = m.asset_limit2;
end
