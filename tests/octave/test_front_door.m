function test_front_door()
% cohort_run_inputs, the front door of cohort_run: a struct of named inputs becomes the 117
% positional inputs. Each read input lands at its own position (int32 where the module takes
% int32, other values as given), the unread positions are [], a positional call survives the
% trip through a struct unchanged, and a missing or unknown field is refused by name.
  [names, numbers, int32_inputs] = front_door_table();

  % Each input holds its own number, passed as double: position and class show in the result.
  s = struct();
  for k = 1:numel(names)
    s.(names{k}) = numbers(k) + 0.25 * ~int32_inputs(k);
  end
  in = cohort_run_inputs(s);
  assert(iscell(in) && isequal(size(in), [1 117]), 'the front door does not return a 1 x 117 cell');
  for k = 1:numel(names)
    expected = numbers(k) + 0.25 * ~int32_inputs(k);
    value = in{numbers(k)};
    assert(isequal(value, expected) && isa(value, class_of(int32_inputs(k))), ...
           'input %d (%s) is not at its position as %s', numbers(k), names{k}, class_of(int32_inputs(k)));
  end
  unread = setdiff(1:117, numbers);
  assert(all(cellfun(@isempty, in(unread))), 'an input cohort_run never reads is not []');

  % A positional call, turned into a struct by the same names, comes back bit for bit.
  positional = random_cohort_inputs(struct('N', 20, 'T', 12, 'L', 8, 'q', 2, 'W', 3, 'S', 2, ...
                                           'nL', 3, 'nA', 4, 'nE', 2, 'nH', 2));
  s = struct();
  for k = 1:numel(names)
    s.(names{k}) = positional{numbers(k)};
  end
  again = cohort_run_inputs(s);
  assert(isequal(again, positional) && isequal(cellfun(@class, again, 'UniformOutput', false), ...
                                               cellfun(@class, positional, 'UniformOutput', false)), ...
         'a positional call does not survive the trip through a struct');

  % Refused calls: {struct, identifier, text the message must hold}.
  refused = {rmfield(s, names{1}), 'cohort_run_inputs:missingField', names(1);
             rmfield(s, names([2 end])), 'cohort_run_inputs:missingField', names([2 end]);
             setfield(s, 'n_agnets', 1), 'cohort_run_inputs:unknownField', {'n_agnets'};
             setfield(s, sprintf('unused_%d', unread(1)), []), 'cohort_run_inputs:unknownField', ...
                 {sprintf('unused_%d', unread(1))};
             5, 'cohort_run_inputs:notStruct', {};
             [s, s], 'cohort_run_inputs:notStruct', {}};
  for k = 1:size(refused, 1)
    err = caught(@() cohort_run_inputs(refused{k, 1}));
    assert(strcmp(err.identifier, refused{k, 2}), 'case %d: expected %s, got "%s"', k, refused{k, 2}, ...
           err.identifier);
    for field = refused{k, 3}
      assert(~isempty(strfind(err.message, field{1})), 'case %d: the message "%s" does not name %s', ...
             k, err.message, field{1});
    end
  end
  fprintf('test_front_door: all checks passed\n');
end

function [names, numbers, int32_inputs] = front_door_table()
% The front door's own list of fields, positions and int32 marks.
  rows = regexp(fileread(which('cohort_run_inputs')), '\n  ''(\w+)'',\s+(\d+),\s+(true|false)', 'tokens');
  names = cellfun(@(r) r{1}, rows, 'UniformOutput', false);
  numbers = cellfun(@(r) str2double(r{2}), rows);
  int32_inputs = cellfun(@(r) strcmp(r{3}, 'true'), rows);
  assert(numel(rows) > 0 && numel(unique(numbers)) == numel(numbers), 'cannot read the front door''s fields');
end

function name = class_of(is_int32)
  name = 'double';
  if is_int32
    name = 'int32';
  end
end

function err = caught(f)
  err = struct('identifier', '', 'message', '');
  try
    f();
  catch e
    err = e;
  end
end
