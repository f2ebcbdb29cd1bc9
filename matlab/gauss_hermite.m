function [nodes, weights] = gauss_hermite(n)
% GAUSS_HERMITE  Nodes and weights of the n-point Gauss-Hermite rule for a standard normal
%   [nodes, weights] = gauss_hermite(n) gives n ascending nodes and their positive weights, adding
%   up to 1, such that sum(weights .* f(nodes)) is the expectation of f(Z) for Z ~ N(0, 1), exact
%   for every polynomial f of degree up to 2n - 1. For an innovation of standard deviation s,
%   take s * nodes. (The physicists' rule, for the weight exp(-x^2), has the nodes
%   nodes / sqrt(2) and the weights weights * sqrt(pi).)
%
%   The rule is computed by the Golub-Welsch method: the nodes are the eigenvalues of the Jacobi
%   matrix of the probabilists' Hermite polynomials, whose off-diagonal holds sqrt(1 .. n - 1), and
%   each weight is the squared first component of its unit eigenvector. Nodes and weights are made
%   exactly symmetric about 0 (the middle node of an odd n is 0).
%
%   Example:
%     [x, w] = gauss_hermite(5);
%     sum(w .* exp(0.1 * x))   % E exp(0.1 Z) = exp(0.005), to about 1e-12
%
%   Errors:
%     gauss_hermite:badCount  n is not one whole number from 1 to 1000
%     gauss_hermite:usage     called without n
if nargin < 1
  error('gauss_hermite:usage', 'usage: [nodes, weights] = gauss_hermite(n)');
end
if ~(isnumeric(n) && isreal(n) && isscalar(n) && n == round(n) && n >= 1 && n <= 1000)
  error('gauss_hermite:badCount', 'n must be one whole number from 1 to 1000');
end
n = double(n);
jacobi = diag(sqrt(1:n - 1), 1) + diag(sqrt(1:n - 1), -1);
[vectors, values] = eig(jacobi);
[nodes, order] = sort(diag(values));
weights = vectors(1, order)' .^ 2;
% Symmetric about 0, as the rule is; the eigen-solver's rounding is not.
nodes = (nodes - flipud(nodes)) / 2;
weights = (weights + flipud(weights)) / 2;
weights = weights / sum(weights);
end
