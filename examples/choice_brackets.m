function [bracket_index, bracket_weight] = choice_brackets(asset_grid, choice_grid)
% CHOICE_BRACKETS  Where each point of the choice grid lies on the asset grid.
%   [bracket_index, bracket_weight] = choice_brackets(asset_grid, choice_grid) gives, for every
%   choice point, the int32 lower asset node i of its bracket (1 <= i <= numel(asset_grid) - 1)
%   and the double weight w with choice = (1 - w) * asset_grid(i) + w * asset_grid(i + 1), the
%   form in which the period solvers read the continuation value between two asset nodes.
asset_grid = asset_grid(:);
choice_grid = choice_grid(:);
n_asset = numel(asset_grid);
below = sum(asset_grid(:)' <= choice_grid, 2);          % asset nodes not above each choice
lower = min(max(below, 1), n_asset - 1);
bracket_weight = (choice_grid - asset_grid(lower)) ./ (asset_grid(lower + 1) - asset_grid(lower));
bracket_index = int32(lower);
end
