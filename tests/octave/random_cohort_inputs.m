function [args, position] = random_cohort_inputs(s)
% The 117 inputs of a cohort_run call of shape s (fields N, T, L, q, W, S, nL, nA, nE, nH):
% smooth policy tables of the usual shapes, yes/no tables, starting weights that add up to 1 and
% draws uniform on (0, 1). Per-period inputs and period tables cover all T periods, window inputs
% W columns, retired inputs max(T, q) columns. The inputs are set by name and put in call order by cohort_run_inputs, so
% a name that is not cohort_run's fails here.
  state = rand('state');
  rand('state', 1);
  P = max(s.T, 1); Wc = max(s.W, 1); Rc = max([s.T, s.q, 1]);
  ag = linspace(0, 400, s.nA)'; eg = linspace(0, 300, s.nE)';
  yg0 = linspace(2, 5.5, s.nL)'; yg1 = linspace(1.5, 5, s.nL)';
  hg = linspace(20, 20 + 25 * (s.nH - 1), s.nH)';

  f = struct('n_agents', s.N, 'n_periods', s.T, 'retirement_period', s.L, 'final_column', s.q, ...
             'window_length', s.W, 'late_drift_periods', s.S, 'n_log_earnings', s.nL, ...
             'n_assets', s.nA, 'n_average_earnings', s.nE, 'n_housing', s.nH);
  f.asset_upper_bound = 380; f.gross_return = 1.02; f.asset_lower_bound = 0;
  f.forced_exit_probability_shock0 = repmat(0.03, P, 1);
  f.forced_exit_probability_shock1 = repmat(0.06, P, 1);
  f.return_probability_shock0 = repmat(0.45, P, 1);
  f.return_probability_shock1 = repmat(0.35, P, 1);
  f.start_non_working_share = 0.2; f.start_shock_probability = 0.15;
  f.asset_grid = ag; f.average_earnings_grid = eg;
  f.start_asset_weights_working = distribution(s.nA); f.start_asset_weights_other = distribution(s.nA);
  f.log_earnings_grid_shock0 = yg0; f.log_earnings_grid_shock1 = yg1; f.housing_grid = hg;

  for name = {'asset_policy_working_shock0', 'asset_policy_non_working_shock0', ...
              'asset_policy_working_shock1', 'asset_policy_non_working_shock1'}
    f.(name{1}) = asset_table(s, ag, eg, yg0, P);
  end
  for name = {'asset_policy_window_shock0', 'asset_policy_window_shock1'}
    f.(name{1}) = asset_table(s, ag, eg, yg0, Wc);
  end
  f.asset_policy_early_retired = asset_table(setfield(s, 'nL', 1), ag, eg, 0, Wc);
  f.asset_policy_retired = asset_table(setfield(s, 'nL', 1), ag, eg, 0, Rc);
  for name = {'housing_policy_working_shock0', 'housing_policy_non_working_shock0', ...
              'housing_policy_working_shock1', 'housing_policy_non_working_shock1'}
    f.(name{1}) = housing_table(s, hg, P);
  end
  for name = {'housing_policy_window_shock0', 'housing_policy_window_shock1'}
    f.(name{1}) = housing_table(s, hg, Wc);
  end
  f.housing_policy_early_retired = housing_table(setfield(s, 'nL', 1), hg, Wc);
  f.housing_policy_retired = housing_table(setfield(s, 'nL', 1), hg, Rc);
  cells = s.nA * s.nE * s.nL * s.nH;
  for name = {'continuation_choice_shock0', 'stay_out_choice_shock0', 'continuation_choice_shock1', ...
              'stay_out_choice_shock1', 'take_up_working_shock0', 'take_up_non_working_shock0', ...
              'take_up_working_shock1', 'take_up_non_working_shock1'}
    f.(name{1}) = rand(cells * P, 1);
  end
  f.continuation_choice_shock0 = f.continuation_choice_shock0 + 0.25;
  f.continuation_choice_shock1 = f.continuation_choice_shock1 + 0.25;
  for name = {'exit_choice_shock0', 'exit_choice_shock1', 'application_choice_shock0', ...
              'application_choice_shock1', 'take_up_window_shock0', 'take_up_window_shock1'}
    f.(name{1}) = rand(cells * Wc, 1);
  end
  f.take_up_early_retired = rand(s.nA * s.nE * s.nH * Wc, 1);
  f.take_up_retired = rand(s.nA * s.nE * s.nH * Rc, 1);

  f.net_earnings_shock0 = repmat(0.7 * exp(yg0), P, 1);
  f.net_earnings_shock1 = repmat(0.72 * exp(yg1) + 1, P, 1);
  f.tier1_amount_working_shock0 = repmat(5, s.nL * P, 1);
  f.tier1_amount_working_shock1 = repmat(6, s.nL * P, 1);
  f.tier2_amount_working_shock0 = repmat(0.02 * exp(yg0) + 2, P, 1);
  f.tier2_amount_working_shock1 = repmat(0.02 * exp(yg1) + 2.5, P, 1);
  f.net_pension_early_retired = repmat(0.25 * eg + 4, Wc, 1);
  f.gross_pension_early_retired = repmat(0.32 * eg + 5, Wc, 1);
  f.transfer_amount_early_retired = repmat(3.5, s.nE * Wc, 1);
  f.net_pension_retired = repmat(0.3 * eg + 5, Rc, 1);
  f.gross_pension_retired = repmat(0.4 * eg + 6, Rc, 1);
  f.transfer_amount_retired = repmat(4, s.nE * Rc, 1);
  f.tier1_amount_non_working = repmat(6, P, 1); f.tier2_amount_non_working = repmat(3, P, 1);
  f.tier1_asset_limit = repmat(30, P, 1); f.tier2_asset_limit = 60;
  f.working_income_limit = repmat(exp(3.2), P, 1); f.pension_income_limit = repmat(60, P, 1);
  f.transfer_eligibility = 0.5 + (mod(0:P - 1, 3) ~= 0)';
  f.survival_probability = 0.999 - 0.0004 * (0:P - 1)';
  f.non_labour_income = [repmat(5, max(s.L, 1), 1), repmat(2, max(s.L, 1), 1)];
  f.outlay = ones(P, 1);
  f.award_probability_shock0 = 0.6; f.award_probability_shock1 = 0.5;
  f.early_drift_working = 0.02; f.late_drift_working = -0.01;
  f.early_drift_other = -0.03; f.late_drift_other = -0.04;
  f.shock_shift = 0.3; f.log_earnings_lower_bound = 2; f.log_earnings_upper_bound = 5.5;
  f.log_earnings_innovation = 0.4 * (rand(s.N, P) - 0.5);
  f.start_asset_draw = rand(s.N, 1); f.start_log_earnings = 3 + 1.5 * rand(s.N, 1);
  f.start_status_draw = rand(s.N, 1);
  for name = {'forced_exit_draw', 'return_draw', 'survival_draw', 'award_draw', 'shock_draw'}
    f.(name{1}) = rand(s.N, P);
  end
  f.moving_cost = 3; f.earnings_change_threshold = -0.05;
  f.start_housing_weights_working = distribution(s.nH); f.start_housing_weights_other = distribution(s.nH);
  f.start_housing_draw = rand(s.N, 1); f.start_shock_draw = rand(s.N, 1);
  f.shock_exit_probability = repmat(0.3, P, 1); f.shock_entry_probability = repmat(0.1, P, 1);
  rand('state', state);
  % The money of these tables is small (log earnings 1.5 .. 5.5): a synthetic scale on purpose.
  was = warning('off', 'cohort_run_inputs:moneyScale');
  [args, position] = cohort_run_inputs(f);
  warning(was);
end

function w = distribution(n)
% Random weights of n categories that add up to 1, as the front door demands.
  w = rand(n, 1);
  w = w / sum(w);
end

function t = asset_table(s, ag, eg, yg, columns)
  [a, e, y] = ndgrid(ag, eg, yg);
  block = 0.7 * a + 0.05 * e + 8 * y - 10;
  t = repmat(block(:), s.nH * columns, 1) + 10 * (rand(numel(block) * s.nH * columns, 1) - 0.5);
end

function t = housing_table(s, hg, columns)
  [i1, i2, ~, j] = ndgrid(0:s.nA - 1, 0:s.nE - 1, 1:s.nL, 0:s.nH - 1);
  wanted = min(s.nH - 1, floor((floor(i1 * s.nH / s.nA) + floor(i2 * 2 / s.nE) + j) / 2)) + 1;
  block = hg(wanted(:));
  n = numel(block) * columns;
  t = repmat(block, columns, 1) - 0.9 + 1.4 * rand(n, 1) + 15 * (rand(n, 1) < 0.04);
end
