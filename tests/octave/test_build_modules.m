function test_build_modules()
% Builds the four modules with build_modules.m into a scratch folder, loads each and calls it once
% on a small problem: its outputs must be bit for bit those of the CMake-built module of the same
% name, which is on the path when the test starts. The help files and cohort_run_inputs.m of
% matlab/ arrive beside them unchanged.
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  scratch = tempname();
  cleanup = onCleanup(@() remove_scratch(scratch));
  % matlab/ is on the path only to build: its help files would hide the modules of the same name.
  addpath(fullfile(root, 'matlab'));
  build_modules(scratch);
  rmpath(fullfile(root, 'matlab'));

  calls = module_calls();
  expected = cellfun(@call, calls, 'UniformOutput', false);
  addpath(scratch);
  clear_modules(calls);
  for k = 1:numel(calls)
    name = calls{k}{1};
    assert(strcmp(fileparts(which(name)), scratch), '%s does not resolve to the scratch build', name);
    assert(same_bits(call(calls{k}), expected{k}), '%s built by build_modules gives other bits', name);
    check_exports(fullfile(scratch, [name '.' mexext()]));
  end
  % Every host-language file of matlab/ but build_modules itself: help files, front doors, helpers.
  shipped = dir(fullfile(root, 'matlab', '*.m'));
  shipped = regexprep(setdiff({shipped.name}, {'build_modules.m'}), '\.m$', '');
  for name = shipped
    copied = fullfile(scratch, [name{1} '.m']);
    assert(exist(copied, 'file') == 2, '%s.m did not arrive beside the modules', name{1});
    assert(strcmp(fileread(copied), fileread(fullfile(root, 'matlab', [name{1} '.m']))), ...
           '%s.m beside the modules differs from matlab/', name{1});
  end
  rmpath(scratch);
  clear_modules(calls);
  fprintf('test_build_modules: all checks passed\n');
end

function calls = module_calls()
% One small call per module: {name, number of outputs, inputs...}. The choice grid has an odd
% number of points so the SIMD forms run their full blocks and their remainder.
  nA = int32(6); nC = int32(37); nH = int32(3);
  ag = linspace(0, 10, 6)'; cg = linspace(0, 10, 37)'; hg = [1; 2.5; 4];
  bi = int32(min(floor(cg / 2) + 1, 5)); bw = (cg - ag(bi)) / 2;
  cont = log(1 + ag) * [1 1.1 1.2] + [0 0.1 0.3];
  plain = {cont, ag, cg, nA, nC, 3.0, 1.03, 2.0, 0.1, 0.5, 1.0, hg, nH, 0.8, 0.5, 0.3, bi, bw};
  screen = {cont, ag, cg, int32(9), [], nA, nC, 3.0, 0.1, 1.03, 0.4, 2.0, 0.5, 1.0, ...
            hg, nH, 0.8, 0.5, 0.3, -0.1, bi, bw};
  tiered = {cont, ag, cg, int32(9), int32(20), [], nA, nC, 3.0, 0.1, 1.03, 0.4, 0.2, 2.0, ...
            0.5, 1.0, hg, nH, 0.8, 0.5, 0.3, -0.1, bi, bw};
  cohort = random_cohort_inputs(struct('N', 300, 'T', 50, 'L', 35, 'q', 2, 'W', 6, 'S', 10, ...
                                         'nL', 4, 'nA', 6, 'nE', 3, 'nH', 3));
  calls = {[{'period_solve_plain', 3}, plain], [{'period_solve_screen', 4}, screen], ...
           [{'period_solve_tiered', 4}, tiered], [{'cohort_run', 2}, cohort, {'Panel', 'packed'}]};
end

function check_exports(module)
% On Linux, the module defines mexFunction alone for others (nm -D), as the CMake build does.
  if ~isunix() || ismac()
    return;
  end
  [status, listing] = system(['nm -D --defined-only ' module]);
  if status ~= 0
    return;  % no nm on this machine
  end
  names = regexp(listing, '\S+$', 'match', 'lineanchors');
  assert(isequal(names, {'mexFunction'}), '%s exports %s', module, strjoin(names, ', '));
end

function outputs = call(c)
  outputs = cell(1, c{2});
  [outputs{:}] = feval(c{1}, c{3:end});
end

function same = same_bits(a, b)
  same = numel(a) == numel(b);
  for k = 1:numel(a)
    same = same && isequal(size(a{k}), size(b{k})) && ...
           isequal(typecast(a{k}(:), 'uint64'), typecast(b{k}(:), 'uint64'));
  end
end

function clear_modules(calls)
  for k = 1:numel(calls)
    clear(calls{k}{1});
  end
end

function remove_scratch(scratch)
  if exist(scratch, 'dir')
    if exist('OCTAVE_VERSION', 'builtin')
      confirm_recursive_rmdir(false, 'local');  % Octave asks before removing a folder tree
    end
    rmdir(scratch, 's');
  end
end
