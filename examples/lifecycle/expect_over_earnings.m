function ev = expect_over_earnings(v_next, moves)
% EXPECT_OVER_EARNINGS  Expectation of next period's values over its log earnings and shock state.
%   ev = expect_over_earnings(v_next, moves) with v_next the values of next period (asset x average
%   earnings x log earnings x housing) at the nodes of both shock states, the n nodes of shock
%   state 0 first, then the n of state 1 (each on its state's grid), and moves{z' + 1}(l, j) the
%   probabilities earnings_transitions gives, for every current log-earnings node l, of node j of
%   shock state z': ev(:, :, l, :) = sum over z' and j of moves{z' + 1}(l, j) * v_next(:, :, z' * n + j, :).
dims = size(v_next);
dims(end + 1:4) = 1;
[n_now, n_next] = size(moves{1});
along_earnings = reshape(permute(v_next, [1 2 4 3]), [], dims(3));
ev = zeros(dims(1) * dims(2) * dims(4), n_now);
for s = 1:numel(moves)
  ev = ev + along_earnings(:, (s - 1) * n_next + (1:n_next)) * moves{s}';
end
ev = permute(reshape(ev, dims(1), dims(2), dims(4), n_now), [1 2 4 3]);
end
