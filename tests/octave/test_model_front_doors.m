function test_model_front_doors()
% The front doors a model of one's own is built with: period_solve_inputs puts a struct of named
% inputs into a solver's call order (the spare slot filled, int32 inputs checked, not rounded);
% cohort_run_defaults gives every input cohort_run reads at neutral values that make a valid
% call on their own; panel_variables gives the panel's variables by name from either form.
  check_period_solve_inputs();
  check_cohort_run_defaults();
  check_panel_variables();
  fprintf('test_model_front_doors: all checks passed\n');
end

function check_period_solve_inputs()
  a = linspace(0, 50, 40)'; c = linspace(0, 50, 200)'; h = [1; 3];
  i = min(sum(c >= a', 2), 39); w = (c - a(i)) ./ (a(i + 1) - a(i));
  s = struct('continuation', -20 ./ (1 + a + [0 0.5]), 'asset_grid', a, 'choice_grid', c, ...
             'n_asset', 40, 'n_choice', 200, 'income', 6, 'gross_return', 1.03, 'sigma', 2, ...
             'log_consumption_scale', 0.1, 'outlay', 1.5, 'utility_scale', 1.2, 'housing_grid', h, ...
             'n_housing', 2, 'alpha', 0.8, 'housing_shift', 0.5, 'moving_cost', 0.7, ...
             'bracket_index', i, 'bracket_weight', w);
  transfer = struct('threshold', 60, 'transfer', 2, 'log_transfer_factor', -0.1);
  tiered = struct('threshold_low', 40, 'threshold_high', 80, 'transfer', 2, 'band_transfer', 1, ...
                  'log_transfer_factor', -0.1);
  I = int32(i);
  % kind, struct, the positional call of the module's help example, outputs.
  calls = {'plain', s, {s.continuation, a, c, int32(40), int32(200), 6, 1.03, 2, 0.1, 1.5, 1.2, h, ...
                        int32(2), 0.8, 0.5, 0.7, I, w}, 3;
           'screen', merged(s, transfer), {s.continuation, a, c, int32(60), [], int32(40), int32(200), 6, ...
                                            0.1, 1.03, 2, 2, 1.5, 1.2, h, int32(2), 0.8, 0.5, 0.7, -0.1, I, w}, 4;
           'tiered', merged(s, tiered), {s.continuation, a, c, int32(40), int32(80), [], int32(40), ...
                                         int32(200), 6, 0.1, 1.03, 2, 1, 2, 1.5, 1.2, h, int32(2), 0.8, ...
                                         0.5, 0.7, -0.1, I, w}, 4};
  for k = 1:size(calls, 1)
    in = period_solve_inputs(calls{k, 1}, calls{k, 2});
    assert(isequal(in, calls{k, 3}) && isequal(cellfun(@class, in, 'UniformOutput', false), ...
                                               cellfun(@class, calls{k, 3}, 'UniformOutput', false)), ...
           '%s: the inputs are not the positional call', calls{k, 1});
    solver = str2func(['period_solve_' calls{k, 1}]);
    by_name = cell(1, calls{k, 4});
    by_position = by_name;
    [by_name{:}] = solver(in{:}, 'Threads', 2);
    [by_position{:}] = solver(calls{k, 3}{:});
    assert(isequal(by_name, by_position), '%s: a call through the struct gives other results', calls{k, 1});
  end

  % Refused calls: {arguments, identifier, text the message must hold}.
  refused = {{}, 'usage', 'usage: in = period_solve_inputs(kind, s)';
             {'plain'}, 'usage', 'usage';
             {'Plain', s}, 'badKind', 'Plain';
             {5, s}, 'badKind', 'double 5';
             {{'plain'}, s}, 'badKind', '1 x 1 cell';
             {'screen', s}, 'missingField', 'threshold, transfer, log_transfer_factor';
             {'plain', merged(s, transfer)}, 'unknownField', 'period_solve_plain reads no input named threshold';
             {'plain', [s, s]}, 'notStruct', '1 x 2 struct';
             {'plain', setfield(s, 'n_asset', 40.5)}, 'badInteger', 'n_asset';
             {'plain', setfield(s, 'n_choice', NaN)}, 'badInteger', 'NaN';
             {'plain', setfield(s, 'n_housing', true)}, 'badInteger', 'logical';
             {'plain', setfield(s, 'bracket_index', [i(1:5); 2.5])}, 'badInteger', 'element 6';
             {'screen', setfield(merged(s, transfer), 'threshold', 1e10)}, 'badInteger', 'threshold'};
  for k = 1:size(refused, 1)
    err = caught(@() period_solve_inputs(refused{k, 1}{:}));
    expected = ['period_solve_inputs:' refused{k, 2}];
    assert(strcmp(err.identifier, expected) && ~isempty(strfind(err.message, refused{k, 3})), ...
           'case %d: expected %s naming "%s", got "%s": %s', k, expected, refused{k, 3}, err.identifier, err.message);
  end
end

function check_cohort_run_defaults()
  sizes = struct('n_agents', 300, 'n_periods', 7, 'retirement_period', 4, 'n_log_earnings', 3, ...
                 'n_assets', 5, 'n_average_earnings', 2);
  s = cohort_run_defaults(sizes);
  assert(isequal(s.final_column, int32(3)) && isequal(s.window_length, int32(1)) && ...
         isequal(s.late_drift_periods, int32(0)) && isequal(s.n_housing, int32(1)), 'the optional counts'' defaults');
  % Sizes as the call reads them: before = 3, to = 4, loop = 6, retired = max(7 - 1 - 4, 3) = 3.
  dims = {'asset_policy_working_shock0', [5 2 3 1 4]; 'continuation_choice_shock1', [5 2 3 1 3];
          'exit_choice_shock0', [5 2 3 1 1]; 'asset_policy_retired', [5 2 1 3]; 'survival_probability', [6 1];
          'outlay', [7 1]; 'forced_exit_draw', [300 3]; 'log_earnings_innovation', [300 4];
          'net_earnings_shock0', [3 4]; 'net_pension_retired', [2 3]; 'non_labour_income', [4 2];
          'start_asset_draw', [300 1]; 'asset_grid', [5 1]};
  for k = 1:size(dims, 1)
    got = size(s.(dims{k, 1}));
    assert(isequal([got ones(1, numel(dims{k, 2}) - numel(got))], dims{k, 2}), '%s is %s, not %s', dims{k, 1}, ...
           mat2str(got), mat2str(dims{k, 2}));
  end

  % On their own the defaults are a valid call in which nobody leaves work, enters shock state 1,
  % dies or receives a transfer; every period up to L is a working one, and all retire after it.
  in = cohort_run_inputs(s);
  [panel, summary] = cohort_run(in{:}, 'Panel', 'packed');
  v = panel_variables(panel, 300, 7);
  assert(all(all(v.status(:, 1:4) == 1)) && all(all(v.status(:, 5:7) == 5)), 'a status other than working, then retired');
  assert(all(v.alive(:) == 1) && all(v.shock_state(:) == 0) && all(v.transfer(:) == 0) && ...
         all(v.income_test(:) == 0) && all(v.stays_out(:) == 0), 'the neutral values are not neutral');
  assert(summary(2) == 0 && summary(3) == 0 && summary(4) == 0, 'transfers or out-of-work income in the sums');

  % Every read input is a field, and a model's own fields keep it valid: a window of 2 periods
  % with its tables resized, housing of two values.
  more = cohort_run_defaults(setfield(setfield(sizes, 'window_length', 2), 'n_housing', 2));
  assert(isequal(size(more.exit_choice_shock0), [5 2 3 2 2]) && isequal(more.housing_grid, [0; 1e5]), ...
         'window and housing sizes are not followed');
  in = cohort_run_inputs(more);
  cohort_run(in{:}, 'Panel', 'packed');

  refused = {{}, 'usage', 'usage: s = cohort_run_defaults(sizes)';
             {5}, 'notStruct', 'double 5';
             {rmfield(sizes, 'n_assets')}, 'missingField', 'n_assets';
             {setfield(sizes, 'n_asset', 5)}, 'unknownField', 'n_asset';
             {setfield(sizes, 'n_agents', 10.5)}, 'badCount', '10.5';
             {setfield(sizes, 'window_length', NaN)}, 'badCount', 'window_length'};
  for k = 1:size(refused, 1)
    err = caught(@() cohort_run_defaults(refused{k, 1}{:}));
    expected = ['cohort_run_defaults:' refused{k, 2}];
    assert(strcmp(err.identifier, expected) && ~isempty(strfind(err.message, refused{k, 3})), ...
           'case %d: expected %s naming "%s", got "%s": %s', k, expected, refused{k, 3}, err.identifier, err.message);
  end
end

function check_panel_variables()
  names = {'agent_number', 'status', 'log_earnings', 'average_earnings', 'income', 'assets', 'consumption', ...
           'period', 'assets_to_earnings', 'income_test', 'transfer', 'alive', 'housing', 'stays_out', 'shock_state'};
  money = warning('off', 'cohort_run_inputs:moneyScale');
  args = random_cohort_inputs(struct('N', 40, 'T', 9, 'L', 6, 'q', 2, 'W', 3, 'S', 2, 'nL', 3, 'nA', 4, ...
                                     'nE', 2, 'nH', 2));
  warning(money);
  packed = cohort_run(args{:}, 'Panel', 'packed');
  full = cohort_run(args{:});
  from_packed = panel_variables(packed, 40, 9);
  assert(isequal(fieldnames(from_packed)', names), 'the fields are not the panel variables in panel order');
  assert(isequal(panel_variables(full, 40, 9), from_packed), 'the full panel gives other variables');
  for k = 1:numel(names)
    assert(isequal(from_packed.(names{k}), reshape(packed(:, k, :), 40, 9)), '%s is not variable %d', names{k}, k);
  end
  assert(isequal(from_packed.agent_number(:, 1), (1:40)') && isequal(from_packed.period(1, :), 1:9), ...
         'agent and period numbers out of place');
  empty = panel_variables(zeros(0, 15, 3), 0, 3);
  assert(isequal(size(empty.assets), [0 3]), 'a panel without agents');

  refused = {{}, 'usage', 'usage';
             {packed, 40}, 'usage', 'usage';
             {packed, 41, 9}, 'badSize', '41 x 15 x 9';
             {packed(:, 1:14, :), 40, 9}, 'badSize', '40 x 14 x 9';
             {num2cell(packed), 40, 9}, 'badSize', 'cell';
             {packed, 40.5, 9}, 'badCount', '40.5';
             {packed, 40, -9}, 'badCount', '-9'};
  for k = 1:size(refused, 1)
    err = caught(@() panel_variables(refused{k, 1}{:}));
    expected = ['panel_variables:' refused{k, 2}];
    assert(strcmp(err.identifier, expected) && ~isempty(strfind(err.message, refused{k, 3})), ...
           'case %d: expected %s naming "%s", got "%s": %s', k, expected, refused{k, 3}, err.identifier, err.message);
  end
end

function s = merged(s, more)
  for name = fieldnames(more)'
    s.(name{1}) = more.(name{1});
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
