function [grid, transition] = rouwenhorst(n, rho, sigma)
% ROUWENHORST  Rouwenhorst's discretisation of an AR(1) process
%   [grid, transition] = rouwenhorst(n, rho, sigma) discretises y' = rho * y + e, e ~ N(0,
%   sigma^2), on n evenly spaced points from -sqrt(n - 1) to +sqrt(n - 1) stationary standard
%   deviations sigma / sqrt(1 - rho^2). transition(i, j) is the probability of moving from grid(i)
%   to grid(j), built by Rouwenhorst's recursion with p = (1 + rho) / 2: the chain's conditional
%   mean is rho * y exactly, and its stationary distribution (binomial) has the process's
%   variance, so its autocorrelation is rho, also for rho near 1. Rows add up to 1. Add a mean to
%   grid for a process about it.
%
%   Example:
%     [y, P] = rouwenhorst(5, 0.97, 0.1);   % a persistent earnings process of 5 states
%
%   Errors:
%     rouwenhorst:badCount  n is not one whole number of at least 2
%     rouwenhorst:badValue  rho not in (-1, 1), or sigma not positive and finite
%     rouwenhorst:usage     called without n, rho and sigma
if nargin < 3
  error('rouwenhorst:usage', 'usage: [grid, transition] = rouwenhorst(n, rho, sigma)');
end
if ~(isnumeric(n) && isreal(n) && isscalar(n) && n == round(n) && n >= 2)
  error('rouwenhorst:badCount', 'n must be one whole number of at least 2');
end
if ~(isnumeric(rho) && isreal(rho) && isscalar(rho) && abs(rho) < 1)
  error('rouwenhorst:badValue', 'rho must be one real number in (-1, 1)');
end
if ~(isnumeric(sigma) && isreal(sigma) && isscalar(sigma) && sigma > 0 && isfinite(sigma))
  error('rouwenhorst:badValue', 'sigma must be one real number, positive and finite');
end
n = double(n);
p = (1 + rho) / 2;
transition = [p, 1 - p; 1 - p, p];
for m = 3:n
  % The (m - 1)-point matrix placed in the four corners of an m x m one, weighted p, 1 - p,
  % 1 - p, p; the rows in between are counted twice and halved.
  previous = transition;
  transition = p * [previous, zeros(m - 1, 1); zeros(1, m)] + ...
               (1 - p) * [zeros(m - 1, 1), previous; zeros(1, m)] + ...
               (1 - p) * [zeros(1, m); previous, zeros(m - 1, 1)] + ...
               p * [zeros(1, m); zeros(m - 1, 1), previous];
  transition(2:m - 1, :) = transition(2:m - 1, :) / 2;
end
spread = sqrt(n - 1) * sigma / sqrt(1 - rho ^ 2);
grid = linspace(-spread, spread, n)';
end
