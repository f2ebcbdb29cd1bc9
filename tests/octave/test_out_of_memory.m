function test_out_of_memory()
% Run under a limit on the address space (ulimit -v) that leaves room for Octave and small calls
% but not for cohort_run's full panel (1.4 GB) or a solver's working storage of 6.4 GB: each such call
% fails with module:outOfMemory and the size that could not be had, the module named once, and
% the session carries on.
  s = struct('N', 100, 'T', 10, 'L', 6, 'q', 2, 'W', 2, 'S', 2, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  args = random_cohort_inputs(s);
  message = expect_out_of_memory('cohort_run', 1404000000, @() cohort_run(args{:}));
  assert(~isempty(strfind(message, '''Panel'', ''packed''')), 'the remedy is missing: %s', message);
  packed = cohort_run(args{:}, 'Panel', 'packed');
  assert(isequal(size(packed), [100 15 10]), 'a packed panel still fits');

  % The working storage of one thread, in one block: continuation terms and flow utilities of
  % 1e6 choice points x 200 housing states, four tables of 1.6 GB, and the maxima per choice point.
  huge = plain_solver_inputs(10, 1e6, 200);
  expect_out_of_memory('period_solve_plain', 6432002176, @() period_solve_plain(huge{:}));
  clear huge;
  small = plain_solver_inputs(10, 100, 3);
  v = period_solve_plain(small{:}, 'Threads', 4);
  assert(isequal(size(v), [10 3]) && all(isfinite(v(:))), 'a small solver call still runs');
  fprintf('test_out_of_memory: all checks passed\n');
end

function message = expect_out_of_memory(module, bytes, call)
  try
    call();
    error('test_out_of_memory:noFailure', '%s did not fail', module);
  catch e
    message = e.message;
    assert(strcmp(e.identifier, [module ':outOfMemory']), 'expected %s:outOfMemory, got %s: %s', ...
           module, e.identifier, e.message);
    assert(~isempty(strfind(e.message, sprintf('%d bytes', bytes))), 'the size is missing: %s', e.message);
    assert(numel(strfind(e.message, module)) <= 1, 'the module is named more than once: %s', e.message);
  end
end
