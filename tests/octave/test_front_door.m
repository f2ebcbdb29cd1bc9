function test_front_door()
% cohort_run_inputs, the front door of cohort_run: a struct of named inputs becomes the 117
% positional inputs. Each read input lands at its own position (int32 where the module takes
% int32, other values as given), the unread positions are [], a positional call survives the
% trip through a struct unchanged, and a missing or unknown field is refused by name. A count is
% one real whole number int32 holds, never rounded; starting weights add up to 1; a model whose
% earnings look like thousands is warned about the money amounts the simulator holds fixed.
  [names, numbers, int32_inputs] = front_door_table();

  % Each input holds its own number, passed as double: position and class show in the result.
  % The starting weights are read for more categories than the two given, so their sum is the
  % module's to judge (tooShort), not the front door's.
  s = struct();
  values = cell(size(names));
  for k = 1:numel(names)
    values{k} = numbers(k) + 0.25 * ~int32_inputs(k);
    if ~isempty(strfind(names{k}, '_weights_'))
      values{k} = [numbers(k) / 1000; 1 - numbers(k) / 1000];
    end
    s.(names{k}) = values{k};
  end
  in = cohort_run_inputs(s);
  assert(iscell(in) && isequal(size(in), [1 117]), 'the front door does not return a 1 x 117 cell');
  for k = 1:numel(names)
    expected = values{k};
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
  money = warning('off', 'cohort_run_inputs:moneyScale');  % the fixture's synthetic scale
  again = cohort_run_inputs(s);
  warning(money);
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
             [s, s], 'cohort_run_inputs:notStruct', {};
             {s}, 'cohort_run_inputs:notStruct', {'cell'}};
  for k = 1:size(refused, 1)
    err = caught(@() cohort_run_inputs(refused{k, 1}));
    assert(strcmp(err.identifier, refused{k, 2}), 'case %d: expected %s, got "%s"', k, refused{k, 2}, ...
           err.identifier);
    for field = refused{k, 3}
      assert(~isempty(strfind(err.message, field{1})), 'case %d: the message "%s" does not name %s', ...
             k, err.message, field{1});
    end
  end
  no_argument = caught(@() cohort_run_inputs());
  assert(strcmp(no_argument.identifier, 'cohort_run_inputs:usage') && ...
         ~isempty(strfind(no_argument.message, 'usage: in = cohort_run_inputs(s)')), ...
         'a call without the struct gives "%s": %s', no_argument.identifier, no_argument.message);

  s.log_earnings_grid_shock0 = log([10000; 30000; 90000]);  % currency units: no warning
  check_counts(s);
  check_weights(s);
  check_money_scale(s);
  fprintf('test_front_door: all checks passed\n');
end

function check_counts(s)
% A count that int32() would round, saturate or turn into 0 is refused by name with the value as
% given; a whole number of any numeric class within int32's range passes as int32.
  refused = {'n_agents', 1000.5, '1000.5';
             'n_agents', 1e12, '1000000000000';
             'n_agents', NaN, 'NaN';
             'n_agents', -Inf, '-Inf';
             'n_agents', true, 'logical';
             'n_periods', 2.5, '2.5';
             'n_periods', 3 + 2i, 'complex';
             'n_periods', {3}, 'cell';
             'n_periods', struct('T', 3), 'struct';
             'n_periods', 'T', '''T''';
             'n_assets', [4 4], '1 x 2';
             'n_assets', [], '0 x 0';
             'window_length', NaN, 'NaN';
             'window_length', 2^31, '2147483648';
             'n_housing', int64(2^40), '1099511627776'};
  for k = 1:size(refused, 1)
    t = s;
    t.(refused{k, 1}) = refused{k, 2};
    err = caught(@() cohort_run_inputs(t));
    assert(strcmp(err.identifier, 'cohort_run_inputs:badCount'), 'count case %d (%s): got "%s" (%s)', ...
           k, refused{k, 1}, err.identifier, err.message);
    assert(~isempty(strfind(err.message, refused{k, 1})) && ~isempty(strfind(err.message, refused{k, 3})), ...
           'count case %d: the message "%s" does not name %s and %s', k, err.message, refused{k, 1}, refused{k, 3});
  end
  [~, position] = cohort_run_inputs(s);
  accepted = {'n_agents', 0; 'n_agents', int64(3); 'n_periods', single(4); 'window_length', -2; ...
              'window_length', int32(-2147483647 - 1); 'late_drift_periods', 2147483647; 'n_housing', uint8(2)};
  for k = 1:size(accepted, 1)
    t = s;
    t.(accepted{k, 1}) = accepted{k, 2};
    in = cohort_run_inputs(t);
    value = in{position.(accepted{k, 1})};
    assert(isa(value, 'int32') && value == accepted{k, 2}, 'count %s = %s does not pass as int32', ...
           accepted{k, 1}, num2str(double(accepted{k, 2})));
  end
