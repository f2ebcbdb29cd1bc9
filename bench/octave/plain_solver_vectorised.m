function [value, asset_choice, housing_choice] = plain_solver_vectorised(continuation, asset_grid, ...
    choice_grid, n_asset, n_choice, income, gross_return, sigma, log_consumption_scale, outlay, ...
    utility_scale, housing_grid, n_housing, alpha, housing_shift, moving_cost, bracket_index, bracket_weight)
% The plain period solver written as idiomatic vectorised MATLAB/Octave, for comparison with the
% compiled module: for each current house, every (asset node, next house, choice point) at once.
  nA = double(n_asset); nC = double(n_choice); nH = double(n_housing);
  floor_c = double(single(1e-30));
  k = exp(log_consumption_scale); e = 1 - sigma;
  utility = @(c, h) ((((c .* k) .^ alpha) .* ((h + housing_shift) .^ (1 - alpha))) .* utility_scale) .^ e ./ e;
  floor_utility = utility(floor_c, housing_grid(1));
  i = double(bracket_index(:)');
  lower = continuation(i, 1:nH)';                                   % nH x nC
  weighted = ((continuation(i + 1, 1:nH) - continuation(i, 1:nH)) .* bracket_weight(:))';
  g = reshape(choice_grid(1:nC), 1, 1, nC);
  value = zeros(size(continuation)); asset_choice = value; housing_choice = value;
  for j = 1:nH
    move = (housing_grid(j) - housing_grid(1:nH)') - moving_cost;  % 1 x nH
    move(j) = 0;
    cash = ((income - outlay) + gross_return .* asset_grid(1:nA)) + move;  % nA x nH
    c = cash - g;                                                    % nA x nH x nC
    % Feasible: the column passes the column affordability test and no earlier point was infeasible.
    feasible = cumprod(c >= floor_c, 3) & (cash - choice_grid(1) >= 0);
    v = (utility(c, housing_grid(j)) + reshape(lower, 1, nH, nC)) + reshape(weighted, 1, nH, nC);
    v(~feasible) = floor_utility;
    [best, m] = max(v, [], 2);                                       % over next houses
    [top, s] = max(best, [], 3);                                     % over choice points
    value(1:nA, j) = top;
    asset_choice(1:nA, j) = choice_grid(s);
    housing_choice(1:nA, j) = housing_grid(m(sub2ind([nA 1 nC], (1:nA)', ones(nA, 1), s(:))));
  end
end
