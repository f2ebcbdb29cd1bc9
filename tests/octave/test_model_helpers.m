function test_model_helpers()
% The helpers for a model of one's own against values known without them: the choice brackets
% as the solvers read them, Gauss-Hermite rules against closed forms and the normal moments they
% integrate exactly, and the Tauchen and Rouwenhorst chains against the normal probabilities and
% the binomial recursion they are defined by.
  check_choice_brackets();
  check_gauss_hermite();
  check_tauchen();
  check_rouwenhorst();
  check_refusals();
  fprintf('test_model_helpers: all checks passed\n');
end

function check_choice_brackets()
  a = [0; 1; 3; 7];
  % choice, bracket, weight: on a node (weight 0 above it, the last node weight 1 below it),
  % between nodes, and outside the grid (the edge bracket, extrapolating).
  cases = [0 1 0; 0.5 1 0.5; 1 2 0; 2.5 2 0.75; 6 3 0.75; 7 3 1; -1 1 -1; 9 3 1.5];
  [i, w] = choice_brackets(a, cases(:, 1)');
  assert(isa(i, 'int32') && iscolumn(i) && iscolumn(w), 'the brackets are not int32 and double columns');
  assert(isequal(double(i), cases(:, 2)) && max(abs(w - cases(:, 3))) < 1e-15, 'brackets %s, weights %s', ...
         mat2str(double(i')), mat2str(w'));
  % What the solvers compute from them is linear interpolation of the continuation.
  c = linspace(0, 7, 50)';
  [i, w] = choice_brackets(a, c);
  v = a .^ 2;
  read = v(i) + (v(i + 1) - v(i)) .* w;
  assert(max(abs(read - interp1(a, v, c))) < 1e-12, 'the brackets do not interpolate the continuation');
end

function check_gauss_hermite()
  % n, nodes, weights in closed form.
  known = {1, 0, 1;
           2, [-1; 1], [0.5; 0.5];
           3, [-sqrt(3); 0; sqrt(3)], [1; 4; 1] / 6;
           4, [-sqrt(3 + sqrt(6)); -sqrt(3 - sqrt(6)); sqrt(3 - sqrt(6)); sqrt(3 + sqrt(6))], ...
              [3 - sqrt(6); 3 + sqrt(6); 3 + sqrt(6); 3 - sqrt(6)] / 12};
  for k = 1:size(known, 1)
    [x, w] = gauss_hermite(known{k, 1});
    assert(max(abs(x - known{k, 2})) < 1e-14 && max(abs(w - known{k, 3})) < 1e-15, ...
           'gauss_hermite(%d) is not its closed form', known{k, 1});
  end
  % The example's five-point rule, written out to 15 digits.
  [x, w] = gauss_hermite(5);
  assert(max(abs(x - [-2.856970013872806; -1.355626179974266; 0; 1.355626179974266; 2.856970013872806])) < 1e-14 ...
         && max(abs(w - [0.011257411327721; 0.222075922005613; 0.533333333333333; 0.222075922005613; ...
                         0.011257411327721])) < 1e-14, 'gauss_hermite(5) is not the five-point rule');
  % Exact for the normal moments E Z^(2k) = (2k - 1)!! up to degree 2n - 1, symmetric, weights
  % positive and adding up to 1.
  for n = [6 11 20 40]
    [x, w] = gauss_hermite(n);
    assert(all(diff(x) > 0) && isequal(x, -flipud(x)) && isequal(w, flipud(w)) && all(w > 0) && ...
           abs(sum(w) - 1) < 1e-15, 'gauss_hermite(%d) is not a symmetric rule', n);
    for k = 1:floor((2 * n - 1) / 2)
      exact = prod(1:2:2 * k - 1);
      assert(abs(sum(w .* x .^ (2 * k)) - exact) <= 1e-11 * exact, 'gauss_hermite(%d) misses E Z^%d', n, 2 * k);
    end
  end
end

function check_tauchen()
  % Three points one step apart for rho = 0: every row is the normal probability of (-Inf, -0.5],
  % (-0.5, 0.5] and (0.5, Inf).
  [y, P] = tauchen(3, 0, 1, 1);
  tail = 0.3085375387259869;   % Phi(-0.5)
  assert(isequal(y, [-1; 0; 1]) && max(max(abs(P - repmat([tail, 1 - 2 * tail, tail], 3, 1)))) < 1e-15, ...
         'tauchen(3, 0, 1, 1)');
  % rho = 0.5, sigma = 1, the default width 3: the grid spans 3 stationary deviations, and from
  % the top point the chain moves down with the probability of its interval.
  [y, P] = tauchen(5, 0.5, 1);
  spread = 3 / sqrt(0.75);
  assert(max(abs(y - spread * [-1; -0.5; 0; 0.5; 1])) < 1e-14, 'tauchen grid');
  step = spread / 2;
  Phi = @(x) 0.5 * erfc(-x / sqrt(2));
  assert(abs(P(5, 1) - Phi(y(1) + step / 2 - 0.5 * y(5))) < 1e-15 && ...
         abs(P(3, 3) - (Phi(step / 2) - Phi(-step / 2))) < 1e-15, 'tauchen probabilities');
  for rho = [-0.6 0 0.9]
    [y, P] = tauchen(9, rho, 0.2, 2.5);
    assert(all(P(:) >= 0) && max(abs(sum(P, 2) - 1)) < 1e-14 && max(max(abs(P - rot90(P, 2)))) < 1e-15, ...
           'tauchen(9, %g): rows do not add up to 1 or the chain is not symmetric', rho);
  end
end

function check_rouwenhorst()
  p = 0.8;   % rho = 0.6
  [y, P] = rouwenhorst(3, 0.6, 0.4);
  expected = [p ^ 2, 2 * p * (1 - p), (1 - p) ^ 2; p * (1 - p), p ^ 2 + (1 - p) ^ 2, p * (1 - p); ...
              (1 - p) ^ 2, 2 * p * (1 - p), p ^ 2];
  assert(max(abs(P(:) - expected(:))) < 1e-15, 'rouwenhorst(3) is not the two-step recursion');
  assert(max(abs(y - sqrt(2) * 0.4 / 0.8 * [-1; 0; 1])) < 1e-15, 'rouwenhorst(3) grid');
  for n = [2 5 9]
    for rho = [-0.5 0.3 0.97]
      [y, P] = rouwenhorst(n, rho, 0.1);
      stationary = arrayfun(@(k) nchoosek(n - 1, k), 0:n - 1)' / 2 ^ (n - 1);
      assert(max(abs(sum(P, 2) - 1)) < 1e-14 && all(P(:) >= 0), 'rouwenhorst(%d, %g) rows', n, rho);
      assert(max(abs(P * y - rho * y)) < 1e-14, 'rouwenhorst(%d, %g): the conditional mean is not rho y', n, rho);
      assert(max(abs(P' * stationary - stationary)) < 1e-14, 'rouwenhorst(%d, %g): not binomial', n, rho);
      assert(abs(stationary' * y .^ 2 - 0.01 / (1 - rho ^ 2)) < 1e-14, ...
             'rouwenhorst(%d, %g): the stationary variance is not the process''s', n, rho);
    end
  end
end

function check_refusals()
  % call, identifier.
  refused = {@() choice_brackets([0; 1]), 'choice_brackets:usage';
             @() choice_brackets([0; 2; 1], 1), 'choice_brackets:badGrid';
             @() choice_brackets(1, 1), 'choice_brackets:badGrid';
             @() choice_brackets([0; NaN], 1), 'choice_brackets:badGrid';
             @() choice_brackets([0; 1], [0.5 NaN]), 'choice_brackets:badChoice';
             @() choice_brackets([0; 1], {1}), 'choice_brackets:badChoice';
             @() gauss_hermite(), 'gauss_hermite:usage';
             @() gauss_hermite(2.5), 'gauss_hermite:badCount';
             @() gauss_hermite(0), 'gauss_hermite:badCount';
             @() tauchen(5, 0.9), 'tauchen:usage';
             @() tauchen(1, 0.9, 0.1), 'tauchen:badCount';
             @() tauchen(5, 1, 0.1), 'tauchen:badValue';
             @() tauchen(5, 0.9, 0), 'tauchen:badValue';
             @() tauchen(5, 0.9, 0.1, Inf), 'tauchen:badValue';
             @() rouwenhorst(5, 0.9), 'rouwenhorst:usage';
             @() rouwenhorst(4.5, 0.9, 0.1), 'rouwenhorst:badCount';
             @() rouwenhorst(5, -1, 0.1), 'rouwenhorst:badValue';
             @() rouwenhorst(5, 0.9, NaN), 'rouwenhorst:badValue'};
  for k = 1:size(refused, 1)
    identifier = '';
    try
      refused{k, 1}();
    catch err
      identifier = err.identifier;
    end
    assert(strcmp(identifier, refused{k, 2}), 'case %d: expected %s, got "%s"', k, refused{k, 2}, identifier);
  end
end
