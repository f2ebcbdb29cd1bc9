function g = group_slices(m, ev, e_next, budgets, survival)
% GROUP_SLICES  The solver inputs of one status group of one period at every node.
%   g = group_slices(m, ev, e_next, budgets, survival)
%   ev        expected value of next period, nA x nE x nY x nH, at next period's average-earnings
%             nodes and for each current log-earnings node (nY = 1 when it does not depend on them)
%   e_next    nE x nL0 next-period average earnings of the current node (k, l); nL0 is the number
%             of current log-earnings nodes (1 for groups without a log-earnings axis)
%   budgets   income, outlay and transfer rule (budget_rule); each field holds one value for all
%             nodes or one per node (nE x nL0)
%   survival  probability of living into next period (0 in the last period)
%   Node (k, l) becomes solver slice k + nE * (l - 1): g.continuation(:, :, slice) is asset node x
%   next housing, beta * (survival * ev at e_next + (1 - survival) * bequest), which the solvers
%   add to flow utility as passed; g.budget(slice, f) is budget field g.budget_fields{f} of the
%   slice; g.nodes is [nE nL0].
[nE, nL0] = size(e_next);
n_slices = nE * nL0;
% Interpolate ev between the two next-period average-earnings nodes around e_next, reading the
% log-earnings column of the node (the only one when ev does not depend on log earnings).
[lower, w] = grid_bracket(m.avgearn_grid, e_next);
ev_column = min(1:nL0, size(ev, 3));
column = lower + size(ev, 2) * (ev_column - 1);
ev = reshape(ev, m.nA, [], m.nH);
w = reshape(w, 1, n_slices);
ahead = (1 - w) .* ev(:, column(:), :) + w .* ev(:, column(:) + 1, :);
continuation = m.beta * (survival * ahead + (1 - survival) * reshape(m.bequest, m.nA, 1, m.nH));
g.continuation = permute(continuation, [1 3 2]);
g.nodes = [nE nL0];
% The budget as one row per slice and one column per field (budget_fields names them); a field
% with one value fills its whole column (times 1, which keeps every bit).
g.budget_fields = fieldnames(budgets);
values = struct2cell(budgets);
counts = cellfun('prodofsize', values);
if any(counts ~= 1 & counts ~= n_slices)
  error('group_slices:budget', 'budget field %s must hold 1 or %d values', ...
        g.budget_fields{find(counts ~= 1 & counts ~= n_slices, 1)}, n_slices);
end
one = counts == 1;
g.budget = zeros(n_slices, numel(values));
g.budget(:, one) = [values{one}] .* ones(n_slices, 1);
g.budget(:, ~one) = reshape([values{~one}], n_slices, []);
end
