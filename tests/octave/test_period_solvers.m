function test_period_solvers()
% Calls the three period solvers through the host: output shapes and zero fill, fewer outputs,
% and every kind of contract breach, which must raise its error and leave the session usable.
  p = small_problem();
  check_outputs(p);
  check_breaches(p);
  check_spare_inputs(p);
  check_threads(p);
  check_slices(p);
  check_shapes(p);
  check_domains(p);
  fprintf('test_period_solvers: all checks passed\n');
end

function p = small_problem()
  p.nA = int32(5); p.nC = int32(9); p.nH = int32(2);
  p.ag = linspace(0, 8, 5)';
  p.cg = linspace(0, 8, 9)';
  p.hg = [1; 3];
  p.bi = int32(min(floor(p.cg / 2) + 1, 4));
  p.bw = (p.cg - p.ag(p.bi)) / 2;
  p.cont = [log(1 + p.ag), 0.2 + log(1 + p.ag)];
end

function args = plain_args(p, cont)
  args = {cont, p.ag, p.cg, p.nA, p.nC, 3.0, 1.03, 2.0, 0.1, 0.5, 1.0, p.hg, p.nH, 0.8, 0.5, 0.3, p.bi, p.bw};
end

function args = screen_args(p, cont, threshold, spare)
  args = {cont, p.ag, p.cg, int32(threshold), spare, p.nA, p.nC, 3.0, 0.1, 1.03, 0.4, 2.0, 0.5, 1.0, ...
          p.hg, p.nH, 0.8, 0.5, 0.3, -0.1, p.bi, p.bw};
end

function args = tiered_args(p, cont, low, high, spare)
  args = {cont, p.ag, p.cg, int32(low), int32(high), spare, p.nA, p.nC, 3.0, 0.1, 1.03, 0.4, 0.2, 2.0, ...
          0.5, 1.0, p.hg, p.nH, 0.8, 0.5, 0.3, -0.1, p.bi, p.bw};
end

