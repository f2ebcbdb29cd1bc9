function test_interrupts()
% Ctrl-C during a long call: this Octave process sends itself SIGINT while a solver call and a
% cohort_run call run, on one thread and on several. Each call must end within a second of the
% signal with module:interrupted, and the next call in the same session must give the bits of
% an uninterrupted one.
  long = plain_solver_inputs(2000, 20000, 20);  % about half a minute on one thread
  small = plain_solver_inputs(200, 400, 4);
  [v, a, h] = period_solve_plain(small{:});
  for threads = [1 4]
    expect_interrupted('period_solve_plain', 1.0, @() period_solve_plain(long{:}, 'Threads', threads));
    [v2, a2, h2] = period_solve_plain(small{:}, 'Threads', threads);
    assert(isequal(v2, v) && isequal(a2, a) && isequal(h2, h), 'the next solver call is unchanged');
  end

  % The largest cohort the panel holds takes a few seconds.
  full = struct('N', 65000, 'T', 180, 'L', 120, 'q', 2, 'W', 15, 'S', 30, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  few = struct('N', 500, 'T', 30, 'L', 20, 'q', 2, 'W', 5, 'S', 6, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  args = random_cohort_inputs(full);
  small = random_cohort_inputs(few);
  [panel, summary] = cohort_run(small{:}, 'Panel', 'packed');
  % Signalled early: on a loaded machine the signal's own process may start late, and the call
  % takes only about a second on two threads.
  for threads = [1 2]
    expect_interrupted('cohort_run', 0.25, @() cohort_run(args{:}, 'Threads', threads));
    [panel2, summary2] = cohort_run(small{:}, 'Panel', 'packed', 'Threads', threads);
    assert(isequal(panel2, panel) && isequal(summary2, summary), 'the next cohort_run call is unchanged');
  end
  fprintf('test_interrupts: all checks passed\n');
end

function expect_interrupted(module, delay, call)
  started = tic;
  interrupt_after(delay);
  try
    call();
    ended = toc(started);
    error('test_interrupts:notInterrupted', '%s finished after %.2f s, before the signal', module, ended);
  catch e
    ended = toc(started);
    if strcmp(e.identifier, 'test_interrupts:notInterrupted')
      rethrow(e);
    end
    assert(strcmp(e.identifier, [module ':interrupted']), 'expected %s:interrupted, got %s: %s', ...
           module, e.identifier, e.message);
    assert(ended < delay + 1, '%s stopped %.2f s after the signal', module, ended - delay);
    fprintf('%s stopped %.3f s after the signal\n', module, ended - delay);
  end
end

function interrupt_after(delay)
% Sends this process SIGINT after `delay` seconds from a shell in the background.
  if exist('OCTAVE_VERSION', 'builtin')
    system(sprintf('sleep %g; kill -INT %d', delay, getpid()), false, 'async');
  else
    system(sprintf('(sleep %g; kill -INT %d) &', delay, feature('getpid')));
  end
end
