function test_help()
% `help` on each module prints the help file generated from its interface table, which sits
% beside the built module and is the one in matlab/; likewise for the front doors and the helpers
% for a model of one's own.
% The help files keep to lines a terminal shows whole, and help cohort_run numbers each of its
% 117 inputs once.
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  names = {'period_solve_plain', 'period_solve_screen', 'period_solve_tiered', 'cohort_run', ...
           'cohort_run_inputs', 'period_solve_inputs', 'cohort_run_defaults', 'panel_variables', ...
           'choice_brackets', 'gauss_hermite', 'tauchen', 'rouwenhorst'};
  for k = 1:numel(names)
    name = names{k};
    beside = fullfile(fileparts(which(name)), [name '.m']);
    text = fileread(beside);
    assert(strcmp(text, fileread(fullfile(root, 'matlab', [name '.m']))), ...
           '%s beside the module differs from matlab/', beside);
    lines = regexp(text, '\n', 'split');
    long = find(cellfun(@numel, lines) > 100 | ~cellfun(@isempty, regexp(lines, '\s$', 'once')), 1);
    assert(isempty(long), '%s: line %d is longer than 100 characters or ends in a space', beside, long);
    block = help_block(lines);
    assert(~isempty(block), '%s has no help block', beside);
    shown = evalc(['help ' name]);
    assert(~isempty(strfind(shown, block)), 'help %s does not print the help block of %s', name, beside);
  end

  % Every host-language file of matlab/ but build_modules lies beside the modules.
  beside_modules = fileparts(which('cohort_run'));
  shipped = dir(fullfile(root, 'matlab', '*.m'));
  for name = setdiff({shipped.name}, {'build_modules.m'})
    assert(exist(fullfile(beside_modules, name{1}), 'file') == 2, '%s is not beside the modules', name{1});
  end

  % Every input of cohort_run, numbered 1 .. 117, is listed once under its heading.
  numbers = regexp(evalc('help cohort_run'), '\n\s+(\d+)  [a-z]\w*\s+(int32|double|any) ', 'tokens');
  numbers = cellfun(@(t) str2double(t{1}), numbers);
  assert(isequal(sort(numbers), 1:117), 'help cohort_run does not list inputs 1 .. 117 once each');
  fprintf('test_help: all checks passed\n');
end

function block = help_block(lines)
% The first comment block of a file (after its function line, if any), without the comment
% marks: the text MATLAB and Octave print on `help`.
  first = 1;
  if strncmp(lines{1}, 'function', 8)
    first = 2;
  end
  last = first;
  while last <= numel(lines) && ~isempty(lines{last}) && lines{last}(1) == '%'
    last = last + 1;
  end
  block = strjoin(cellfun(@(l) l(2:end), lines(first:last - 1), 'UniformOutput', false), char(10));
end
