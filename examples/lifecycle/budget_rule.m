function b = budget_rule(m, t, income, log_consumption_scale, tiers, transfer1, transfer2)
% BUDGET_RULE  Income, outlay and transfer rule of state nodes in period t, as the solvers take it.
%   b = budget_rule(m, t, income, log_consumption_scale, tiers, transfer1, transfer2)
%   income, log_consumption_scale, tiers and the transfers are one value for all nodes or an array
%   with one value per node (the same size for all that are not scalars).
%   tiers = 0: no transfer; 1: transfer1 is offered for next-period assets up to the tier-1 asset
%   limit of period t (and the outlay is waived); 2: in addition transfer2 for next assets up to
%   the tier-2 limit (outlay paid). The limits become the number of leading choice-grid points that
%   lie at or below them: the solvers' thresholds on the ascending choice grid.
if nargin < 6
  transfer1 = 0;
end
if nargin < 7
  transfer2 = 0;
end
b = struct('tiers', tiers, 'income', income, 'outlay', m.outlay(t), ...
           'log_consumption_scale', log_consumption_scale, ...
           'last_tier1', sum(m.choice_grid <= m.asset_limit1(t)), ...
           'last_tier2', sum(m.choice_grid <= m.asset_limit2), ...
           'transfer1', transfer1, 'transfer2', transfer2);
end
