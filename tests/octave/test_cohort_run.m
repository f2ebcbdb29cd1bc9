function test_cohort_run()
% Calls cohort_run through the host: the fixed output sizes, a packed panel with the rest of the
% allocation zero, identical results on a second call, fewer outputs, unread inputs that hold
% anything, every kind of contract breach, which must raise its error and leave the session
% usable, and the warning on a size that contradicts the counts, which changes no bit.
  s = struct('N', 1000, 'T', 50, 'L', 35, 'q', 2, 'W', 6, 'S', 10, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  [args, at] = random_cohort_inputs(s);
  check_outputs(s, args);
  check_breaches(args, at);
  check_unread_inputs(args, at);
  check_shapes(s, args, at);
  check_random_cohorts_are_silent();
  fprintf('test_cohort_run: all checks passed\n');
end

function check_outputs(s, args)
  [panel, summary] = cohort_run(args{:});
  assert(isequal(size(panel), [65000 15 180]) && isa(panel, 'double') && isreal(panel));
  assert(isequal(size(summary), [5 1]));
  used = s.N * 15 * s.T;
  assert(~any(panel(used + 1:end)), 'the allocation beyond the packed panel stays 0');
  p = reshape(panel(1:used), s.N, 15, s.T);
  for t = 1:s.T
    assert(isequal(p(:, 1, t), (1:s.N)') && all(p(:, 8, t) == t), 'agent and period numbers');
  end
  alive = squeeze(p(:, 12, :));
  assert(all(alive(:, 1) == 1) && any(alive(:, end) == 0) && any(alive(:, end) == 1));
  status = squeeze(p(:, 2, :));
  assert(all(ismember(status(alive == 1), 1:5)), 'living agents hold a status code');
  assert(all(status(alive(:, s.L + 1) == 1, s.L + 1) == 5), 'retired after L');
  assert(all(isfinite(summary)) && all(summary > 0));

  % The same call again gives the same bits; so does asking for the panel alone.
  [panel2, summary2] = cohort_run(args{:});
  assert(isequal(panel2, panel) && isequal(summary2, summary));
  clear panel2;
  panel3 = cohort_run(args{:});
  assert(isequal(panel3, panel));
  clear panel3;
  cohort_run(args{:});
  assert(isequal(ans, panel));

  % On request the panel comes packed, exactly N x 15 x T; the thread count changes nothing.
  [packed, summary4] = cohort_run(args{:}, 'Panel', 'packed', 'Threads', 3);
  assert(isequal(size(packed), [s.N 15 s.T]) && isequal(packed, p) && isequal(summary4, summary));
  clear packed;
  for threads = [2 8 int32(16)]
    [panel5, summary5] = cohort_run(args{:}, 'threads', threads);
    assert(isequal(panel5, panel) && isequal(summary5, summary), 'Threads %d', threads);
    clear panel5;
  end
end

function id = raised(fn, varargin)
% The identifier of the error fn raises, '' when it returns.
  id = '';
  try
    fn(varargin{:});
  catch err
    id = err.identifier;
  end
end

function a = with(a, k, value)
  a{k} = value;
end

function check_breaches(args, at)
  call = @(a) cohort_run(a{:});
  cases = {
    'cohort_run:nrhs', args(1:116)
    'cohort_run:badOption', [args, {'Panel', 'flat'}]
    'cohort_run:badOption', [args, {'Threads', 0}]
    'cohort_run:badOption', [args, {'Threads', -2}]
    'cohort_run:badOption', [args, {'Threads', 2.5}]
    'cohort_run:badOption', [args, {'Threads', [2 2]}]
    'cohort_run:badOption', [args, {'Threads', '4'}]
    'cohort_run:badOption', [args, {'Threads', 1e6}]
    'cohort_run:badOption', [args, {'Thread', 4}]
    'cohort_run:badClass', with(args, at.n_agents, double(args{at.n_agents}))
    'cohort_run:badClass', with(args, at.asset_policy_working_shock0, single(args{at.asset_policy_working_shock0}))
    'cohort_run:badClass', with(args, at.survival_probability, complex(args{at.survival_probability}, 1))
    'cohort_run:notScalar', with(args, at.gross_return, [1 1])
    'cohort_run:badCount', with(args, at.n_periods, int32(0))
    'cohort_run:badCount', with(args, at.n_assets, int32(1))
    'cohort_run:tooLarge', with(with(args, at.n_agents, int32(65001)), at.n_periods, int32(180))
    'cohort_run:badColumn', with(args, at.final_column, int32(0))
    'cohort_run:badColumn', with(args, at.window_length, int32(0))
    'cohort_run:notAscending', with(args, at.asset_grid, flipud(args{at.asset_grid}))
    'cohort_run:tooShort', with(args, at.asset_policy_working_shock1, args{at.asset_policy_working_shock1}(1:10))
    'cohort_run:tooShort', with(args, at.survival_draw, args{at.survival_draw}(:, 1:end - 2))
    'cohort_run:badValue', with(args, at.survival_probability, [1.5; args{at.survival_probability}(2:end)])
    'cohort_run:badValue', with(args, at.survival_probability, -args{at.survival_probability})
    'cohort_run:badValue', with(args, at.start_asset_weights_other, -args{at.start_asset_weights_other})
    'cohort_run:badValue', with(args, at.start_housing_weights_working, NaN(size(args{at.start_housing_weights_working})))
    'cohort_run:badValue', with(args, at.gross_return, Inf)
    'cohort_run:badValue', with(args, at.outlay, NaN * args{at.outlay})
    'cohort_run:badValue', with(args, at.net_pension_retired, -Inf * args{at.net_pension_retired})
    'cohort_run:badValue', with(args, at.tier1_asset_limit, NaN * args{at.tier1_asset_limit})
    'cohort_run:tooShort', with(args, at.final_column, int32(1000))
  };
  for k = 1:size(cases, 1)
    id = raised(call, cases{k, 2});
    assert(strcmp(id, cases{k, 1}), 'case %d: expected %s, got "%s"', k, cases{k, 1}, id);
  end
  assert(strcmp(raised(@three_outputs, args), 'cohort_run:nlhs'));
  try
    cohort_run(cases{end, 2}{:});
  catch err
    assert(~isempty(strfind(err.message, 'input 30 (asset_policy_retired)')), err.message);
  end
  % The session goes on: a valid call still works.
  [~, summary] = cohort_run(args{:});
  assert(numel(summary) == 5);
  % The edges of the domains are valid: survival 0 and 1, zero weights, limits and bounds at Inf.
  edges = with(args, at.survival_probability, double(mod(1:numel(args{at.survival_probability}), 2))');
  edges = with(edges, at.start_asset_weights_working, [0; 0; 1; zeros(numel(args{at.start_asset_weights_working}) - 3, 1)]);
  edges = with(with(edges, at.asset_upper_bound, Inf), at.asset_lower_bound, -Inf);
  edges = with(edges, at.tier2_asset_limit, Inf);
  [~, summary] = cohort_run(edges{:}, 'Panel', 'packed');
  assert(all(isfinite(summary)));
end

function [message, id] = call_warnings(args)
% The last warning a call with the packed panel issues: '' when it issues none.
  lastwarn('');
  cohort_run(args{:}, 'Panel', 'packed');
  [message, id] = lastwarn();
end

function outputs = packed_outputs(args)
% Both outputs of a call with the packed panel.
  [panel, summary] = cohort_run(args{:}, 'Panel', 'packed');
  outputs = {panel, summary};
end

function check_shapes(s, args, at)
  [packed, summary] = cohort_run(args{:}, 'Panel', 'packed');
  same = @(a) isequal(packed_outputs(a), {packed, summary});
  P = s.T;
  % The documented shapes and flat vectors are silent.
  documented = with(args, at.asset_policy_working_shock0, reshape(args{at.asset_policy_working_shock0}, s.nA, s.nE, s.nL, s.nH, P));
  documented = with(documented, at.asset_policy_retired, reshape(args{at.asset_policy_retired}, s.nA, s.nE, s.nH, []));
  documented = with(documented, at.net_earnings_shock0, reshape(args{at.net_earnings_shock0}, s.nL, P));
  documented = with(documented, at.survival_draw, args{at.survival_draw}(:)');
  assert(isempty(call_warnings(documented)), 'documented shapes warn: %s', call_warnings(documented));
  assert(same(documented));
  % A draw matrix passed as periods x N and a table with its first axes swapped warn, naming the
  % input, its size and the expected shape.
  cases = {
    with(args, at.survival_draw, args{at.survival_draw}'), 'input 91 (survival_draw) is 50 x 1000; expected N x (periods)'
    with(documented, at.asset_policy_working_shock0, permute(documented{at.asset_policy_working_shock0}, [2 1 3 4 5])), ...
      'input 26 (asset_policy_working_shock0) is 3 x 6 x 4 x 3 x 50; expected nA x nE x nL x nH x (periods)'
  };
  for k = 1:size(cases, 1)
    [message, id] = call_warnings(cases{k, 1});
    assert(strcmp(id, 'cohort_run:shapeMismatch'), 'case %d: expected cohort_run:shapeMismatch, got "%s"', k, id);
    assert(~isempty(strfind(message, cases{k, 2})), 'case %d: %s', k, message);
    % Computed as before: as its elements in column-major order, which a flat vector passes silently.
    flat = cases{k, 1};
    for n = [at.survival_draw, at.asset_policy_working_shock0]
      flat{n} = flat{n}(:);
    end
    assert(isequal(packed_outputs(cases{k, 1}), packed_outputs(flat)), 'case %d computes as before', k);
  end
  % The warning can be turned off by its identifier.
  state = warning('off', 'cohort_run:shapeMismatch');
  restore = onCleanup(@() warning(state));
  assert(isempty(call_warnings(cases{1, 1})), 'the warning is off');
end

function check_random_cohorts_are_silent()
  shapes = {
    struct('N', 50, 'T', 12, 'L', 8, 'q', 3, 'W', 3, 'S', 2, 'nL', 3, 'nA', 5, 'nE', 2, 'nH', 2)
    struct('N', 7, 'T', 30, 'L', 20, 'q', 1, 'W', 1, 'S', 0, 'nL', 2, 'nA', 2, 'nE', 4, 'nH', 1)
    struct('N', 200, 'T', 6, 'L', 9, 'q', 2, 'W', 4, 'S', 1, 'nL', 5, 'nA', 4, 'nE', 3, 'nH', 4)
  };
  for k = 1:numel(shapes)
    [message, id] = call_warnings(random_cohort_inputs(shapes{k}));
    assert(isempty(id), 'shape %d warns %s: %s', k, id, message);
  end
end

function three_outputs(args)
  [~, ~, ~] = cohort_run(args{:});
end

function check_unread_inputs(args, at)
  [~, expected] = cohort_run(args{:});
  odd = args;
  fillers = {'text', {1, 2}, int8(3), single(nan(4)), struct('a', 1), complex(1, 2), uint16(7), true, zeros(0, 3), 1:1e5, []};
  unread = setdiff(1:numel(args), cell2mat(struct2cell(at)));  % the positions no field names
  assert(numel(unread) == numel(fillers));
  for k = 1:numel(unread)
    odd{unread(k)} = fillers{k};
  end
  [~, summary] = cohort_run(odd{:});
  assert(isequal(summary, expected));
end