function check_outputs(p)
  plain = plain_args(p, p.cont);
  [v, a, h] = period_solve_plain(plain{:});
  assert(isequal(size(v), [5 2]) && isequal(size(a), [5 2]) && isequal(size(h), [5 2]));
  assert(all(ismember(a(:), p.cg)) && all(ismember(h(:), p.hg)));
  assert(all(diff(v(:, 1)) > 0), 'value rises with assets');

  % A larger input 1: outputs take its dimensions, the results fill its first nA*nH elements
  % with leading dimension nA, the rest stays 0.
  big = zeros(7, 3, 2);
  big(1:10) = p.cont(:);
  screen_big = screen_args(p, big, 3, []);
  lastwarn('');
  [v2, a2, h2, d2] = period_solve_screen(screen_big{:});
  [~, id] = lastwarn();
  assert(strcmp(id, 'period_solve_screen:shapeMismatch'), 'a first dimension of 7 for 5 asset nodes warns');
  assert(isequal(size(v2), [7 3 2]) && isequal(size(d2), [7 3 2]));
  assert(all(v2(11:end) == 0) && all(a2(11:end) == 0) && all(h2(11:end) == 0));
  screen = screen_args(p, p.cont, 3, []);
  [v3, a3, h3, d3] = period_solve_screen(screen{:});
  assert(isequal(v2(1:10), v3(:)') && isequal(a2(1:10), a3(:)') && isequal(d2(1:10), d3(:)'));

  % Fewer outputs than the module has give the same leading results.
  tiered = tiered_args(p, p.cont, 2, 5, []);
  v4 = period_solve_tiered(tiered{:});
  [v5, ~, ~, ~] = period_solve_tiered(tiered{:});
  assert(isequal(v4, v5));
  period_solve_tiered(tiered{:});
  assert(isequal(ans, v5));

  % Without states every output is 0 and no array is read.
  args = plain_args(p, zeros(5, 2));
  args{13} = int32(0);
  args{12} = [];
  [v6, a6] = period_solve_plain(args{:});
  assert(isequal(v6, zeros(5, 2)) && isequal(a6, zeros(5, 2)));

  % The same call twice gives the same bits.
  assert(isequal(period_solve_tiered(tiered{:}), v5));
end

function expect_error(id, fn, varargin)
  try
    fn(varargin{:});
  catch err
    assert(strcmp(err.identifier, id), 'expected %s, got %s: %s', id, err.identifier, err.message);
    return;
  end
  error('test:noError', 'expected error %s', id);
end

function check_breaches(p)
  base = plain_args(p, p.cont);
  cases = {
    4,  double(p.nA),       'period_solve_plain:badClass'
    5,  int32([9 9]),       'period_solve_plain:notScalar'
    5,  int32(0),           'period_solve_plain:badCount'
    13, int32(-1),          'period_solve_plain:badCount'
    1,  zeros(3, 2),        'period_solve_plain:tooShort'
    3,  p.cg(end:-1:1),     'period_solve_plain:notAscending'
    17, int32(p.bi + 1),    'period_solve_plain:badIndex'
    17, p.bw,               'period_solve_plain:badClass'
    6,  1i,                 'period_solve_plain:badClass'
    7,  sparse(1.03),       'period_solve_plain:badClass'
    8,  single(2),          'period_solve_plain:badClass'
    12, 1,                  'period_solve_plain:tooShort'
    3,  [p.cg(1:end-1); NaN], 'period_solve_plain:notAscending'
    14, @sin,               'period_solve_plain:badClass'
    15, {0.5},              'period_solve_plain:badClass'
    16, true,               'period_solve_plain:badClass'
  };
  for k = 1:size(cases, 1)
    args = base;
    args{cases{k, 1}} = cases{k, 2};
    expect_error(cases{k, 3}, @period_solve_plain, args{:});
  end
  expect_error('period_solve_plain:nrhs', @period_solve_plain, base{1:17});
  expect_error('period_solve_plain:nlhs', @four_outputs_of_plain, base);
  args = screen_args(p, p.cont, 10, []);
  expect_error('period_solve_screen:badThreshold', @period_solve_screen, args{:});
  args = tiered_args(p, p.cont, 5, 2, []);
  expect_error('period_solve_tiered:badThreshold', @period_solve_tiered, args{:});
  % The session is still usable and the modules still work after every breach.
  v = period_solve_plain(base{:});
  assert(isequal(size(v), [5 2]));
end

function four_outputs_of_plain(args)
  [a, b, c, d] = period_solve_plain(args{:});  %#ok<ASGLU>
end

function check_spare_inputs(p)
  % The spare input of the transfer solvers is never read: anything is accepted.
  args = screen_args(p, p.cont, 4, []);
  reference = period_solve_screen(args{:});
  spares = {[], 'text', {1, 2}, struct('a', 1), int8(3), 1:1000, @sin, true, single(1), 1i};
  for k = 1:numel(spares)
    args = screen_args(p, p.cont, 4, spares{k});
    assert(isequal(period_solve_screen(args{:}), reference));
    args = tiered_args(p, p.cont, 1, 4, spares{k});
    period_solve_tiered(args{:});
  end
end

function check_threads(p)
  % 'Threads', n after the table's inputs gives the same bits for every n; bad options are errors.
  args = tiered_args(p, p.cont, 2, 5, []);
  [v1, a1, h1, d1] = period_solve_tiered(args{:});
  for n = {2, int32(3), 8}
    [v, a, h, d] = period_solve_tiered(args{:}, 'Threads', n{1});
    assert(isequal(v, v1) && isequal(a, a1) && isequal(h, h1) && isequal(d, d1));
  end
  base = plain_args(p, p.cont);
  assert(isequal(period_solve_plain(base{:}, 'threads', 4), period_solve_plain(base{:})));
  expect_error('period_solve_plain:badOption', @period_solve_plain, base{:}, 'Threads', 0);
  expect_error('period_solve_plain:badOption', @period_solve_plain, base{:}, 'Threads', -2);
  expect_error('period_solve_plain:badOption', @period_solve_plain, base{:}, 'Threads', 1.5);
  expect_error('period_solve_plain:badOption', @period_solve_plain, base{:}, 'Workers', 2);
  expect_error('period_solve_plain:badOption', @period_solve_plain, base{:}, 'Panel', 'packed');
  expect_error('period_solve_plain:nrhs', @period_solve_plain, base{:}, 'Threads');
end

function check_slices(p)
  % 'Slices', K: input 1 holds K blocks, per-call scalars hold 1 or K values, and slice k's outputs
  % (the first nA*nH elements of block k) equal a separate call with slice k's inputs; the rest of
  % each block is 0.
  K = 4;
  cells = double(p.nA * p.nH);
  block = cells + 2;
  cont = zeros(block, K);
  for k = 1:K
    cont(1:cells, k) = p.cont(:) * (0.5 + k / 4) - k;
  end
  income = [2.5; 3.0; 3.5; 4.0];
  low = int32([0 2 5 9]);
  transfer = [0.4 -0.2 0.9 0.4];
  batch = tiered_args(p, cont, low, 9, []);
  batch([9 12]) = {income, transfer};
  outputs = cell(1, 4);
  [outputs{:}] = period_solve_tiered(batch{:}, 'Slices', K, 'Threads', 3);
  assert(isequal(size(outputs{1}), [block K]));
  plain_batch = plain_args(p, cont);
  plain_batch{6} = income;
  plain_outputs = cell(1, 3);
  [plain_outputs{:}] = period_solve_plain(plain_batch{:}, 'Slices', int32(K));
  screen_batch = screen_args(p, cont, low, []);
  screen_outputs = cell(1, 4);
  [screen_outputs{:}] = period_solve_screen(screen_batch{:}, 'slices', K);
  for k = 1:K
    one = tiered_args(p, reshape(cont(1:cells, k), p.nA, p.nH), low(k), 9, []);
    one([9 12]) = {income(k), transfer(k)};
    expect_slice(outputs, k, cells, @period_solve_tiered, one);
    one = plain_args(p, reshape(cont(1:cells, k), p.nA, p.nH));
    one{6} = income(k);
    expect_slice(plain_outputs, k, cells, @period_solve_plain, one);
    expect_slice(screen_outputs, k, cells, @period_solve_screen, ...
                 screen_args(p, reshape(cont(1:cells, k), p.nA, p.nH), low(k), []));
  end

  % Contract breaches of the new shapes.
  expect_error('period_solve_tiered:badSize', @period_solve_tiered, batch{:}, 'Slices', 3);
  short = batch;
  short{9} = income(1:3);
  expect_error('period_solve_tiered:badSize', @period_solve_tiered, short{:}, 'Slices', K);
  short = batch;
  short{1} = zeros(cells - 1, K);
  expect_error('period_solve_tiered:tooShort', @period_solve_tiered, short{:}, 'Slices', K);
  high = batch;
  high{4} = int32([0 2 10 1]);
  expect_error('period_solve_tiered:badThreshold', @period_solve_tiered, high{:}, 'Slices', K);
  expect_error('period_solve_tiered:badOption', @period_solve_tiered, batch{:}, 'Slices', 0);
  expect_error('period_solve_tiered:badOption', @period_solve_tiered, batch{:}, 'Slices', 1.5);
  expect_error('period_solve_tiered:notScalar', @period_solve_tiered, batch{:});
end

% Block k of a batch's outputs against the separate call fn(args{:}).
function expect_slice(outputs, k, cells, fn, args)
  separate = cell(1, numel(outputs));
  [separate{:}] = fn(args{:});
  for i = 1:numel(outputs)
    assert(isequal(outputs{i}(1:cells, k), separate{i}(:)), 'slice %d, output %d', k, i);
    assert(all(outputs{i}(cells + 1:end, k) == 0), 'tail of slice %d, output %d', k, i);
  end
end

% Calls the solver and returns its outputs with the identifier of the warning it issued ('' for none).
function [outputs, id] = call_watching(fn, n_out, args)
  lastwarn('');
  outputs = cell(1, n_out);
  [outputs{:}] = fn(args{:});
  [~, id] = lastwarn();
end

function check_shapes(p)
  % A size vector that contradicts the counts warns with module:shapeMismatch and computes as
  % before: the same bits as the same elements passed flat. Flat vectors and the documented shapes
  % are silent and give the same bits. The warning can be turned off by its identifier.
  id = 'period_solve_plain:shapeMismatch';
  flat = call_watching(@period_solve_plain, 3, plain_args(p, p.cont(:)));
  [shaped, silent] = call_watching(@period_solve_plain, 3, plain_args(p, p.cont));
  assert(isempty(silent), 'an n_asset x n_housing continuation is silent');
  transposed = reshape(p.cont, p.nH, p.nA);  % the same elements laid out n_housing x n_asset
  [wrong, warned] = call_watching(@period_solve_plain, 3, plain_args(p, transposed));
  assert(strcmp(warned, id), 'a transposed continuation warns, got "%s"', warned);
  msg = lastwarn();
  assert(~isempty(strfind(msg, 'input 1 (continuation) is 2 x 5, not n_asset x n_housing = 5 x 2')), msg);
  for k = 1:3
    assert(isequal(flat{k}(:), shaped{k}(:)) && isequal(flat{k}(:), wrong{k}(:)), 'output %d', k);
    assert(isequal(size(wrong{k}), [2 5]));
  end
  args = plain_args(p, p.cont);
  args{3} = reshape(p.cg, 3, 3);
  [~, warned] = call_watching(@period_solve_plain, 3, args);
  assert(strcmp(warned, id), 'a choice grid given as a matrix warns');
  args{3} = p.cg';
  [~, warned] = call_watching(@period_solve_plain, 3, args);
  assert(isempty(warned), 'a row vector is a vector');

  warning('off', id);
  [~, warned] = call_watching(@period_solve_plain, 3, plain_args(p, transposed));
  warning('on', id);
  assert(isempty(warned), 'turned off by its identifier');

  % 'Slices', K: n_asset x n_housing x K, n_asset x (n_housing K), a column per slice and a flat
  % vector are silent and give the same bits.
  K = 3;
  cont = cat(3, p.cont, 2 * p.cont, p.cont - 1);
  [by_slices, silent] = call_watching(@period_solve_tiered, 4, [tiered_args(p, cont, 2, 5, []), {'Slices', K}]);
  assert(isempty(silent));
  layouts = {reshape(cont, 5, 2 * K), reshape(cont, 10, K), cont(:)};
  for j = 1:numel(layouts)
    [other, silent] = call_watching(@period_solve_tiered, 4, [tiered_args(p, layouts{j}, 2, 5, []), {'Slices', K}]);
    assert(isempty(silent), 'layout %d is silent', j);
    for k = 1:4
      assert(isequal(other{k}(:), by_slices{k}(:)));
    end
  end
  [~, warned] = call_watching(@period_solve_tiered, 4, [tiered_args(p, permute(cont, [2 1 3]), 2, 5, []), {'Slices', K}]);
  assert(strcmp(warned, 'period_solve_tiered:shapeMismatch'));
end

function expect_message(id, text, fn, varargin)
  try
    fn(varargin{:});
  catch err
    assert(strcmp(err.identifier, id), 'expected %s, got %s', id, err.identifier);
    assert(~isempty(strfind(err.message, text)), err.message);
    return;
  end
  error('test:noError', 'expected error %s', id);
end

function check_domains(p)
  % A value for which the model's formulas have none is an error naming the input, the value and
  % the rule; the value just inside the rule is accepted.
  base = plain_args(p, p.cont);
  cases = {  % input, refused value, accepted value
    8,  1,    0.5      % sigma
    8,  NaN,  -1
    15, -1,   -0.999   % housing_shift: housing values 1 and 3
    11, 0,    1e-300   % utility_scale
    7,  -0.5, 0        % gross_return
    6,  Inf,  -4       % income
    10, NaN,  -2       % outlay
    16, -Inf, -1       % moving_cost
    9,  NaN,  -3       % log_consumption_scale
    14, NaN,  1        % alpha
  };
  for k = 1:size(cases, 1)
    args = base;
    args{cases{k, 1}} = cases{k, 2};
    expect_error('period_solve_plain:badValue', @period_solve_plain, args{:});
    args{cases{k, 1}} = cases{k, 3};
    period_solve_plain(args{:});
  end
  args = base;
  args{8} = 1;
  expect_message('period_solve_plain:badValue', 'input 8 (sigma) is 1; it must be finite and other than 1', ...
                 @period_solve_plain, args{:});
  args = screen_args(p, p.cont, 3, []);
  args{11} = NaN;
  expect_error('period_solve_screen:badValue', @period_solve_screen, args{:});
  args = tiered_args(p, p.cont, 2, 5, []);
  args{13} = Inf;
  expect_error('period_solve_tiered:badValue', @period_solve_tiered, args{:});
  args = tiered_args(p, cat(3, p.cont, p.cont), 2, 5, []);
  args{14} = [2 1];
  expect_message('period_solve_tiered:badValue', 'input 14 (sigma) of slice 2 is 1', ...
                 @period_solve_tiered, args{:}, 'Slices', 2);

  % Messages that name the remedy.
  expect_message('period_solve_plain:nrhs', '''Threads'' (input 19) needs a value', @period_solve_plain, base{:}, ...
                 'Threads');
  args = base;
  args{6} = [1 2 3];
  expect_message('period_solve_plain:notScalar', 'give ''Slices'', 3 to solve 3 slices', @period_solve_plain, args{:});
end
