function test_own_model()
% examples/own_model.m, the model of docs/own_model.md, runs as a user runs it and simulates what
% it solved: every household lives the same deterministic life, each period's assets are the
% solver's choice at the last period's, consumption is the budget's residual (income plus the
% return on assets less the assets kept), and nothing warns (money in currency units).
  here = fileparts(mfilename('fullpath'));
  lastwarn('');
  % The script's variables (a, policy, income, T, L, v) land in this workspace.
  printed = evalc('run(fullfile(here, ''..'', ''..'', ''examples'', ''own_model.m''))');
  [message, identifier] = lastwarn();
  assert(isempty(identifier) && isempty(message), 'the model warns: %s (%s)', message, identifier);
  assert(numel(strfind(printed, 'period ')) == T, 'the example does not print one line per period');

  N = 1000;
  assert(isequal(size(v.assets), [N T]) && all(all(v.assets == v.assets(1, :))) && ...
         all(all(v.consumption == v.consumption(1, :))), 'the households do not all live the same life');
  assert(all(all(v.alive == 1)) && isequal(v.status(1, :), [1 1 1 5 5]) && all(v.transfer(:) == 0), ...
         'statuses, survival or transfers are not the model''s');
  path_assets = zeros(1, T);
  for t = 1:T - 1
    path_assets(t + 1) = interp1(a, policy(:, t), path_assets(t));
  end
  assert(max(abs(v.assets(1, :) - path_assets)) < 1e-9, 'the simulated assets are not the solved choices');
  kept = [path_assets(2:T), interp1(a, policy(:, T), path_assets(T))];
  assert(max(abs(v.consumption(1, :) - (income + 1.02 * path_assets - kept))) < 1e-9, ...
         'consumption is not the budget''s residual');
  % Saving for retirement: assets rise while working, fall after, and nothing is left at the end.
  assert(all(diff(path_assets(1:L + 1)) > 0) && path_assets(T) < path_assets(L + 1) && kept(T) == 0, ...
         'the life-cycle profile of assets is not hump-shaped');
  fprintf('test_own_model: all checks passed\n');
end
