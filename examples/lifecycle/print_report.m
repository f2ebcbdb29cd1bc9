function print_report(pr, summary, m)
% PRINT_REPORT  A short table of the age profiles at a few ages and the simulator's summary sums.
T = numel(pr.period);
show = unique([1:10:m.L - m.W, m.L - m.W + 1, m.L, m.L + 1, m.L + 11:10:T, T]);
show = show(show >= 1 & show <= T);
fprintf('Age profiles (shares and means over the living households)\n');
fprintf('  age  alive  work  new-out   out  early  retired    assets  consumption  transfer  housing\n');
for t = show
  fprintf('  %3d  %5.3f  %4.2f  %7.2f  %4.2f  %5.2f  %7.2f  %8.0f  %11.0f  %8.3f  %7.0f\n', ...
          pr.age(t), pr.alive(t), pr.status(t, 1), pr.status(t, 2), pr.status(t, 3), ...
          pr.status(t, 4), pr.status(t, 5), pr.assets(t), pr.consumption(t), pr.transfer(t), ...
          pr.housing(t));
end
names = {'gross minus net income (taxes)', 'transfers paid', ...
         'benefits of the non-working', 'gross early pensions', ...
         'gross pensions (retired, before the last period)'};
fprintf('\nSummary sums over the cohort''s whole life\n');
for i = 1:5
  fprintf('  %d  %-50s %15.0f\n', i, names{i}, summary(i));
end
fprintf('\n');
end
