function [results, cost] = solve_groups(m, groups, solver_options)
% SOLVE_GROUPS  Solve the status groups of one period, one solver call per kind of transfer rule.
%   [results, cost] = solve_groups(m, groups, solver_options) takes a struct whose fields are
%   groups of group_slices and returns a struct of the same fields in which each group is
%   replaced by its solution: value V, asset choice A, housing choice H and take-up coding D,
%   each nA x nE x nL0 x nH. The groups of a period depend only on next period's values, so all
%   their slices with the same transfer rule go to the solver together.
%   solver_options are name-value pairs passed to every solver (e.g. {'Threads', 4}).
%   cost.seconds is the time spent in the solver calls, cost.calls and cost.slices count calls
%   and slices by kind (plain, screen, tiered).
names = fieldnames(groups);
list = struct2cell(groups);
list = [list{:}];                                 % struct array: one element per group
continuation = cat(3, list.continuation);         % nA x nH x all slices of the period
budget = vertcat(list.budget);                   % all slices x budget fields
fields = list(1).budget_fields;
tiers_of_slice = budget(:, strcmp(fields, 'tiers'));
V = zeros(size(continuation));
A = V;
H = V;
D = V;
cost = struct('seconds', 0, 'calls', [0 0 0], 'slices', [0 0 0]);
for tiers = 0:2
  picked = find(tiers_of_slice == tiers);
  if isempty(picked)
    continue
  end
  rule = cell2struct(num2cell(budget(picked, :), 1), fields, 2);   % a field per budget column
  [V(:, :, picked), A(:, :, picked), H(:, :, picked), D(:, :, picked), seconds] = ...
      solve_slices(m, tiers, continuation(:, :, picked), rule, solver_options);
  cost.seconds = cost.seconds + seconds;
  cost.calls(tiers + 1) = 1;
  cost.slices(tiers + 1) = numel(picked);
end
% Back to the groups: slice k + nE * (l - 1) of a group is its node (k, l).
results = struct();
last = 0;
for i = 1:numel(list)
  nodes = list(i).nodes;
  slices = last + (1:prod(nodes));
  last = slices(end);
  results.(names{i}) = struct('V', by_node(V, slices, nodes, m), 'A', by_node(A, slices, nodes, m), ...
                              'H', by_node(H, slices, nodes, m), 'D', by_node(D, slices, nodes, m));
end
end

function x = by_node(x, slices, nodes, m)
% Slices of a solver output (nA x nH x slices) as an array nA x nE x nL0 x nH of the group's nodes.
x = reshape(permute(x(:, :, slices), [1 3 2]), m.nA, nodes(1), nodes(2), m.nH);
end
