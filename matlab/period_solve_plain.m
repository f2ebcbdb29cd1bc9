% PERIOD_SOLVE_PLAIN  One period's best next assets and housing of every state, without a transfer.
%   [value, asset_choice, housing_choice] = period_solve_plain(continuation, asset_grid, ...
%       choice_grid, n_asset, n_choice, income, gross_return, sigma, log_consumption_scale, ...
%       outlay, utility_scale, housing_grid, n_housing, alpha, housing_shift, moving_cost, ...
%       bracket_index, bracket_weight)
%   [...] = period_solve_plain(..., 'Threads', value, 'Slices', value)
%
%   in = period_solve_inputs('plain', s) returns the inputs in call order from a struct s with one
%   field per read input, named as below; then call period_solve_plain(in{:}). Money is in currency
%   units (docs/glossary.md, "Money").
%
%   Inputs under their headings, each with its position in the call, its class and shape:
%
%   Continuation and grids
%      1  continuation           double  n_asset x n_housing (x K with 'Slices', K)
%         value of entering next period at asset node i in housing state m (column m), added to the
%         flow utility as passed: no discounting or expectation inside; its dimensions are those of
%         every output. Read: the first n_asset * n_housing elements of each of the K equal blocks,
%         only when there are states to solve.
%      2  asset_grid             double  n_asset
%         current financial assets at each node of the state grid. Read: elements 1 .. n_asset, only
%         when there are states to solve.
%      3  choice_grid            double  n_choice
%         next-period asset choices, ascending (equal neighbours allowed). Read: elements 1 ..
%         n_choice, only when there are states to solve.
%     12  housing_grid           double  n_housing
%         value of each housing state, in the money unit of the assets. Read: elements 1 ..
%         n_housing, only when there are states to solve.
%
%   Counts
%      4  n_asset                int32   scalar
%         asset nodes: the leading dimension of continuation and of every output; at least 2 when
%         there are states to solve. Read: always.
%      5  n_choice               int32   scalar
%         choice points; at least 1 when there are states to solve. Read: always.
%     13  n_housing              int32   scalar
%         housing states; 0 (or n_asset = 0) means no states to solve: the outputs stay 0. Read:
%         always.
%
%   Budget
%      6  income                 double  scalar (1 or K values with 'Slices', K)
%         income of the period; cash on hand is income - outlay + gross_return * assets, less the
%         move. Read: always (its value is used only when there are states to solve).
%      7  gross_return           double  scalar (1 or K values with 'Slices', K)
%         gross factor on current assets in cash on hand. Read: always (its value is used only when
%         there are states to solve).
%     10  outlay                 double  scalar (1 or K values with 'Slices', K)
%         amount paid out of income every period, except under the transfer option, which waives it.
%         Read: always (its value is used only when there are states to solve).
%     16  moving_cost            double  scalar (1 or K values with 'Slices', K)
%         charged on every change of housing state, on top of the difference of the two housing
%         values. Read: always (its value is used only when there are states to solve).
%
%   Preferences
%      8  sigma                  double  scalar (1 or K values with 'Slices', K)
%         utility curvature: the power of the aggregate is 1 - sigma (sigma = 1 is not the log
%         case). Read: always (its value is used only when there are states to solve).
%      9  log_consumption_scale  double  scalar (1 or K values with 'Slices', K)
%         log of the factor consumption is scaled by inside the utility. Read: always (its value is
%         used only when there are states to solve).
%     11  utility_scale          double  scalar (1 or K values with 'Slices', K)
%         factor on the consumption-housing aggregate inside the power. Read: always (its value is
%         used only when there are states to solve).
%     14  alpha                  double  scalar (1 or K values with 'Slices', K)
%         consumption share: the power of consumption in the aggregate; housing has 1 - alpha. Read:
%         always (its value is used only when there are states to solve).
%     15  housing_shift          double  scalar (1 or K values with 'Slices', K)
%         constant added to the current housing value inside the utility. Read: always (its value is
%         used only when there are states to solve).
%
%   Brackets
%     17  bracket_index          int32   n_choice
%         for each choice point the asset node i below it, 1 <= i <= n_asset - 1: continuation is
%         read at i and i + 1. Read: elements 1 .. n_choice, only when there are states to solve.
%     18  bracket_weight         double  n_choice
%         for each choice point the weight w between nodes i and i + 1: continuation(i) +
%         (continuation(i + 1) - continuation(i)) * w. Read: elements 1 .. n_choice, only when there
%         are states to solve.
%
%   Outputs:
%     1  value           as continuation
%        maximised value of each current state (asset node o, housing state j), at offset (o - 1) +
%        (j - 1) * n_asset; with 'Slices', K slice k fills block k
%     2  asset_choice    as continuation
%        chosen next-period assets: a choice_grid value, not its index
%     3  housing_choice  as continuation
%        chosen next-period housing: a housing_grid value, not its index
%
%   Options, name-value pairs after the inputs:
%     'Threads', whole number 1 .. 1024
%        solves on that many threads (at most the usable CPUs); the results are identical for every
%        count
%     'Slices', whole number K, 1 .. 2147483647
%        solves K continuation slices in one call: continuation holds K equal blocks, each per-slice
%        scalar is one value for all or K values, and block k of every output holds slice k's
%        solution
%
%   Errors, raised before anything is computed:
%     period_solve_plain:nrhs          too few inputs, or an input after them that is not part of a
%                                      name-value pair
%     period_solve_plain:nlhs          more outputs requested than the module returns
%     period_solve_plain:badClass      an input of the wrong class (int32 where double is due,
%                                      complex, sparse, ...)
%     period_solve_plain:notScalar     a scalar input with other than one element
%     period_solve_plain:tooShort      an array with fewer elements than the counts demand
%     period_solve_plain:badSize       with 'Slices': continuation not K equal blocks, or a
%                                      per-slice scalar of neither 1 nor K values
%     period_solve_plain:badCount      a count below its minimum
%     period_solve_plain:badIndex      a bracket index outside 1 .. n_asset - 1
%     period_solve_plain:notAscending  a choice grid that is not ascending
%     period_solve_plain:badOption     an unknown option name or an option value out of range
%     period_solve_plain:interrupted   the call was interrupted (Ctrl-C); no outputs are returned
%     period_solve_plain:outOfMemory   the outputs or the working storage could not be allocated
%     period_solve_plain:internal      an unexpected failure, for instance a thread the system would
%                                      not start
%
%   Example:
%     a = linspace(0, 50, 40)'; s = linspace(0, 50, 200)'; h = [1; 3];
%     i = int32(min(sum(s >= a', 2), 39)); w = (s - a(i)) ./ (a(i + 1) - a(i));
%     v_next = -20 ./ (1 + a + [0 0.5]);
%     [v, a_next, h_next] = period_solve_plain(v_next, a, s, int32(40), int32(200), ...
%         6, 1.03, 2, 0.1, 1.5, 1.2, h, int32(2), 0.8, 0.5, 0.7, i, w);
%
%   Reference: docs/period_solve_plain.md

% Generated by interface_docs from the module's interface table (scripts/regenerate-interface).
