function ev = expect_over_earnings(v_next, moves)
% EXPECT_OVER_EARNINGS  Expectation of next period's values over its log earnings and shock state.
%   ev = expect_over_earnings(v_next, moves) with v_next{z' + 1} the values of next period in shock
%   state z' (asset x average earnings x log earnings x housing, on that state's grid) and
%   moves{z' + 1}(l, j) the probabilities of earnings_transitions gives, for every current
%   log-earnings node l, ev(:, :, l, :) = sum over z' and j of moves{z' + 1}(l, j) * v_next{z' + 1}(:, :, j, :).
dims = size(v_next{1});
dims(end + 1:4) = 1;
n_next = dims(3);
n_now = size(moves{1}, 1);
ev = zeros(dims(1) * dims(2) * dims(4), n_now);
for s = 1:numel(v_next)
  along_earnings = reshape(permute(v_next{s}, [1 2 4 3]), [], n_next);
  ev = ev + along_earnings * moves{s}';
end
ev = permute(reshape(ev, dims(1), dims(2), dims(4), n_now), [1 2 4 3]);
end
