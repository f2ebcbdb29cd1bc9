function test_cohort_run()
% Calls cohort_run through the host: the fixed output sizes, a packed panel with the rest of the
% allocation zero, identical results on a second call, fewer outputs, unread inputs that hold
% anything, and every kind of contract breach, which must raise its error and leave the session
% usable.
  s = struct('N', 1000, 'T', 50, 'L', 35, 'q', 2, 'W', 6, 'S', 10, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  [args, at] = random_cohort_inputs(s);
  check_outputs(s, args);
  check_breaches(args, at);
  check_unread_inputs(args, at);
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
