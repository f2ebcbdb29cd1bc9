function [results, cost] = solve_groups(m, groups, solver_options)
% SOLVE_GROUPS  Solve the status groups of one period, one solver call per kind of transfer rule.
%   [results, cost] = solve_groups(m, groups, solver_options) takes a struct whose fields are
%   groups of group_slices (or cell arrays of them) and returns a struct of the same shape in
%   which each group is replaced by its solution: value V, asset choice A, housing choice H and
%   take-up coding D, each nA x nE x nL0 x nH. The groups of a period depend only on next period's
%   values, so all their slices with the same transfer rule go to the solver together.
%   solver_options are name-value pairs passed to every solver (e.g. {'Threads', 4}).
%   cost.seconds is the time spent in the solver calls, cost.calls and cost.slices count calls
%   and slices by kind (plain, screen, tiered).
[list, where] = flatten(groups);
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
by_slice = permute(cat(4, V, A, H, D), [1 3 2 4]);   % nA x slices x nH x (V, A, H, D)
results = struct();
first = 0;
for i = 1:numel(list)
  nodes = list(i).nodes;
  x = reshape(by_slice(:, first + (1:prod(nodes)), :, :), m.nA, nodes(1), nodes(2), m.nH, 4);
  first = first + prod(nodes);
  solution = struct('V', x(:, :, :, :, 1), 'A', x(:, :, :, :, 2), 'H', x(:, :, :, :, 3), ...
                    'D', x(:, :, :, :, 4));
  if where{i, 2} == 0
    results.(where{i, 1}) = solution;
  else
    results.(where{i, 1}){where{i, 2}} = solution;
  end
end
end

function [list, where] = flatten(groups)
% The groups in field order; where(i, :) is the field of group i and its cell index (0: no cell).
list = {};
where = cell(0, 2);
for name = fieldnames(groups)'
  value = groups.(name{1});
  if iscell(value)
    for j = 1:numel(value)
      list{end + 1} = value{j};
      where(end + 1, :) = {name{1}, j};
    end
  else
    list{end + 1} = value;
    where(end + 1, :) = {name{1}, 0};
  end
end
end
