function pr = age_profiles(panel, m)
% AGE_PROFILES  Cohort averages by period from the N x 15 x T panel of cohort_run.
%   pr = age_profiles(panel, m) gives, for every period, the share of households alive and, among
%   the living, the shares by status (1 working, 2 newly non-working, 3 non-working, 4 early
%   retiree, 5 retired), mean assets, consumption, income and housing value, the share that
%   receives the transfer, the share that owns (housing above the lowest value) and the share in
%   shock state 1. Panel variables: 2 status, 5 income, 6 assets, 7 consumption, 11 transfer
%   amount, 12 alive flag, 13 housing value, 15 shock state.
T = size(panel, 3);
pr.period = (1:T)';
pr.age = m.age(:);
pr.alive = zeros(T, 1);
pr.status = zeros(T, 5);
[pr.assets, pr.consumption, pr.income, pr.housing, pr.transfer, pr.owner, pr.shock] = ...
    deal(zeros(T, 1));
for t = 1:T
  x = panel(:, :, t);
  living = x(:, 12) == 1;
  pr.alive(t) = mean(living);
  x = x(living, :);
  for s = 1:5
    pr.status(t, s) = mean(x(:, 2) == s);
  end
  pr.assets(t) = mean(x(:, 6));
  pr.consumption(t) = mean(x(:, 7));
  pr.income(t) = mean(x(:, 5));
  pr.housing(t) = mean(x(:, 13));
  pr.transfer(t) = mean(x(:, 11) > 0);
  pr.owner(t) = mean(x(:, 13) > m.housing_grid(1));
  pr.shock(t) = mean(x(:, 15) == 1);
end
end
