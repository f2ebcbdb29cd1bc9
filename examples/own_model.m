% own_model.m - a model of one's own in twenty lines (docs/own_model.md): five periods, three of
% work on 30000 a year and two retired on 15000, saving at 2% under CRRA utility; solved backwards
% with period_solve_plain and simulated for 1000 households with cohort_run. Money in currency
% units. Runs in Octave and MATLAB with the built modules (and the front doors beside them) on
% the path.
T = 5; L = 3; income = [30000 30000 30000 15000 15000]; beta = 0.96; n = 41;
a = linspace(0, 60000, n)';                        % assets, also the grid of choices
[bracket_index, bracket_weight] = choice_brackets(a, a);
solver = struct('asset_grid', a, 'choice_grid', a, 'n_asset', n, 'n_choice', n, ...
                'gross_return', 1.02, 'sigma', 2, 'log_consumption_scale', 0, 'outlay', 0, ...
                'utility_scale', 1, 'housing_grid', 0, 'n_housing', 1, 'alpha', 1, ...
                'housing_shift', 1, 'moving_cost', 0, 'bracket_index', bracket_index, ...
                'bracket_weight', bracket_weight);
value = zeros(n, 1); policy = zeros(n, T);
for t = T:-1:1                                     % backwards: nothing is left after period T
  solver.continuation = beta * value; solver.income = income(t);
  in = period_solve_inputs('plain', solver);
  [value, policy(:, t)] = period_solve_plain(in{:});
end
s = cohort_run_defaults(struct('n_agents', 1000, 'n_periods', T, 'retirement_period', L, ...
                               'n_log_earnings', 2, 'n_assets', n, 'n_average_earnings', 2));
s.asset_grid = a; s.gross_return = 1.02; s.asset_lower_bound = 0; s.asset_upper_bound = a(end);
s.net_earnings_shock0(:) = income(1); s.net_pension_retired(:) = income(T);
s.asset_policy_working_shock0 = repmat(reshape(policy(:, 1:L), n, 1, 1, 1, L), [1 2 2]);
s.asset_policy_retired = repmat(reshape(policy(:, L + 1:T), n, 1, 1, T - L), [1 2]);
in = cohort_run_inputs(s);
v = panel_variables(cohort_run(in{:}, 'Panel', 'packed'), 1000, T);
fprintf('period %d: mean assets %6.0f, consumption %6.0f\n', [1:T; mean(v.assets); mean(v.consumption)]);
