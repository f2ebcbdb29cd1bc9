function result = lifecycle_demo(varargin)
% LIFECYCLE_DEMO  Solve a small life-cycle household model and simulate a cohort with it.
%
%   result = lifecycle_demo() sets up the model below, solves it backward period by period with
%   the three period solvers (period_solve_plain, period_solve_screen, period_solve_tiered),
%   turns the solutions into the policy tables of cohort_run, simulates 10000 households, and
%   prints age profiles and the simulator's five summary sums.
%
%   result = lifecycle_demo('name', value, ...) overrides any parameter of the list below, e.g.
%     lifecycle_demo('n_agents', 2000, 'n_asset', 15, 'n_choice', 80)   % a quicker, coarser run
%     lifecycle_demo('output_dir', 'build/demo')   % also write age profiles as CSV and a PNG
%     lifecycle_demo('quiet', true)                % print nothing
%     lifecycle_demo('Threads', 8)                 % the solvers and cohort_run on 8 threads
%
%   The four modules must be on the path (addpath build/mex). The example's own steps are the
%   functions in the folder lifecycle/ beside this file, which it puts on the path for the call;
%   the helpers any model needs (choice_brackets, gauss_hermite, tauchen, rouwenhorst) and the
%   front doors lie beside the modules. The figure is drawn with the host's own graphics (an
%   invisible figure printed to PNG), also without a display. A model of one's own in a few
%   lines: examples/own_model.m and docs/own_model.md.
%
%   result holds the model (m), the policy tables (policy), the panel as an N x 15 x T array
%   (panel), the summary sums (summary), the age profiles (profiles), the run times by phase
%   (seconds: solve, of it solver_calls, draws, simulate) and the solver calls and slices by kind
%   (calls, slices: plain, screen, tiered).

%% Parameters: everything a user may want to change is here
% Size of the model. Solving costs about (n_housing^2 * n_asset * n_choice) utility evaluations
% per solver slice (one state node) and 4 * n_avgearn * n_logearn slices per working-age period.
p.n_agents = 10000;            % households simulated (at most 65000 * 180 / n_periods)
p.n_periods = 60;              % periods of life, one per year: ages first_age .. first_age + 59
p.first_age = 25;
p.retirement_period = 40;      % period L (age 64): everybody alive retires after it
p.window = 5;                  % pre-retirement window: periods L - 4 .. L (ages 60 .. 64)
p.late_periods = 10;           % periods up to L with the late earnings drift (ages 55 .. 64)
p.n_asset = 25;                % asset-grid nodes
p.n_choice = 200;              % next-period asset choices (the finer choice grid)
p.n_logearn = 7;               % log-earnings nodes per shock state
p.n_avgearn = 5;               % average-earnings nodes (the pension base)
p.seed = 20240601;             % seed of every random draw of the simulation
p.output_dir = '';             % where to write lifecycle_profiles.csv / .png ('' = nowhere)
p.quiet = false;               % true: print nothing
p.threads = 1;                 % threads of the solvers and of cohort_run (their 'Threads' option)

% Preferences: utility ((c * k)^alpha * (h + housing_shift)^(1 - alpha))^(1 - sigma) / (1 - sigma)
% with h the housing value held during the period and k a consumption factor of the status.
p.beta = 0.97;                 % discount factor
p.sigma = 2.0;                 % relative risk aversion
p.alpha = 0.8;                 % consumption share of the consumption-housing aggregate
p.housing_shift = 20000;       % housing services of a renter (housing value 0)
p.utility_scale = 1.0;
p.work_factor = [0.85 0.65];   % k of working households, shock state 0 / 1 (effort of working)
p.transfer_factor = 0.92;      % consumption factor while claiming the transfer (stigma)
p.bequest_weight = 30;        % warm glow of wealth left at death: weight ...
p.bequest_shift = 20000;       % ... and shift inside its power

