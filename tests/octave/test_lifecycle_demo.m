function test_lifecycle_demo()
% The life-cycle example end to end at a reduced size: model set-up, backward solution with the
% three solvers, policy tables, draws, cohort_run and its packed panel. The checks are
% properties every correctly wired pipeline has; a table on the wrong axis, a count passed as
% double, a yes/no table with the opposite coding or a column index off by one breaks them.
here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', '..', 'examples'));
addpath(fullfile(here, '..', '..', 'examples', 'lifecycle'));   % the draws and earnings moves below
out = tempname();
small = {'n_agents', 3000, 'n_asset', 15, 'n_choice', 80, 'n_logearn', 5, 'n_avgearn', 4, ...
         'quiet', true};
r = lifecycle_demo(small{:}, 'output_dir', out);
m = r.m;
P = r.panel;
[N, n_vars, T] = size(P);
assert(N == m.N && n_vars == 15 && T == m.T, 'panel is not N x 15 x T');

status = reshape(P(:, 2, :), N, T);
alive = reshape(P(:, 12, :), N, T) == 1;
assets = reshape(P(:, 6, :), N, T);
consumption = reshape(P(:, 7, :), N, T);
transfer = reshape(P(:, 11, :), N, T);

% Every status path is legal: starts in 1 or 3, and each step of a surviving household is a
% transition of its stage of life (working life, window, retirement period, retired).
assert(all(status(:, 1) == 1 | status(:, 1) == 3), 'starting status other than 1 or 3');
allowed = false(5, 5, 4);
allowed(1, [1 2], 1) = true;  allowed(2, [1 3], 1) = true;  allowed(3, [1 3], 1) = true;
allowed(1, [1 2 3], 2) = true;  allowed(2, [1 3 4], 2) = true;  allowed(3, [1 3], 2) = true;
allowed(4, 4, 2) = true;
allowed(1:4, 5, 3) = true;
allowed(5, 5, 4) = true;
for t = 1:T - 1
  stage = 1 + (t > m.L - m.W) + (t >= m.L) + (t > m.L);
  both = alive(:, t) & alive(:, t + 1);
  from = status(both, t);
  to = status(both, t + 1);
  ok = allowed(sub2ind([5 5 4], from, to, stage * ones(size(from))));
  assert(all(ok), 'illegal status change in period %d (stage %d): %d -> %d', t, stage, ...
         from(find(~ok, 1)), to(find(~ok, 1)));
end
% Every status occurs, so the exit, stay-out and application tables are all reached.
for s = 1:5
  assert(any(status(alive) == s), 'no household ever has status %d', s);
end

% Assets of the living never leave [lower bound, upper bound] of the asset grid.
assert(all(assets(alive) >= m.asset_grid(1)) && all(assets(alive) <= m.asset_grid(end)), ...
       'assets of a living household outside the asset bounds');

% Consumption is positive for the great majority of living household-periods: the budgets of
% the solution and of the simulation agree.
positive = mean(consumption(alive) > 0);
assert(positive >= 0.95, 'only %.3f of household-periods have positive consumption', positive);

% The share alive falls with age, and by a plausible amount over the life.
share_alive = mean(alive, 1);
assert(all(diff(share_alive) <= 0) && share_alive(end) < 0.9 * share_alive(1), ...
       'share alive does not fall with age');

% Most working-age households work (a continuation table with the wrong coding empties work).
working = mean(status(alive(:, 5), 5) == 1);
assert(working > 0.7, 'share working in period 5 is %.3f', working);

% Transfer receipt is concentrated among low-asset households: recipients hold less than half as
% much as the others, and nearly all of them less than the median household. (A take-up table
% with the opposite coding leaves hardly anyone claiming.)
gets = alive & transfer > 0;
assert(mean(gets(alive)) > 0.02, 'hardly anyone receives the transfer');
assert(mean(assets(gets)) < 0.5 * mean(assets(alive & ~gets)), ...
       'transfer recipients are not poorer in assets than the others');
assert(mean(assets(gets) <= median(assets(alive))) > 0.9, ...
       'transfer recipients hold more than the median household');

% The age profiles reach the CSV (header plus one row per period) and the figure is drawn with
% the host's graphics, without a display (octave-cli's toolkit is gnuplot's, where installed).
text = fileread(fullfile(out, 'lifecycle_profiles.csv'));
assert(sum(text == sprintf('\n')) == T + 1, 'CSV does not have one row per period');
can_draw = true;
if exist('OCTAVE_VERSION', 'builtin')
  can_draw = ~isempty(available_graphics_toolkits());
end
if can_draw
  png = fullfile(out, 'lifecycle_profiles.png');
  assert(exist(png, 'file') == 2, 'no PNG figure');
  picture = imfinfo(png);
  assert(picture.Width >= 1000 && picture.Height >= 700, 'the PNG is %d x %d pixels', picture.Width, ...
         picture.Height);
end
delete(fullfile(out, '*'));
rmdir(out);

% The same inputs give the same panel and summary, bit for bit.
again = lifecycle_demo(small{:});
assert(isequal(again.panel, r.panel) && isequal(again.summary, r.summary), ...
       'a second run gives different results');

% Threads in the solvers and the simulator change no result: the batched slices are shared out
% across threads, and the option reaches every module.
threaded = lifecycle_demo(small{:}, 'Threads', 3);
assert(isequal(threaded.policy, r.policy), 'the policy tables depend on the thread count');
assert(isequal(threaded.panel, r.panel) && isequal(threaded.summary, r.summary), ...
       'the simulation depends on the thread count');

% The draws are the 32-bit lowbias32 hash of (seed, stream, counter): pinned values, which an
% integer product that saturates or a shift that rounds would change; several streams per call
% come out in the order asked for.
hashes = @(u) u(:)' * 2^32 - 0.5;
u = uniform_draws(20240601, [1 11], 2, 3);
assert(isequal(hashes(u(:, :, 1)), [4160179767 3798886040 2682388027 1710033540 3706281508 542147771]), ...
       'stream 1 of the uniform draws changed');
assert(isequal(hashes(u(:, :, 2)), [3548555837 1667294581 1001443166 3115098430 3363960723 2828619184]), ...
       'stream 11 of the uniform draws changed');
assert(isequal(hashes(uniform_draws(0, 2^32 + 3, 1, 2)), [260840893 1528048659]), ...
       'a stream number above 2^32 is not taken modulo 2^32');
assert(isequal(uniform_draws(20240601, 11, 2, 3), u(:, :, 2)), ...
       'a stream drawn alone differs from the same stream drawn with others');

% The earnings moves of several periods made at once are those of each period made alone (the
% period axis mixes no periods, the drift and shock probabilities are the period's own), and the
% probabilities of each row add up to 1 over both next shock states.
periods = [3 17 m.L - 1];
drift = m.drift_work(periods);
for z = 0:1
  [moves, falling] = earnings_transitions(m, z, drift, periods);
  for i = 1:numel(periods)
    [alone, alone_falling] = earnings_transitions(m, z, drift(i), periods(i));
    for zn = 1:2
      assert(isequal(moves{zn}(:, :, i), alone{zn}) && isequal(falling{zn}(:, :, i), alone_falling{zn}), ...
             'earnings moves of period %d, state %d -> %d depend on the other periods', periods(i), z, zn - 1);
    end
    assert(max(abs(sum(moves{1}(:, :, i) + moves{2}(:, :, i), 2) - 1)) < 1e-12, ...
           'earnings moves of period %d do not add up to 1', periods(i));
  end
end
end
