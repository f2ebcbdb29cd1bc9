% one_period.m - solves one period of a small household problem with each of the three period
% solvers and prints the value and the choices of a few states. Runs in Octave and MATLAB with
% the built modules on the path.

% Grids: current assets, the finer grid of next-period asset choices, housing values.
asset_grid   = linspace(0, 40, 21)';
choice_grid  = linspace(0, 40, 401)';
housing_grid = [2; 5; 9];
n_asset = int32(numel(asset_grid));
n_choice = int32(numel(choice_grid));
n_housing = int32(numel(housing_grid));

% Where each choice point lies on the asset grid (the solvers read the continuation there).
[bracket_index, bracket_weight] = choice_brackets(asset_grid, choice_grid);

% Preferences and prices of the period.
income = 8; gross_return = 1.03; sigma = 2; log_consumption_scale = 0; outlay = 1.5;
utility_scale = 1; alpha = 0.8; housing_shift = 0.5; moving_cost = 1.0;

% A continuation value increasing and concave in assets, higher for bigger houses.
continuation = -30 ./ (1 + asset_grid) * ones(1, numel(housing_grid)) + 0.2 * (0:numel(housing_grid) - 1);

[value, asset_choice, housing_choice] = period_solve_plain(continuation, asset_grid, choice_grid, ...
    n_asset, n_choice, income, gross_return, sigma, log_consumption_scale, outlay, utility_scale, ...
    housing_grid, n_housing, alpha, housing_shift, moving_cost, bracket_index, bracket_weight);

% An asset-tested transfer of 3 for households that keep at most 5 in assets.
transfer = 3; log_transfer_factor = -0.05;
threshold = int32(sum(choice_grid <= 5));
[value_s, asset_s, housing_s, declined_s] = period_solve_screen(continuation, asset_grid, choice_grid, ...
    threshold, [], n_asset, n_choice, income, log_consumption_scale, gross_return, transfer, sigma, ...
    outlay, utility_scale, housing_grid, n_housing, alpha, housing_shift, moving_cost, ...
    log_transfer_factor, bracket_index, bracket_weight);

% Two tiers: the full transfer up to 5, a band paying 1 up to 10.
band_transfer = 1;
threshold_high = int32(sum(choice_grid <= 10));
[value_t, asset_t, housing_t, declined_t] = period_solve_tiered(continuation, asset_grid, choice_grid, ...
    threshold, threshold_high, [], n_asset, n_choice, income, log_consumption_scale, gross_return, ...
    transfer, band_transfer, sigma, outlay, utility_scale, housing_grid, n_housing, alpha, ...
    housing_shift, moving_cost, log_transfer_factor, bracket_index, bracket_weight);

fprintf('State: assets, current house | plain: value, saving, house | screen | tiered (declined)\n');
for o = [1 3 6 11 21]
  j = 2;
  fprintf('%6.1f %4.0f | %8.4f %6.2f %3.0f | %8.4f %6.2f %3.0f | %8.4f %6.2f %3.0f (%d)\n', ...
          asset_grid(o), housing_grid(j), value(o, j), asset_choice(o, j), housing_choice(o, j), ...
          value_s(o, j), asset_s(o, j), housing_s(o, j), value_t(o, j), asset_t(o, j), ...
          housing_t(o, j), declined_t(o, j));
end
