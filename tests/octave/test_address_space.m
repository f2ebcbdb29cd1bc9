function test_address_space()
% Run under a limit on the address space (ulimit -v) that holds Octave, cohort_run's full panel
% (1.4 GB) and Octave's copy of it, with little to spare: threaded calls must leave the session's
% address space as it was. A parked thread holds only its small stack (no heap of its own, no
% stack of the system's default size), and clearing the modules gives everything back. Threads
% that each kept a C library heap and an 8 MB stack took about 1 GB here after calls on 15
% threads, and the full panel then no longer fitted. The sizes are checked where the system lists
% them (/proc/self/status); the full panel is asked for everywhere.
  solver = plain_solver_inputs(60, 400, 4);
  s = struct('N', 2000, 'T', 10, 'L', 6, 'q', 2, 'W', 2, 'S', 2, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  cohort = random_cohort_inputs(s);
  threads = 15;

  % The results on one thread, kept for the comparisons; Octave's own heap then holds what such
  % calls leave in it (a few MB here, with threads or without).
  start = vm_size_kb();
  [v1, packed1, summary1] = calls(solver, cohort, 1);
  clear period_solve_plain cohort_run
  before = vm_size_kb();

  same_results(solver, cohort, 1, v1, packed1, summary1);
  loaded = vm_size_kb();
  same_results(solver, cohort, threads, v1, packed1, summary1);
  parked = vm_size_kb();
  % Each module parks up to threads - 1 threads; a stack is 260 KB with its guard page.
  allowance = 2 * (threads - 1) * 512 + 4096;
  assert(isnan(before) || parked - loaded <= allowance, ...
         '%d parked threads hold %d KB of address space (at most %d KB expected)', ...
         2 * (threads - 1), parked - loaded, allowance);

  clear period_solve_plain cohort_run
  after = vm_size_kb();
  assert(isnan(before) || abs(after - before) <= 2048, ...
         'clearing the modules left %d KB of address space behind', after - before);
  assert(isnan(before) || after - start <= 10240, ...
         'the session has %d KB more address space than before its first call', after - start);
  fprintf(['test_address_space: %d KB at the start, %+d KB after calls on one thread and clear; from there ' ...
           '%+d KB with the modules loaded, %+d KB with threads parked, %+d KB after clear\n'], ...
          start, before - start, loaded - before, parked - before, after - before);
end

% A solver call and cohort_run calls with the packed and with the full panel, on `threads`
% threads.
function [v, packed, summary] = calls(solver, cohort, threads)
  v = period_solve_plain(solver{:}, 'Threads', threads);
  [packed, summary] = cohort_run(cohort{:}, 'Panel', 'packed', 'Threads', threads);
  panel = cohort_run(cohort{:}, 'Threads', threads);
  assert(isequal(size(panel), [65000 15 180]), 'the full panel fits after calls on %d threads', threads);
end

% The same calls again, with the results of the first.
function same_results(solver, cohort, threads, v1, packed1, summary1)
  [v, packed, summary] = calls(solver, cohort, threads);
  assert(isequal(v, v1) && isequal(packed, packed1) && isequal(summary, summary1), ...
         'a result differs on %d threads', threads);
end

% The process's virtual memory size in KB, or NaN where /proc/self/status is missing.
function kb = vm_size_kb()
  kb = NaN;
  fid = fopen('/proc/self/status', 'r');
  if fid < 0
    return;
  end
  text = fread(fid, Inf, 'char=>char')';
  fclose(fid);
  field = regexp(text, 'VmSize:\s*(\d+)', 'tokens', 'once');
  if ~isempty(field)
    kb = str2double(field{1});
  end
end
