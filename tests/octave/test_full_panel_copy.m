function test_full_panel_copy()
% Run under a limit on the address space (ulimit -v) that holds one full panel (1.4 GB) but not
% the copy Octave makes of it on return: cohort_run fails with its own outOfMemory, the size and
% the remedy, instead of the host's allocation failure, and the packed panel still runs.
  s = struct('N', 100, 'T', 10, 'L', 6, 'q', 2, 'W', 2, 'S', 2, 'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3);
  args = random_cohort_inputs(s);
  try
    cohort_run(args{:});
    error('test_full_panel_copy:noFailure', 'the full panel and its copy fitted under the limit');
  catch e
    assert(strcmp(e.identifier, 'cohort_run:outOfMemory'), 'expected cohort_run:outOfMemory, got %s: %s', ...
           e.identifier, e.message);
    assert(~isempty(strfind(e.message, 'copy')) && ~isempty(strfind(e.message, '1404000000 bytes')), ...
           'the copy and its size are missing: %s', e.message);
    assert(~isempty(strfind(e.message, '''Panel'', ''packed''')), 'the remedy is missing: %s', e.message);
  end
  packed = cohort_run(args{:}, 'Panel', 'packed');
  assert(isequal(size(packed), [100 15 10]), 'a packed panel still fits');
  fprintf('test_full_panel_copy: all checks passed\n');
end
