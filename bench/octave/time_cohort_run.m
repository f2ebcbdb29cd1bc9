function time_cohort_run(repeats)
% Times one cohort_run call through Octave, including the creation of the 65000 x 15 x 180 panel,
% on synthetic inputs with tables of realistic sizes (nA 60, nE 10, nL 15, nH 6), at full
% capacity (N 65000, T 180) and at N 10000, T 60; also with the packed panel ('Panel', 'packed').
% Prints the best of `repeats` calls and the rate of simulated agent-periods.
  if nargin < 1, repeats = 3; end
  addpath(fullfile(fileparts(mfilename('fullpath')), '..', '..', 'tests', 'octave'));
  for size = [10000 60; 65000 180]'
    N = size(1); T = size(2);
    s = struct('N', N, 'T', T, 'L', floor(2 * T / 3), 'q', 1, 'W', floor(T / 12), 'S', floor(T / 6), ...
               'nL', 15, 'nA', 60, 'nE', 10, 'nH', 6);
    args = test_cohort_run_inputs(s);
    full = time_of(@() cohort_run(args{:}), repeats);
    packed = time_of(@() cohort_run(args{:}, 'Panel', 'packed'), repeats);
    fprintf('cohort_run N %d, T %d: %.0f ms with the full panel (%.2f M agent-periods/s), %.0f ms packed\n', ...
            N, T, 1e3 * full, N * T / full / 1e6, 1e3 * packed);
    clear args;
  end
end

function t = time_of(f, repeats)
  t = inf;
  for r = 1:repeats
    tic; [panel, summary] = f(); t = min(t, toc);
    clear panel summary;
  end
end