% Assets and housing (money in currency units per year; mean earnings are about 30000)
p.gross_return = 1.02;
p.asset_max = 600000;          % top of the asset and choice grids; the bottom is 0 (no borrowing)
p.grid_curvature = 2.0;        % > 1 puts more nodes at low assets, where the transfer bites
p.housing = [0 50000 120000];  % housing values: renting, a flat, a house
p.moving_cost = 3000;          % paid on every change of housing
p.outlay = 1500;               % fixed outlay every period (waived while the tier-1 transfer is claimed)

% Earnings: log earnings follow a random walk with drift, bounded to [log earn_lo, log earn_hi];
% the shock state 1 (poor health) lowers them by shock_shift while it lasts.
p.start_earnings = 22000;      % median earnings at first_age ...
p.start_sd = 0.35;             % ... and the spread of their logs
p.earn_lo = 5000;
p.earn_hi = 120000;
p.earn_sd = 0.10;              % sd of the yearly innovation
p.drift_work = [0.02 -0.01];   % drift of workers before / in the late periods
p.drift_out = [-0.02 -0.03];   % drift of households out of work (skills depreciate)
p.shock_shift = 0.4;
p.enter_shock = [0.002 0.001]; % probability of entering shock state 1: a + b * (age - first_age)
p.leave_shock = 0.25;          % probability of leaving it
p.fall_threshold = -0.05;      % a fall of log earnings below this makes a leaver "newly non-working"

% Labour market and early pension, by shock state 0 / 1
p.exit_prob = [0.02 0.10];     % forced exit of workers
p.return_prob = [0.60 0.25];   % chance of a job for those who want to return
p.award_prob = [0.50 0.90];    % award of an early-pension application
p.share_start_out = 0.08;      % share starting out of work
p.start_shock = 0.03;          % share starting in shock state 1
p.nonlabour = [7000 1000];     % income out of work: unemployment benefit and other income

% Taxes, pensions and the asset-tested transfer
p.tax_rate = 0.30;             % on earnings and pensions above the allowance
p.tax_allowance = 10000;
p.pension_rates = [0.60 0.20]; % gross pension: 60% of average earnings up to the kink, 20% above
p.pension_kink = 30000;
p.pension_floor = 4000;
p.early_factor = 0.85;         % early pension relative to the regular one
p.income_limit_work = 15000;   % workers qualify with gross earnings up to this
p.work_taper = 0.5;            % tier-1 amount of workers: work_taper * (income_limit_work - earnings)
p.tier2_share = 0.4;           % tier-2 amount relative to tier 1
p.transfer_out = [3000 1000];  % tier-1 / tier-2 amounts of households out of work
p.pension_guarantee = 9000;   % pensioners are topped up to this net income ...
p.income_limit_pension = 10000;% ... when their gross pension is at most this
p.asset_limit = [10000 15000]; % tier-1 asset limit in working age / in retirement
p.asset_limit2 = 30000;        % tier-2 asset limit
p.gompertz = [-10.6 0.095];    % mortality hazard exp(a + b * age)

for i = 1:2:numel(varargin)
  name = lower(varargin{i});
  if ~isfield(p, name)
    error('lifecycle_demo:option', 'unknown option ''%s''', varargin{i});
  end
  p.(name) = varargin{i + 1};
end
say = @(varargin) say_unless(p.quiet, varargin{:});
% The example's steps, on the path while it runs.
saved_path = path();
addpath(fullfile(fileparts(mfilename('fullpath')), 'lifecycle'));
restore_path = onCleanup(@() path(saved_path));

%% 1. Model set-up: grids, schedules and probabilities
m.T = p.n_periods;
m.L = p.retirement_period;
m.W = p.window;
m.S = p.late_periods;
m.q = m.T - m.L;                       % retired-table column of the last period
m.nA = p.n_asset;
m.nC = p.n_choice;
m.nL = p.n_logearn;
m.nE = p.n_avgearn;
m.nH = numel(p.housing);
m.N = p.n_agents;
T = m.T;
L = m.L;
W = m.W;
if ~(W >= 1 && L - W >= 1 && L < T && m.S <= L)
  error('lifecycle_demo:stages', 'need 1 <= window < retirement_period < n_periods');