end

function check_weights(s)
% Starting weights must be a distribution over the categories read (the first nA or nH): the
% simulator compares their running sum with a uniform draw as it is.
  s.n_assets = int32(4);
  s.n_housing = int32(2);
  refused = {'start_asset_weights_working', [0.5; 0.5; 0.5; 0.5], '2';
             'start_asset_weights_other', ones(4, 1) / 4 - 1e-6, '0.999996';
             'start_asset_weights_other', [1.5; -0.5; 0; 0], '-0.5';
             'start_housing_weights_working', [NaN; 1], 'NaN';
             'start_housing_weights_other', [0.3; 0.3; 0.4], '0.6'};
  accepted = {'start_asset_weights_working', [0.1; 0.2; 0.3; 0.4];
              'start_asset_weights_working', ones(4, 1) / 3 * 0.75;
              'start_asset_weights_other', [1; 0; 0; 0] + 2e-7;
              'start_housing_weights_working', [0.25; 0.75; 99];  % read for 2 categories
              'start_housing_weights_other', [0; 1]};
  s.start_asset_weights_working = ones(4, 1) / 4;
  s.start_asset_weights_other = ones(4, 1) / 4;
  s.start_housing_weights_working = [0.5; 0.5];
  s.start_housing_weights_other = [0.5; 0.5];
  for k = 1:size(refused, 1)
    t = s;
    t.(refused{k, 1}) = refused{k, 2};
    err = caught(@() cohort_run_inputs(t));
    assert(strcmp(err.identifier, 'cohort_run_inputs:badWeights') && ~isempty(strfind(err.message, refused{k, 1})) ...
           && ~isempty(strfind(err.message, refused{k, 3})), 'weights case %d: got "%s": %s', k, ...
           err.identifier, err.message);
  end
  for k = 1:size(accepted, 1)
    t = s;
    t.(accepted{k, 1}) = accepted{k, 2};
    in = cohort_run_inputs(t);
    assert(iscell(in), 'weights case %d is refused', k);
  end
end

function check_money_scale(s)
% Earnings of the shock-0 grid averaging below 1000 warn, naming the simulator's fixed amounts;
% currency units, and a call without agents, do not.
  cases = {log([8 15 40]), 10, true;       % thousands
           log([900 950 1000]), 10, true;  % just below 1000
           log([10000 30000 90000]), 10, false;
           log([1001 1001 1001]), 10, false;
           log([8 15 40]), 0, false};      % no agents: the grid is not read
  for k = 1:size(cases, 1)
    t = s;
    t.log_earnings_grid_shock0 = cases{k, 1}';
    t.n_agents = cases{k, 2};
    lastwarn('');
    cohort_run_inputs(t);
    [message, identifier] = lastwarn();
    warned = strcmp(identifier, 'cohort_run_inputs:moneyScale');
    assert(warned == cases{k, 3}, 'money case %d: warned %d, expected %d', k, warned, cases{k, 3});
    if warned
      for amount = {'1.0', '10.0', '1000', '100', 'currency units'}
        assert(~isempty(strfind(message, amount{1})), 'the warning "%s" does not name %s', message, amount{1});
      end
    end
  end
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
