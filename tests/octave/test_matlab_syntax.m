function test_matlab_syntax()
% Every host-language file the project ships (the help files, the front doors and build_modules,
% the tests, the benchmarks and the examples) runs in MATLAB as well as in Octave: none uses
% syntax that only Octave parses, and a function that only Octave has is called only in a branch
% that only Octave takes (if exist('OCTAVE_VERSION', 'builtin')).
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  folders = {'matlab', 'tests/octave', 'bench/octave', 'examples', 'examples/lifecycle'};
  shipped = strsplit(strtrim(git_files(root)), char(10));
  shipped = shipped(~cellfun(@isempty, regexp(shipped, '\.m$', 'once')));
  listed = cellfun(@(f) any(strcmp(fileparts(f), folders)), shipped);
  assert(all(listed), 'the check does not cover the folder of %s', strjoin(shipped(~listed), ', '));
  found = {};
  for f = 1:numel(folders)
    files = dir(fullfile(root, folders{f}, '*.m'));
    for k = 1:numel(files)
      file = fullfile(root, folders{f}, files(k).name);
      found = [found, octave_only(file, [folders{f} '/' files(k).name])];  %#ok<AGROW>
    end
  end
  assert(isempty(found), 'Octave-only code:\n%s', sprintf('  %s\n', found{:}));
  check_the_check();
  fprintf('test_matlab_syntax: all checks passed\n');
end

function files = git_files(root)
% The files the project ships, as git lists them; the folders above when git is not at hand.
  [status, files] = system(sprintf('git -C "%s" ls-files', root));
  if status ~= 0
    files = '';
  end
end

function found = octave_only(file, name)
% One line 'file:line: what' per use of Octave-only syntax or of an unguarded Octave-only function.
  syntax = {
    '\)\{', 'brace indexing of a call result'
    '\)\(', 'indexing of a call result'
    '!', '! for not'
    '#', '# comment'
    '"', 'double-quoted string'
    '\+\+|--|[-+*/]=', 'increment or assignment operator'
    '(^|[^\w.])(endfunction|endif|endfor|endwhile|endswitch|end_try_catch|end_unwind_protect|unwind_protect|until)($|[^\w])', ...
        'Octave block keyword'
  };
  % Called with parentheses (rows and columns are also common variable names); nproc and stdout
  % alone too.
  octave_functions = ['(^|[^\w.])((rows|columns|getpid|printf|puts|fputs|fdisp|fflush|print_usage|isargout|' ...
                      'nthargout|ifelse|merge|confirm_recursive_rmdir|ostrsplit)\s*\(|(nproc|stdout)($|[^\w]))'];
  lines = regexp(fileread(file), '\r?\n', 'split');
  found = {};
  guard = -1;  % indentation of the open Octave-only branch, -1 outside one
  for n = 1:numel(lines)
    line = lines{n};
    % A dynamic field name, s.(name), is not a call.
    code = regexprep(code_of(line), '\.\(([^()]|\([^()]*\))*\)', '.field');
    indent = numel(line) - numel(strtrim_left(line));
    if guard >= 0 && indent == guard && ~isempty(regexp(code, '^\s*(else|elseif|end)($|[^\w])', 'once'))
      guard = -1;
    end
    for r = 1:size(syntax, 1)
      if ~isempty(regexp(code, syntax{r, 1}, 'once'))
        found{end + 1} = sprintf('%s:%d: %s', name, n, syntax{r, 2});  %#ok<AGROW>
      end
    end
    if guard < 0 && ~isempty(regexp(code, octave_functions, 'once'))
      found{end + 1} = sprintf('%s:%d: Octave-only function', name, n);  %#ok<AGROW>
    end
    if ~isempty(regexp(code, '^\s*if\s', 'once')) && ~isempty(strfind(line, 'exist(''OCTAVE_VERSION'''))
      guard = indent;
    end
  end
end

function code = code_of(line)
% The line without its comment, its single-quoted strings emptied (quotes kept). A quote after a
% name, a closing bracket, a dot or another transpose is a transpose, otherwise it opens a string.
  code = '';
  in_string = false;
  k = 1;
  while k <= numel(line)
    c = line(k);
    if in_string
      if c == '''' && k < numel(line) && line(k + 1) == ''''
        k = k + 1;  % a quote written twice inside the string
      elseif c == ''''
        in_string = false;
        code(end + 1) = c;  %#ok<AGROW>
      end
    elseif c == '%'
      break;
    else
      if c == '''' && (isempty(code) || isempty(regexp(code(end), '[\w)\]}.'']', 'once')))
        in_string = true;
      end
      code(end + 1) = c;  %#ok<AGROW>
    end
    k = k + 1;
  end
end

function s = strtrim_left(s)
  s = regexprep(s, '^\s+', '');
end

function check_the_check()
% Each rule flags the construct it names, and leaves strings, comments and guarded calls alone.
  bad = {'x = f(1){:};', 'y = size(a)(1);', 'if !ok', 'if a != b', '# note', 's = "text";', 'k++;', ...
         'k += 1;', 'endif', 'n = rows(c);', 'n = nproc;', 'printf(''%d'', 1);'};
  good = {'x = args{3}(1:2);', 'r.(names{k}){2} = 1;', 'n = numel(columns) * rows;', 'fprintf(''a != b # "quoted" %d\n'', 1);', 'y = x'';', ...
          'z = [x'' y.''];', 'n = size(c, 1);  % not rows(c), nor "#"', 's = ''it''''s'';', ...
          'f = @(c, y) {c, y};'};
  for k = 1:numel(bad)
    assert(~isempty(found_in({bad{k}})), 'not flagged: %s', bad{k});
  end
  for k = 1:numel(good)
    assert(isempty(found_in({good{k}})), 'flagged: %s', good{k});
  end
  guarded = {'if exist(''OCTAVE_VERSION'', ''builtin'')', '  n = nproc();', 'else', ...
             '  n = feature(''numcores'');', 'end', 'm = nproc();'};
  flagged = found_in(guarded);
  assert(numel(flagged) == 1 && ~isempty(strfind(flagged{1}, ':6:')), 'the guard is not followed');
end

function found = found_in(lines)
  path = [tempname() '.m'];
  file = fopen(path, 'w');
  fprintf(file, '%s\n', lines{:});
  fclose(file);
  found = octave_only(path, 'case');
  delete(path);
end