end
age = p.first_age + (0:T - 1);
m.age = age;

% Asset grid and the finer choice grid, both from 0 to asset_max with more points at low assets;
% each choice point's bracket on the asset grid is what the solvers read continuations with.
m.asset_grid = p.asset_max * linspace(0, 1, m.nA)' .^ p.grid_curvature;
m.choice_grid = p.asset_max * linspace(0, 1, m.nC)' .^ p.grid_curvature;
[m.bracket_index, m.bracket_weight] = choice_brackets(m.asset_grid, m.choice_grid);
m.housing_grid = p.housing(:);
m.moving_cost = p.moving_cost;
m.gross_return = p.gross_return;
m.outlay = p.outlay * ones(T, 1);

% Preferences as the solvers take them; the bequest value of next-period assets and housing
% (asset node x next housing) enters every continuation weighted by the chance of dying.
m.beta = p.beta;
m.sigma = p.sigma;
m.alpha = p.alpha;
m.housing_shift = p.housing_shift;
m.utility_scale = p.utility_scale;
m.log_work_scale = log(p.work_factor);
m.log_transfer_factor = log(p.transfer_factor);
wealth = m.asset_grid + m.housing_grid';
m.bequest = p.bequest_weight * (wealth + p.bequest_shift) .^ (1 - p.sigma) / (1 - p.sigma);

