function [grid, transition] = tauchen(n, rho, sigma, width)
% TAUCHEN  Tauchen's discretisation of an AR(1) process on an evenly spaced grid
%   [grid, transition] = tauchen(n, rho, sigma, width) discretises y' = rho * y + e, e ~ N(0,
%   sigma^2), on n evenly spaced points from -width to +width standard deviations of y (the
%   stationary standard deviation sigma / sqrt(1 - rho^2)); width defaults to 3. transition(i, j)
%   is the probability of moving from grid(i) to grid(j): the normal probability of the interval
%   of grid(j), half a step either side of it, the first and the last interval reaching to -Inf
%   and +Inf. Rows add up to 1. Add a mean to grid for a process about it.
%
%   Tauchen's grid is poor for rho near 1 (few points carry the conditional spread); rouwenhorst
%   matches the process's variance and autocorrelation exactly there.
%
%   Example:
%     [y, P] = tauchen(7, 0.9, 0.1);   % log earnings of 7 states; exp(y) their levels
%
%   Errors:
%     tauchen:badCount  n is not one whole number of at least 2
%     tauchen:badValue  rho not in (-1, 1), or sigma or width not positive and finite
%     tauchen:usage     called without n, rho and sigma
if nargin < 3
  error('tauchen:usage', 'usage: [grid, transition] = tauchen(n, rho, sigma, width)');
end
if nargin < 4
  width = 3;
end
if ~(isnumeric(n) && isreal(n) && isscalar(n) && n == round(n) && n >= 2)
  error('tauchen:badCount', 'n must be one whole number of at least 2');
end
check_scalar('rho', rho, abs(rho) < 1, 'in (-1, 1)');
check_scalar('sigma', sigma, sigma > 0 && isfinite(sigma), 'positive and finite');
check_scalar('width', width, width > 0 && isfinite(width), 'positive and finite');
n = double(n);
spread = width * sigma / sqrt(1 - rho ^ 2);
grid = linspace(-spread, spread, n)';
half_step = (grid(2) - grid(1)) / 2;
normal = @(x) 0.5 * erfc(-x / sqrt(2));
% Upper edge of each interval, standardised by sigma, from every current point.
upper = (grid(1:n - 1)' + half_step - rho * grid) / sigma;
below = [zeros(n, 1), normal(upper), ones(n, 1)];
transition = diff(below, 1, 2);
end

function check_scalar(name, value, holds, rule)
if ~(isnumeric(value) && isreal(value) && isscalar(value) && holds)
  error('tauchen:badValue', '%s must be one real number %s', name, rule);
end
end
