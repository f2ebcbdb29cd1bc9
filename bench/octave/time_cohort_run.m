function time_cohort_run(repeats, threads)
% Times whole cohort_run calls through Octave, including the creation of output 1 and its hand-over
% to Octave, on synthetic inputs with tables of realistic sizes (nA 60, nE 10, nL 15, nH 6), at
% N 10000, T 60 and at full capacity (N 65000, T 180): with the fixed 65000 x 15 x 180 panel and
% with 'Panel', 'packed', each on the calling thread alone and with 'Threads', threads (default:
% one per core). Prints the best of `repeats` calls (default 3) and the rate of agent-periods.
  if nargin < 1, repeats = 3; end
  if nargin < 2, threads = cores(); end
  addpath(fullfile(fileparts(mfilename('fullpath')), '..', '..', 'tests', 'octave'));
  for shape = [10000 60; 65000 180]'
    N = shape(1); T = shape(2);
    s = struct('N', N, 'T', T, 'L', floor(2 * T / 3), 'q', 1, 'W', floor(T / 12), 'S', floor(T / 6), ...
               'nL', 15, 'nA', 60, 'nE', 10, 'nH', 6);
    args = random_cohort_inputs(s);
    for n = unique([1 threads])
      full = time_of(@() cohort_run(args{:}, 'Threads', n), repeats);
      packed = time_of(@() cohort_run(args{:}, 'Panel', 'packed', 'Threads', n), repeats);
      fprintf(['cohort_run N %d, T %d, %d thread(s): %.0f ms with the full panel (%.2f M agent-periods/s), ' ...
               '%.0f ms packed (%.2f M/s)\n'], N, T, n, 1e3 * full, N * T / full / 1e6, 1e3 * packed, N * T / packed / 1e6);
    end
    clear args;
  end
end

function n = cores()
  if exist('OCTAVE_VERSION', 'builtin')
    n = nproc();
  else
    n = feature('numcores');
  end
end

function t = time_of(f, repeats)
  t = inf;
  for r = 1:repeats
    tic; [panel, summary] = f(); t = min(t, toc);
    clear panel summary;
  end
end