% Log earnings: one grid per shock state (state 1 sits lower by the shift), the bounds of the
% process, the drifts by status and phase, and the shock-state probabilities by period.
m.logearn_lo = log(p.earn_lo);
m.logearn_hi = log(p.earn_hi);
m.logearn_grid = {linspace(m.logearn_lo, m.logearn_hi, m.nL)', ...
                  linspace(m.logearn_lo, m.logearn_hi - p.shock_shift, m.nL)'};
m.earn_sd = p.earn_sd;
m.shock_shift = p.shock_shift;
m.fall_threshold = p.fall_threshold;
by_period = @(pair, second) reshape(pair(1 + second), [], 1);   % pair(1) or pair(2) per period
late = (1:T) > L - m.S;                       % periods with the late drift
m.drift_phases_work = p.drift_work;
m.drift_phases_out = p.drift_out;
m.drift_work = by_period(p.drift_work, late); % by period, as the solution uses them
m.drift_out = by_period(p.drift_out, late);
m.p_enter_shock = min(1, p.enter_shock(1) + p.enter_shock(2) * (age(:) - p.first_age));
m.p_leave_shock = p.leave_shock * ones(T, 1);

% Average earnings start at 100 in the simulator and become a running mean of earnings.
m.avgearn_grid = [100, logspace(log10(8000), log10(90000), m.nE - 1)]';

% Net earnings and the workers' transfer amounts as functions of log earnings (nL x T per state).
net_of_tax = @(gross) gross - p.tax_rate * max(0, gross - p.tax_allowance);
for z = 1:2
  gross = exp(m.logearn_grid{z});
  m.net_earn{z} = repmat(net_of_tax(gross), 1, T);
  m.tier1_work{z} = repmat(p.work_taper * max(0, p.income_limit_work - gross), 1, T);
  m.tier2_work{z} = p.tier2_share * m.tier1_work{z};
end
m.income_limit_work = p.income_limit_work * ones(T, 1);

% Households out of work: income, eligibility (1 = eligible) and transfer amounts by period.
m.nonlabour = repmat(p.nonlabour, L, 1);      % L x 2: benefit, other income
m.eligible_out = ones(T, 1);
m.tier1_out = p.transfer_out(1) * ones(T, 1);
m.tier2_out = p.transfer_out(2) * ones(T, 1);

% Pensions of the average-earnings nodes: retired schedules nE x (T - L) and, for early retirees,
% window schedules nE x W; the transfer tops net pensions up to the guarantee.
e = m.avgearn_grid;
pension = max(p.pension_floor, p.pension_rates(1) * min(e, p.pension_kink) + ...
              p.pension_rates(2) * max(0, e - p.pension_kink));
m.pension_gross = repmat(pension, 1, T - L);
m.pension_net = net_of_tax(m.pension_gross);
m.pension_transfer = max(0, p.pension_guarantee - m.pension_net);
m.early_gross = repmat(p.early_factor * pension, 1, W);
m.early_net = net_of_tax(m.early_gross);
m.early_transfer = max(0, p.pension_guarantee - m.early_net);
m.income_limit_pension = p.income_limit_pension * ones(T, 1);

% Asset limits of the transfer, probabilities of the labour market, survival.
m.asset_limit1 = by_period(p.asset_limit, (1:T) > L);
m.asset_limit2 = p.asset_limit2;
m.exit_prob = repmat(p.exit_prob(:), 1, T);   % 2 x T: shock state 0 / 1
m.return_prob = repmat(p.return_prob(:), 1, T);
m.award_prob = p.award_prob;
m.survival = exp(-exp(p.gompertz(1) + p.gompertz(2) * age(:)));

% Starting distributions (workers, others): most households start with little or no assets and rent.
m.start_asset_weights = [exp(-m.asset_grid / 8000), exp(-m.asset_grid / 2000)];
m.start_asset_weights = m.start_asset_weights ./ sum(m.start_asset_weights, 1);
m.start_housing_weights = zeros(m.nH, 2);
m.start_housing_weights(1, :) = [0.92 1];
m.start_housing_weights(min(2, m.nH), 1) = m.start_housing_weights(min(2, m.nH), 1) + 0.08;
m.share_start_out = p.share_start_out;
m.start_shock = p.start_shock;

%% 2. Backward solution, period by period
% Values of period t + 1 by status group (next) become continuations of period t: the expectation
% over next period's log earnings and shock state, the status decisions at the end of the period,
% survival, the bequest and discounting are done here; the solver adds the result as passed.
% Values and policies are arrays asset x average earnings x log earnings x housing per shock state.
period_table = zeros(m.nA, m.nE, m.nL, m.nH, T);
window_table = zeros(m.nA, m.nE, m.nL, m.nH, W);
early_table = zeros(m.nA, m.nE, m.nH, W);
retired_table = zeros(m.nA, m.nE, m.nH, T - L);
both = @(x) {x, x};                           % shock states 0 and 1
pol.asset_work = both(period_table);          % workers
pol.housing_work = both(period_table);
pol.takeup_work = both(period_table);
pol.continue_work = both(period_table + 1);   % < 0.5: the worker leaves work
pol.asset_out = both(period_table);           % out of work
pol.housing_out = both(period_table);
pol.takeup_out = both(period_table);
pol.stay_out = both(period_table + 1);        % < 0.5: the household stays out of work
pol.asset_win = both(window_table);           % newly non-working in the window, out of work at L
pol.housing_win = both(window_table);
pol.takeup_win = both(window_table);
pol.exit_win = both(window_table + 1);        % < 0.5: a worker leaves after a fall of earnings
pol.apply_win = both(window_table);           % >= 0.5: the newly non-working applies
pol.asset_early = early_table;                % early retirees
pol.housing_early = early_table;
pol.takeup_early = early_table;
pol.asset_ret = retired_table;                % retired
pol.housing_ret = retired_table;
pol.takeup_ret = retired_table;
clear period_table window_table early_table retired_table

say('Solving %d periods backward (%d asset nodes, %d choices, %d housing values, %d x 2 log-earnings and %d average-earnings nodes)\n', ...
    T, m.nA, m.nC, m.nH, m.nL, m.nE);
% Within a period every status group's continuation comes from next period's values only, so
% each period first forms the slices of all its groups (g) and then solves them together with
% one call per solver (solve_groups); the results (r) then fill the tables.
% The earnings moves of every period before retirement, made once: work{s} and falling{s} for
% workers in shock state s - 1, out{s} for households out of work (their drift differs).
working_periods = 1:L - 1;
state_nodes = {1:m.nL, m.nL + (1:m.nL)};        % shock state s - 1's nodes in groups of both
for z = 0:1
  [move.work{z + 1}, move.falling{z + 1}] = earnings_transitions(m, z, ...
      m.drift_work(working_periods), working_periods);
  move.out{z + 1} = earnings_transitions(m, z, m.drift_out(working_periods), working_periods);
end
solver_options = {'Threads', p.threads};
cost = struct('seconds', 0, 'calls', [0 0 0], 'slices', [0 0 0]);
solve_clock = tic;
next = struct();
for t = T:-1:1
  cur = struct();
  g = struct();
  if t > L
    % Retired (status 5): pension from frozen average earnings, one transfer tier. Column t - L,
    % which in the last period is q = T - L; after period T there is only the bequest.
    stage = 'retired';
    col = t - L;
    budgets = pension_budgets(m, t, m.pension_net(:, col), m.pension_gross(:, col), ...
                              m.pension_transfer(:, col));
    if t == T
      g.retired = group_slices(m, zeros(m.nA, m.nE, 1, m.nH), m.avgearn_grid, budgets, 0);
    else
      g.retired = group_slices(m, with_earnings_axis(next.VR), m.avgearn_grid, budgets, ...
                               m.survival(t));
    end
    [r, cost] = solve_period(m, g, solver_options, cost);
    [pol.asset_ret(:, :, :, col), pol.housing_ret(:, :, :, col), pol.takeup_ret(:, :, :, col), ...
     cur.VR] = parts_without_earnings_axis(r.retired);
  elseif t == L
    % Retirement period: every status lives through period L by its own rules and retires.
    stage = 'retirement period';
    retired_next = with_earnings_axis(next.VR);
    every_node = repmat(retired_next, [1 1 m.nL 1]);   % workers' values do not depend on them
    g.work = working_group(m, t, {every_node, every_node});
    % Out of work (statuses 2 and 3): window column W, the same tables in both shock states.
    g.out = group_slices(m, retired_next, m.avgearn_grid * t / (t + 1), out_budgets(m, t), ...
                         m.survival(t));
    g.early = early_retired_group(m, t, W, retired_next);
    [r, cost] = solve_period(m, g, solver_options, cost);
    out_every_node = structfun(@(x) repmat(x, [1 1 m.nL 1]), r.out, 'UniformOutput', false);
    for s = 1:2
      [pol.asset_work{s}(:, :, :, :, t), pol.housing_work{s}(:, :, :, :, t), ...
       pol.takeup_work{s}(:, :, :, :, t)] = parts(r.work, state_nodes{s});
      [pol.asset_win{s}(:, :, :, :, W), pol.housing_win{s}(:, :, :, :, W), ...
       pol.takeup_win{s}(:, :, :, :, W)] = parts(out_every_node, 1:m.nL);
    end
    cur.VW = r.work.V;
    cur.VN = repmat(r.out.V, [1 1 2 * m.nL 1]);
    cur.VN2 = cur.VN;
    [pol.asset_early(:, :, :, W), pol.housing_early(:, :, :, W), pol.takeup_early(:, :, :, W), ...
     cur.VR4] = parts_without_earnings_axis(r.early);
  else
    % Working life (t <= L - W) or pre-retirement window (L - W < t < L).
    in_window = t > L - W;
    k = t - (L - W);                             % window column
    if in_window
      stage = 'window';
    else
      stage = 'working life';
    end
    e_next = m.avgearn_grid * t / (t + 1);
    e_next = e_next(:, ones(1, m.nL));           % at every log-earnings node
    out_budget = out_budgets(m, t);              % the same in both shock states
    % Next period's values hold both shock states' nodes (next.VW(:, :, state_nodes{s}, :) are
    % shock state s - 1's): what does not depend on the current shock state is done once for both.
    stays_at_work = next.VW >= next.VN2;         % rather than leave (in the window: after a fall)
    best_at_exit = max(next.VW, next.VN2);
    returns_to_work = next.VW > next.VN;
    gain_of_return = max(0, next.VW - next.VN);
    if in_window
      stays_without_fall = next.VW >= next.VN;   % a worker whose log earnings did not fall
      best_at_exit_without_fall = max(next.VW, next.VN);
    end
    for z = 0:1
      % Working (status 1). At the end of the period a worker is forced out with probability
      % exit_prob or leaves by choice (status 2, newly non-working); in the window a leaver whose
      % log earnings did not fall below the threshold becomes non-working (status 3) instead.
      s = z + 1;
      exit_p = m.exit_prob(s, t);
      moves = in_period(move.work{s}, t);
      leave_to_2 = (1 - exit_p) * best_at_exit + exit_p * next.VN2;
      if in_window
        falling = in_period(move.falling{s}, t);
        leave_to_3 = (1 - exit_p) * best_at_exit_without_fall + exit_p * next.VN;
        not_falling = {moves{1} - falling{1}, moves{2} - falling{2}};
        ev_work{s} = expect_over_earnings(leave_to_2, falling) + ...
                     expect_over_earnings(leave_to_3, not_falling);
        pol.exit_win{s}(:, :, :, :, k) = stays_at_work(:, :, state_nodes{s}, :);
        pol.continue_work{s}(:, :, :, :, t) = stays_without_fall(:, :, state_nodes{s}, :);
      else
        ev_work{s} = expect_over_earnings(leave_to_2, moves);
        pol.continue_work{s}(:, :, :, :, t) = stays_at_work(:, :, state_nodes{s}, :);
      end

      % Out of work (status 3, and status 2 outside the window): a household that wants to
      % return to work finds a job with probability return_prob, otherwise it stays out.
      ret_p = m.return_prob(s, t);
      moves = in_period(move.out{s}, t);
      ev_out{s} = expect_over_earnings(next.VN + ret_p * gain_of_return, moves);
      pol.stay_out{s}(:, :, :, :, t) = returns_to_work(:, :, state_nodes{s}, :);

      % Newly non-working in the window (status 2): may apply for the early pension (status 4
      % with probability award_prob, else 3), decided on this period's log earnings.
      if in_window
        ev_apply = m.award_prob(s) * with_earnings_axis(next.VR4) + ...
                   (1 - m.award_prob(s)) * expect_over_earnings(next.VN, moves);
        pol.apply_win{s}(:, :, :, :, k) = ev_apply > ev_out{s};
        ev_win{s} = max(ev_apply, ev_out{s});
      end
    end
    % The groups hold the nodes of both shock states, state 0's first (fewer, larger groups cost
    % the interpreter less).
    g.work = working_group(m, t, ev_work);
    g.out = group_slices(m, cat(3, ev_out{:}), [e_next, e_next], out_budget, m.survival(t));
    if in_window
      g.win = group_slices(m, cat(3, ev_win{:}), [e_next, e_next], out_budget, m.survival(t));
      g.early = early_retired_group(m, t, k, with_earnings_axis(next.VR4));
    end
    [r, cost] = solve_period(m, g, solver_options, cost);
    for s = 1:2
      [pol.asset_work{s}(:, :, :, :, t), pol.housing_work{s}(:, :, :, :, t), ...
       pol.takeup_work{s}(:, :, :, :, t)] = parts(r.work, state_nodes{s});
      [pol.asset_out{s}(:, :, :, :, t), pol.housing_out{s}(:, :, :, :, t), ...
       pol.takeup_out{s}(:, :, :, :, t)] = parts(r.out, state_nodes{s});
      if in_window
        [pol.asset_win{s}(:, :, :, :, k), pol.housing_win{s}(:, :, :, :, k), ...
         pol.takeup_win{s}(:, :, :, :, k)] = parts(r.win, state_nodes{s});
      end
    end
    cur.VW = r.work.V;
    cur.VN = r.out.V;
    if in_window
      cur.VN2 = r.win.V;
    else
      cur.VN2 = cur.VN;
    end
    if in_window
      [pol.asset_early(:, :, :, k), pol.housing_early(:, :, :, k), pol.takeup_early(:, :, :, k), ...
       cur.VR4] = parts_without_earnings_axis(r.early);
    end
  end
  next = cur;
  say('  period %2d of %d  (age %d, %s)  %6.1f s\n', t, T, age(t), stage, toc(solve_clock));
end
solve_seconds = toc(solve_clock);
say('Solved in %.2f s: %d slices (%d plain, %d screen, %d tiered) in %d solver calls\n', ...
    solve_seconds, sum(cost.slices), cost.slices(1), cost.slices(2), cost.slices(3), sum(cost.calls));
say('  of which the solver calls %.2f s and the rest of the example %.2f s\n', cost.seconds, ...
    solve_seconds - cost.seconds);

%% 3. Random draws and the simulation
% Every uniform input of cohort_run has its own stream of the seeded generator; normal numbers
% (log-earnings innovations and starting log earnings) come from uniforms by the inverse normal.
draw_clock = tic;
N = m.N;
normal = @(u) sqrt(2) * erfinv(2 * u - 1);
u = uniform_draws(p.seed, 1:5, N, 1);           % streams 1 .. 5: one number per household
draws.start_assets = u(:, :, 1);
draws.start_status = u(:, :, 2);
draws.start_housing = u(:, :, 3);
draws.start_shock = u(:, :, 4);
draws.start_logearn = min(m.logearn_hi, max(m.logearn_lo, ...
    log(p.start_earnings) + p.start_sd * normal(u(:, :, 5))));
u = uniform_draws(p.seed, 6:11, N, T);          % streams 6 .. 11: one per household and period
draws.innovation = p.earn_sd * normal(u(:, :, 1));
draws.exit = u(:, :, 2);
draws.return = u(:, :, 3);
draws.survival = u(:, :, 4);
draws.award = u(:, :, 5);
draws.shock = u(:, :, 6);
clear u
draw_seconds = toc(draw_clock);
say('Drew the random numbers in %.2f s\n', draw_seconds);

say('Simulating %d households with cohort_run ...\n', N);
sim_clock = tic;
inputs = cohort_run_inputs(simulation_inputs(m, pol, draws));
[panel, summary] = cohort_run(inputs{:}, 'Panel', 'packed', 'Threads', p.threads);   % N x 15 x T
clear inputs
sim_seconds = toc(sim_clock);
say('Simulated in %.2f s\n\n', sim_seconds);

%% 4. Report: age profiles and the summary sums
profiles = age_profiles(panel, m);
if ~p.quiet
  print_report(profiles, summary, m);
end
if ~isempty(p.output_dir)
  if ~exist(p.output_dir, 'dir')
    mkdir(p.output_dir);
  end
  csv = fullfile(p.output_dir, 'lifecycle_profiles.csv');
  write_age_profiles(csv, profiles);
  say('Wrote %s\n', csv);
  png = fullfile(p.output_dir, 'lifecycle_profiles.png');
  if plot_age_profiles(profiles, png)
    say('Wrote %s\n', png);
  end
end
say('Total: solving %.2f s, drawing %.2f s, simulating %.2f s\n', solve_seconds, draw_seconds, ...
    sim_seconds);

seconds = struct('solve', solve_seconds, 'solver_calls', cost.seconds, 'draws', draw_seconds, ...
                 'simulate', sim_seconds);
result = struct('m', m, 'policy', pol, 'panel', panel, 'summary', summary, ...
                'profiles', profiles, 'seconds', seconds, 'calls', cost.calls, 'slices', cost.slices);

end

function [r, cost] = solve_period(m, g, solver_options, cost)
% Solves the groups g of one period and adds the solver time and counts to cost.
[r, c] = solve_groups(m, g, solver_options);
cost.seconds = cost.seconds + c.seconds;
cost.calls = cost.calls + c.calls;
cost.slices = cost.slices + c.slices;
end

function g = working_group(m, t, ev)
% Workers of period t at every (average-earnings, log-earnings) node of both shock states, state
% 0's nodes first; ev{z + 1} is the expected value of those in state z. Net earnings from the
% schedule, average earnings updated by this period's gross earnings, both transfer tiers when
% gross earnings are within the workers' income limit. The rows below hold one value per
% log-earnings node of both states; every_node repeats them at every average-earnings node.
gross = exp([m.logearn_grid{1}; m.logearn_grid{2}])';
e_next = (m.avgearn_grid * t + gross) / (t + 1);
income = [m.net_earn{1}(:, t); m.net_earn{2}(:, t)]';
scale = [m.log_work_scale(1) * ones(1, m.nL), m.log_work_scale(2) * ones(1, m.nL)];
tiers = 2 * double(gross <= m.income_limit_work(t));
transfer1 = [m.tier1_work{1}(:, t); m.tier1_work{2}(:, t)]';
transfer2 = [m.tier2_work{1}(:, t); m.tier2_work{2}(:, t)]';
every_node = ones(m.nE, 1);
budgets = budget_rule(m, t, income(every_node, :), scale(every_node, :), tiers(every_node, :), ...
                      transfer1(every_node, :), transfer2(every_node, :));
g = group_slices(m, cat(3, ev{:}), e_next, budgets, m.survival(t));
end

function g = early_retired_group(m, t, k, ev)
% Early retirees (status 4) of period t in window column k: early pension from frozen average
% earnings, one transfer tier within the pensioners' income limit.
budgets = pension_budgets(m, t, m.early_net(:, k), m.early_gross(:, k), m.early_transfer(:, k));
g = group_slices(m, ev, m.avgearn_grid, budgets, m.survival(t));
end

function [A, H, D] = parts(r, nodes)
% A group's asset, housing and take-up tables at its log-earnings nodes `nodes` (in a group of
% both shock states' nodes, state_nodes{s} are shock state s - 1's).
A = r.A(:, :, nodes, :);
H = r.H(:, :, nodes, :);
D = r.D(:, :, nodes, :);
end

