function [V, A, H, D, calls] = solve_nodes(m, ev, e_next, budgets, survival)
% SOLVE_NODES  Solve one status group of one period at every (average-earnings, log-earnings) node.
%   [V, A, H, D, calls] = solve_nodes(m, ev, e_next, budgets, survival)
%   ev        expected value of next period, nA x nE x nY x nH, at next period's average-earnings
%             nodes and for each current log-earnings node (nY = 1 when it does not depend on them)
%   e_next    nE x nL0 next-period average earnings of the current node (k, l); nL0 is the number
%             of current log-earnings nodes (1 for groups without a log-earnings axis)
%   budgets   nE x nL0 struct array: income, outlay and transfer rule of node (k, l)
%   survival  probability of living into next period (0 in the last period)
%   The continuation handed to the solver is beta * (survival * ev at e_next + (1 - survival) *
%   bequest): the solvers add it to flow utility as passed. Returns value, asset choice, housing
%   choice and take-up coding as nA x nE x nL0 x nH arrays and the solver calls made by kind
%   (plain, screen, tiered).
[nE, nL0] = size(e_next);
V = zeros(m.nA, nE, nL0, m.nH);
A = V;
H = V;
D = V;
calls = [0 0 0];
slot = [m.nA 1 1 m.nH];
for l = 1:nL0
  l_ev = min(l, size(ev, 3));
  for k = 1:nE
    [n, w] = grid_bracket(m.avgearn_grid, e_next(k, l));
    ahead = reshape((1 - w) * ev(:, n, l_ev, :) + w * ev(:, n + 1, l_ev, :), m.nA, m.nH);
    continuation = m.beta * (survival * ahead + (1 - survival) * m.bequest);
    budget = budgets(k, l);
    [v, a, h, d] = solve_slice(m, continuation, budget);
    V(:, k, l, :) = reshape(v, slot);
    A(:, k, l, :) = reshape(a, slot);
    H(:, k, l, :) = reshape(h, slot);
    D(:, k, l, :) = reshape(d, slot);
    calls(budget.tiers + 1) = calls(budget.tiers + 1) + 1;
  end
end
end
