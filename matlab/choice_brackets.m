function [bracket_index, bracket_weight] = choice_brackets(asset_grid, choice_grid)
% CHOICE_BRACKETS  Where each point of a choice grid lies on an asset grid, as the solvers read it
%   [bracket_index, bracket_weight] = choice_brackets(asset_grid, choice_grid) gives, for every
%   choice point c, the int32 lower asset node i of its bracket (1 <= i <= numel(asset_grid) - 1)
%   and the double weight w with c = asset_grid(i) + (asset_grid(i + 1) - asset_grid(i)) * w: the
%   inputs bracket_index and bracket_weight of period_solve_plain, period_solve_screen and
%   period_solve_tiered, which read the continuation between nodes i and i + 1 at weight w.
%
%   i is the last node at or below c, so a choice on a node has weight 0 in the bracket above it
%   (the last node's choices weight 1 in the last bracket). A choice below the first node or above
%   the last lies in the edge bracket with a weight below 0 or above 1: the solvers extrapolate
%   the continuation linearly there. Both outputs are columns of numel(choice_grid) elements.
%
%   Example:
%     a = linspace(0, 50, 40)'; c = linspace(0, 50, 200)';
%     [i, w] = choice_brackets(a, c);   % then ..., i, w) as a solver's last two inputs
%
%   Errors:
%     choice_brackets:badGrid    the asset grid is not a real vector of 2 or more strictly
%                                ascending finite values
%     choice_brackets:badChoice  the choice grid is not real, or holds a value that is not finite
%     choice_brackets:usage      called without both grids
if nargin < 2
  error('choice_brackets:usage', ...
        'usage: [bracket_index, bracket_weight] = choice_brackets(asset_grid, choice_grid)');
end
if ~(isnumeric(asset_grid) && isreal(asset_grid) && isvector(asset_grid) && ...
     numel(asset_grid) >= 2 && all(isfinite(asset_grid)) && all(diff(asset_grid(:)) > 0))
  error('choice_brackets:badGrid', ...
        'the asset grid must be 2 or more strictly ascending finite real values');
end
if ~(isnumeric(choice_grid) && isreal(choice_grid) && all(isfinite(choice_grid(:))))
  error('choice_brackets:badChoice', 'the choice grid must hold finite real values');
end
asset_grid = double(asset_grid(:));
choice_grid = double(choice_grid(:));
n_asset = numel(asset_grid);
below = sum(asset_grid' <= choice_grid, 2);            % asset nodes not above each choice
lower = min(max(below, 1), n_asset - 1);
bracket_weight = (choice_grid - asset_grid(lower)) ./ (asset_grid(lower + 1) - asset_grid(lower));
bracket_index = int32(lower);
end
