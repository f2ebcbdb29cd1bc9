function [to_state, falling] = earnings_transitions(m, z, drift, periods)
% EARNINGS_TRANSITIONS  Discretised move of log earnings and shock state from period t to t + 1.
%   [to_state, falling] = earnings_transitions(m, z, drift, periods) describes, for an agent in
%   shock state z (0 or 1) on the log-earnings nodes of that state, where its log earnings land
%   next period, for every period t of the vector periods at once (drift holds one value per
%   period, or one for all). to_state{z' + 1}(l, j, i) is the probability of going from node l of
%   state z to node j of state z' (the shock-state change included) from period periods(i), so
%   each row of to_state{1}(:, :, i) + to_state{2}(:, :, i) sums to 1. falling{z' + 1} is the
%   part of it in which log earnings fall by more than the window's threshold (next minus current
%   below m.fall_threshold), the moves that send a working agent in the window to "newly
%   non-working" when it leaves work.
%   The law is the simulator's: y' = min(hi, max(lo, y + drift + eps)), eps ~ N(0, m.earn_sd^2),
%   then on entering the shock state y' = max(lo, y' - shift), on leaving it y' = min(hi, y' + shift).
%   The normal innovation is integrated with five-point Gauss-Hermite nodes and each landing point
%   is split linearly between the two neighbouring nodes of the next state's grid. The rule is
%   gauss_hermite(5) written out to 15 digits, which differ from the computed rule in the last
%   bits: the example's tables were made with these.
gh_node = [-2.856970013872806; -1.355626179974266; 0; 1.355626179974266; 2.856970013872806];
gh_weight = [0.011257411327721; 0.222075922005613; 0.533333333333333; ...
             0.222075922005613; 0.011257411327721];
grid_now = m.logearn_grid{z + 1};
n = numel(grid_now);
n_periods = numel(periods);
if z == 0
  p_switch = m.p_enter_shock(periods);
else
  p_switch = m.p_leave_shock(periods);
end
by_period = @(x) reshape(x, 1, 1, []);         % a value per period along the third axis
n_nodes = numel(gh_node);
% Arrays are (current node l, quadrature node q, period) and share(l, j, q, period).
row = (1:n)';
node = 1:n_nodes;
period = by_period(1:n_periods);
to_state = cell(1, 2);
falling = cell(1, 2);
for z_next = 0:1
  if z_next == z
    p_state = 1 - p_switch;
  else
    p_state = p_switch;
  end
  % Landing points of every current node, quadrature node and period.
  y = min(m.logearn_hi, max(m.logearn_lo, grid_now + by_period(drift) + m.earn_sd * gh_node'));
  if z == 0 && z_next == 1
    y = max(m.logearn_lo, y - m.shock_shift);
  elseif z == 1 && z_next == 0
    y = min(m.logearn_hi, y + m.shock_shift);
  end
  y = y .* ones(1, 1, n_periods);               % one set of landing points per period
  [j, w] = grid_bracket(m.logearn_grid{z_next + 1}, y);
  % share(l, j, q, period): the probability that quadrature node q of node l puts on next node j.
  p = by_period(p_state) .* gh_weight';
  at = row + n * n * (node - 1) + n * n * n_nodes * (period - 1);
  share = zeros(n, n, n_nodes, n_periods);
  share(at + n * (j - 1)) = p .* (1 - w);
  share(at + n * j) = p .* w;
  fall = m.fall_threshold > y - grid_now;
  to_state{z_next + 1} = add_over_nodes(share);
  falling{z_next + 1} = add_over_nodes(share .* reshape(fall, n, 1, n_nodes, n_periods));
end
end

function total = add_over_nodes(share)
% Sum over the quadrature nodes in their order, the order in which the shares are accumulated;
% the result is (l, j, period).
total = share(:, :, 1, :);
for q = 2:size(share, 3)
  total = total + share(:, :, q, :);
end
total = reshape(total, size(share, 1), size(share, 2), []);
end
