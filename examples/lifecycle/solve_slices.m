function [value, assets, housing, takeup, seconds] = solve_slices(m, tiers, continuation, budget, solver_options)
% SOLVE_SLICES  One backward-induction step for K slices that share a transfer rule, in one call.
%   [value, assets, housing, takeup, seconds] = solve_slices(m, tiers, continuation, budget,
%   solver_options) calls the period solver whose transfer rule fits: tiers is 0 (no transfer:
%   period_solve_plain), 1 (a transfer for next assets up to the tier-1 limit:
%   period_solve_screen) or 2 (and a smaller tier-2 amount up to the tier-2 limit:
%   period_solve_tiered), with the option 'Slices', K. continuation is nA x nH x K (asset node x
%   next housing, already discounted and in expectation); budget holds every budget field as K
%   values, which the solver takes per slice. takeup is the solver's decline flag (1 = the
%   transfer was there and declined), the coding of the simulator's take-up tables, in which a
%   value of at most 0.5 claims the transfer; without a transfer it is 1 (nothing claimed).
%   Outputs are nA x nH x K; seconds is the time spent in the solver.
nA = int32(m.nA);
nC = int32(m.nC);
nH = int32(m.nH);
options = [solver_options, {'Slices', size(continuation, 3)}];
clock = tic;
switch tiers
  case 0
    [value, assets, housing] = period_solve_plain(continuation, m.asset_grid, m.choice_grid, ...
        nA, nC, budget.income, m.gross_return, m.sigma, budget.log_consumption_scale, ...
        budget.outlay, m.utility_scale, m.housing_grid, nH, m.alpha, m.housing_shift, ...
        m.moving_cost, m.bracket_index, m.bracket_weight, options{:});
    takeup = ones(size(value));
  case 1
    [value, assets, housing, takeup] = period_solve_screen(continuation, m.asset_grid, ...
        m.choice_grid, int32(budget.last_tier1), [], nA, nC, budget.income, ...
        budget.log_consumption_scale, m.gross_return, budget.transfer1, m.sigma, budget.outlay, ...
        m.utility_scale, m.housing_grid, nH, m.alpha, m.housing_shift, m.moving_cost, ...
        m.log_transfer_factor, m.bracket_index, m.bracket_weight, options{:});
  case 2
    [value, assets, housing, takeup] = period_solve_tiered(continuation, m.asset_grid, ...
        m.choice_grid, int32(budget.last_tier1), int32(budget.last_tier2), [], nA, nC, ...
        budget.income, budget.log_consumption_scale, m.gross_return, budget.transfer1, ...
        budget.transfer2, m.sigma, budget.outlay, m.utility_scale, m.housing_grid, nH, m.alpha, ...
        m.housing_shift, m.moving_cost, m.log_transfer_factor, m.bracket_index, ...
        m.bracket_weight, options{:});
  otherwise
    error('solve_slices:tiers', 'tiers must be 0, 1 or 2');
end
seconds = toc(clock);
end