function [A, H, D, V] = parts_without_earnings_axis(r)
% The same for the groups without log earnings (early retirees, the retired): nA x nE x nH.
A = drop_earnings_axis(r.A);
H = drop_earnings_axis(r.H);
D = drop_earnings_axis(r.D);
V = drop_earnings_axis(r.V);
end

function budgets = out_budgets(m, t)
% Households out of work in period t: non-labour income, both tiers when eligible that period.
tiers = 2 * double(floor(m.eligible_out(t)) == 1);
budgets = budget_rule(m, t, m.nonlabour(t, 1) + m.nonlabour(t, 2), 0, tiers, m.tier1_out(t), ...
                      m.tier2_out(t));
end

function budgets = pension_budgets(m, t, net, gross, amount)
% Pensioners at each average-earnings node: the net pension as income, one transfer tier when the
% gross pension is within the pensioners' income limit.
budgets = budget_rule(m, t, net, 0, double(gross <= m.income_limit_pension(t)), amount);
end

function moves = in_period(moves, t)
% The moves of period t, one matrix per next shock state, from moves of every period.
moves = {moves{1}(:, :, t), moves{2}(:, :, t)};
end

function x = with_earnings_axis(x)
% nA x nE x nH -> nA x nE x 1 x nH, the shape of values that do not depend on log earnings.
x = reshape(x, size(x, 1), size(x, 2), 1, []);
end

function x = drop_earnings_axis(x)
x = reshape(x, size(x, 1), size(x, 2), []);
end

function say_unless(quiet, varargin)
if ~quiet
  fprintf(varargin{:});
end
end
