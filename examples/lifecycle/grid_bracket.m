function [lower, weight] = grid_bracket(grid, x)
% GRID_BRACKET  Linear-interpolation bracket of points x on an ascending grid, clamped to it.
%   [lower, weight] = grid_bracket(grid, x) gives the lower node and the weight of the upper one,
%   value(x) = (1 - weight) .* v(lower) + weight .* v(lower + 1), with x outside the grid held at
%   the nearest end (the driver never extrapolates a value function).
grid = grid(:);
n = numel(grid);
x = min(max(x, grid(1)), grid(n));
% The lower node is 1 plus the number of interior nodes at or below x.
lower = reshape(1 + sum(x(:) >= grid(2:n - 1)', 2), size(x));
weight = (x - reshape(grid(lower), size(x))) ./ reshape(grid(lower + 1) - grid(lower), size(x));
end
