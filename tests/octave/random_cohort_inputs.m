function args = random_cohort_inputs(s)
% The 117 inputs of a cohort_run call of shape s (fields N, T, L, q, W, S, nL, nA, nE, nH):
% smooth policy tables of the usual shapes, yes/no tables and draws uniform on (0, 1). Per-period
% inputs and period tables cover all T periods, window inputs W columns, retired inputs
% max(T, q) columns. The unread inputs are empty.
  state = rand('state');
  rand('state', 1);
  P = max(s.T, 1); Wc = max(s.W, 1); Rc = max([s.T, s.q, 1]);
  ag = linspace(0, 400, s.nA)'; eg = linspace(0, 300, s.nE)';
  yg0 = linspace(2, 5.5, s.nL)'; yg1 = linspace(1.5, 5, s.nL)';
  hg = linspace(20, 20 + 25 * (s.nH - 1), s.nH)';

  args = cell(1, 117);
  args(1:9) = {int32(s.N), int32(s.T), int32(s.L), int32(s.q), int32(s.W), int32(s.S), ...
               int32(s.nL), int32(s.nA), int32(s.nE)};
  args{77} = int32(s.nH);
  args{10} = 380; args{11} = 1.02; args{12} = 0;
  args{13} = repmat(0.03, P, 1); args{15} = repmat(0.06, P, 1);
  args{14} = repmat(0.45, P, 1); args{16} = repmat(0.35, P, 1);
  args{18} = 0.2; args{19} = 0.15;
  args{20} = ag; args{21} = eg; args{22} = rand(s.nA, 1); args{23} = rand(s.nA, 1);
  args{24} = yg0; args{25} = yg1; args{76} = hg;

  for k = [26 27 31 32]
    args{k} = asset_table(s, ag, eg, yg0, P);
  end
  for k = [28 33]
    args{k} = asset_table(s, ag, eg, yg0, Wc);
  end
  args{29} = asset_table(setfield(s, 'nL', 1), ag, eg, 0, Wc);
  args{30} = asset_table(setfield(s, 'nL', 1), ag, eg, 0, Rc);
  for k = [78 79 83 84]
    args{k} = housing_table(s, hg, P);
  end
  for k = [80 85]
    args{k} = housing_table(s, hg, Wc);
  end
  args{81} = housing_table(setfield(s, 'nL', 1), hg, Wc);
  args{82} = housing_table(setfield(s, 'nL', 1), hg, Rc);
  cells = s.nA * s.nE * s.nL * s.nH;
  for k = [34 35 36 37 103 104 108 109]
    args{k} = rand(cells * P, 1);
  end
  args{34} = args{34} + 0.25; args{36} = args{36} + 0.25;
  for k = [38 39 40 41 105 110]
    args{k} = rand(cells * Wc, 1);
  end
  args{106} = rand(s.nA * s.nE * s.nH * Wc, 1);
  args{107} = rand(s.nA * s.nE * s.nH * Rc, 1);

  args{47} = repmat(0.7 * exp(yg0), P, 1); args{51} = repmat(0.72 * exp(yg1) + 1, P, 1);
  args{42} = repmat(5, s.nL * P, 1); args{46} = repmat(6, s.nL * P, 1);
  args{114} = repmat(0.02 * exp(yg0) + 2, P, 1); args{115} = repmat(0.02 * exp(yg1) + 2.5, P, 1);
  args{49} = repmat(0.25 * eg + 4, Wc, 1); args{53} = repmat(0.32 * eg + 5, Wc, 1);
  args{44} = repmat(3.5, s.nE * Wc, 1);
  args{50} = repmat(0.3 * eg + 5, Rc, 1); args{52} = repmat(0.4 * eg + 6, Rc, 1);
  args{45} = repmat(4, s.nE * Rc, 1);
  args{43} = repmat(6, P, 1); args{116} = repmat(3, P, 1);
  args{55} = repmat(30, P, 1); args{117} = 60;
  args{111} = repmat(exp(3.2), P, 1); args{112} = repmat(60, P, 1);
  args{62} = 0.5 + (mod(0:P - 1, 3) ~= 0)';
  args{57} = 0.999 - 0.0004 * (0:P - 1)';
  args{58} = [repmat(5, max(s.L, 1), 1), repmat(2, max(s.L, 1), 1)];
  args{59} = ones(P, 1);
  args{66} = 0.6; args{67} = 0.5;
  args{68} = 0.02; args{69} = -0.01; args{70} = -0.03; args{71} = -0.04;
  args{72} = 0.3; args{73} = 2; args{74} = 5.5;
  args{75} = 0.4 * (rand(s.N, P) - 0.5);
  args{86} = rand(s.N, 1); args{87} = 3 + 1.5 * rand(s.N, 1); args{88} = rand(s.N, 1);
  for k = [89 90 91 92 94]
    args{k} = rand(s.N, P);
  end
  args{95} = 3; args{96} = -0.05;
  args{97} = rand(s.nH, 1); args{98} = rand(s.nH, 1);
  args{99} = rand(s.N, 1); args{100} = rand(s.N, 1);
  args{101} = repmat(0.3, P, 1); args{102} = repmat(0.1, P, 1);
  for k = [17 48 54 56 60 61 63 64 65 93 113]
    args{k} = [];
  end
  rand('state', state);
end

function t = asset_table(s, ag, eg, yg, columns)
  [a, e, y] = ndgrid(ag, eg, yg);
  block = 0.7 * a + 0.05 * e + 8 * y - 10;
  t = repmat(block(:), s.nH * columns, 1) + 10 * (rand(numel(block) * s.nH * columns, 1) - 0.5);
end

function t = housing_table(s, hg, columns)
  [i1, i2, ~, j] = ndgrid(0:s.nA - 1, 0:s.nE - 1, 1:s.nL, 0:s.nH - 1);
  wanted = min(s.nH - 1, floor((floor(i1 * s.nH / s.nA) + floor(i2 * 2 / s.nE) + j) / 2)) + 1;
  block = hg(wanted(:));
  n = numel(block) * columns;
  t = repmat(block, columns, 1) - 0.9 + 1.4 * rand(n, 1) + 15 * (rand(n, 1) < 0.04);
end
