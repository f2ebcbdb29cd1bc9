function compare_plain_solver(repeats)
% Times the compiled period_solve_plain against the vectorised Octave version on the standard
% problem (n_asset 100, n_choice 1000, n_housing 8, sigma 2, alpha 0.8) and prints the ratio;
% first checks on a small problem that both give the same choices.
  if nargin < 1, repeats = 5; end
  small = standard_problem(12, 60, 3);
  [v1, a1, h1] = period_solve_plain(small{:});
  [v2, a2, h2] = plain_solver_vectorised(small{:});
  assert(isequal(a1, a2) && isequal(h1, h2) && max(abs(v1(:) - v2(:))) <= 1e-12 * max(abs(v1(:))), ...
         'the vectorised solver disagrees with the module');

  args = standard_problem(100, 1000, 8);
  module = time_of(@() period_solve_plain(args{:}), repeats);
  vectorised = time_of(@() plain_solver_vectorised(args{:}), repeats);
  fprintf('standard problem: module %.1f ms, vectorised Octave %.1f ms, ratio %.1fx\n', ...
          1e3 * module, 1e3 * vectorised, vectorised / module);
end

function t = time_of(f, repeats)
  f();
  t = inf;
  for r = 1:repeats
    tic; f(); t = min(t, toc);
  end
end

function args = standard_problem(nA, nC, nH)
  asset_grid = 50 * (0:nA - 1)' / (nA - 1);
  choice_grid = 50 * (0:nC - 1)' / (nC - 1);
  housing_grid = 1 + 2 * (0:nH - 1)';
  continuation = -20 ./ (1 + asset_grid + 0.5 * (0:nH - 1)) + 0.1 * (0:nH - 1);
  bracket_index = int32(min(max(sum(asset_grid' <= choice_grid, 2), 1), nA - 1));
  lo = asset_grid(bracket_index); hi = asset_grid(bracket_index + 1);
  bracket_weight = (choice_grid - lo) ./ (hi - lo);
  args = {continuation, asset_grid, choice_grid, int32(nA), int32(nC), 6.0, 1.03, 2.0, 0.1, 1.5, 1.2, ...
          housing_grid, int32(nH), 0.8, 0.5, 0.7, bracket_index, bracket_weight};
end
