% PERIOD_SOLVE_TIERED  One backward-induction step of a period with a two-tier transfer
%   [value, asset_choice, housing_choice, decline_flag] = period_solve_tiered(continuation, ...
%       asset_grid, choice_grid, threshold_low, threshold_high, unused_6, n_asset, n_choice, ...
%       income, log_consumption_scale, gross_return, transfer, band_transfer, sigma, outlay, ...
%       utility_scale, housing_grid, n_housing, alpha, housing_shift, moving_cost, ...
%       log_transfer_factor, bracket_index, bracket_weight)
%   [...] = period_solve_tiered(..., 'Threads', value, 'Slices', value)
%
%   Inputs under their headings, each with its position in the call, its class and shape:
%
%   Continuation
%      1  continuation           double  n_asset x n_housing (x K with 'Slices', K)
%         continuation value, as in Part 2.1; its dimension vector becomes that of every output.
%         Read: all.
%
%   Grids
%      2  asset_grid             double  n_asset
%         current financial assets at each node. Read: all.
%      3  choice_grid            double  n_choice
%         next-period asset choices; must be ascending. Read: all.
%     17  housing_grid           double  n_housing
%         value of each housing state. Read: all.
%
%   Transfer regions
%      4  threshold_low          int32   scalar
%         last choice point of the lower region. Read: all.
%      5  threshold_high         int32   scalar
%         last choice point of the middle band; 0 ≤ threshold_low ≤ threshold_high ≤ n_choice.
%         Read: all.
%     12  transfer               double  scalar
%         amount added to income under the transfer option (lower region). Read: all.
%     13  band_transfer          double  scalar
%         amount added to the no-transfer cash in the middle band. Read: all.
%     22  log_transfer_factor    double  scalar
%         log of the factor f that multiplies consumption under the transfer option. Read: all.
%
%   Sizes
%      7  n_asset                int32   scalar
%         number of asset-grid nodes; leading dimension of input 1 and of every output. Read: all.
%      8  n_choice               int32   scalar
%         number of choice points; at least 1. Read: all.
%     18  n_housing              int32   scalar
%         number of housing states. Read: all.
%
%   Budget and utility
%      9  income                 double  scalar
%         income of the period. Read: all.
%     10  log_consumption_scale  double  scalar
%         consumption is scaled by exp of this value inside the utility. Read: all.
%     11  gross_return           double  scalar
%         factor applied to current assets. Read: all.
%     14  sigma                  double  scalar
%         utility curvature; the utility exponent is 1 − sigma. Read: all.
%     15  outlay                 double  scalar
%         amount subtracted from income under the no-transfer option and in the middle band. Read:
%         all.
%     16  utility_scale          double  scalar
%         factor applied to the consumption–housing aggregate inside the power. Read: all.
%     19  alpha                  double  scalar
%         consumption share. Read: all.
%     20  housing_shift          double  scalar
%         constant added to a housing value inside the utility. Read: all.
%     21  moving_cost            double  scalar
%         cost charged when next-period housing differs from the current state. Read: all.
%
%   Brackets
%     23  bracket_index          int32   n_choice
%         lower asset-grid node of each choice point's bracket; 1 ≤ value ≤ n_asset − 1. Read:
%         all.
%     24  bracket_weight         double  n_choice
%         weight of each choice point within its bracket. Read: all.
%
%   Not read
%      6  unused_6               any     any
%         passed for its place in the list; never read
%
%   Outputs:
%     1  value           n_asset x n_housing (x K)
%        the maximised value of the state
%     2  asset_choice    n_asset x n_housing (x K)
%        the chosen next-period assets (a choice-grid value)
%     3  housing_choice  n_asset x n_housing (x K)
%        the chosen next-period housing (a housing-grid value)
%     4  decline_flag    n_asset x n_housing (x K)
%        1 when the transfer was available and declined, else 0
%
%   Options, name-value pairs after the inputs:
%     'Threads', n, 1 .. 1024
%        threads sharing the states; every n gives the same bits
%     'Slices', K >= 1
%        solves K continuation slices in one call
%
%   Errors, raised before anything is computed:
%     period_solve_tiered:badCount      a count is out of its range
%     period_solve_tiered:tooShort      an array holds fewer elements than the call reads
%     period_solve_tiered:notAscending  the choice grid is not ascending
%     period_solve_tiered:badIndex      a bracket index names no node with a node above it
%     period_solve_tiered:badOption     an option name or value is not recognised
%
%   Example:
%     [v, a, h, d] = period_solve_tiered(continuation, asset_grid, choice_grid, ...);
%
%   Reference: docs/period_solve_tiered.md

% Generated by interface_docs from the module's interface table (scripts/regenerate-interface).
