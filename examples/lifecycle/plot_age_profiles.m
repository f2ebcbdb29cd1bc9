function ok = plot_age_profiles(pr, png)
% PLOT_AGE_PROFILES  Draw the age profiles into a PNG file with the host's own graphics.
%   ok = plot_age_profiles(pr, png) draws the profiles pr of age_profiles in four panels on an
%   invisible figure and prints it to png: shares alive and by status, mean assets and housing,
%   mean income and consumption (money in thousands of currency units a year), and the small
%   shares (early retired, receiving the transfer, in shock state 1) on a log axis of their own
%   so that they stay legible. It works in MATLAB on every platform and in octave-cli without a
%   display; ok is false, with the reason printed, when the host cannot draw.
ok = false;
% MATLAB prints a PNG at 100 dots per inch of the paper size; octave-cli, which has only the
% gnuplot toolkit without a display, prints through gnuplot's cairo terminal at a pixel size
% (without Ghostscript), and its advice against that toolkit is beside the point here.
device = {'-dpng', '-r100'};
font_size = 10;
if exist('OCTAVE_VERSION', 'builtin')
  quiet = [warning('off', 'Octave:gnuplot-graphics'), warning('off', 'print:nogs')];
  restore_warnings = onCleanup(@() warning(quiet));
  device = {'-dpngcairo', '-S1200,900'};
  font_size = 5;
end
try
  figure_handle = figure('visible', 'off');
catch err
  fprintf('No figure: %s\n', err.message);
  return;
end
cleanup = onCleanup(@() close(figure_handle));
set(figure_handle, 'PaperUnits', 'inches', 'PaperPosition', [0 0 12 9], 'DefaultAxesFontSize', font_size, ...
    'DefaultTextFontSize', font_size);
age = pr.age;
money = @(x) x / 1000;                       % currency units to thousands

subplot(2, 2, 1);
lines = plot(age, pr.alive, 'k', age, pr.status(:, 1), age, pr.status(:, 2) + pr.status(:, 3), ...
     age, pr.status(:, 5), age, pr.owner, '--');
thick(lines);
axis([age(1), age(end), 0, 1.05]);
title('Alive and status (shares of the living)');
xlabel('age');
ylabel('share');
legend('alive (of the cohort)', 'working', 'out of work', 'retired', 'owns a home', ...
       'Location', 'southeast');
grid on;

subplot(2, 2, 2);
thick(plot(age, money(pr.assets), age, money(pr.housing)));
xlim([age(1), age(end)]);
title('Assets and housing (means)');
xlabel('age');
ylabel('thousand currency units');
legend('financial assets', 'housing value', 'Location', 'northwest');
grid on;

subplot(2, 2, 3);
thick(plot(age, money(pr.income), age, money(pr.consumption)));
xlim([age(1), age(end)]);
title('Income and consumption (means, a year)');
xlabel('age');
ylabel('thousand currency units');
legend('net income', 'consumption', 'Location', 'northwest');
grid on;

subplot(2, 2, 4);
% On a log scale: the early-retired share (a few per cent in the window) stays visible beside
% the larger ones; a share of 0 is not drawn (0 / 0 is NaN).
drawn = @(share) share ./ (share > 0);
thick(semilogy(age, drawn(pr.status(:, 4)), age, drawn(pr.transfer), age, drawn(pr.shock)));
axis([age(1), age(end), 1e-4, 1]);   % room for the legend below the shares
title('Small shares of the living (log scale)');
xlabel('age');
ylabel('share');
legend('early retired', 'receives the transfer', 'shock state 1 (poor health)', 'Location', 'southwest');
grid on;

try
  print(figure_handle, device{:}, png);
  ok = exist(png, 'file') == 2;
catch err
  fprintf('No figure: %s\n', err.message);
end
end

function thick(lines)
% Lines of every series as wide as the first (a width given to plot reaches only some series
% under Octave's gnuplot toolkit).
set(lines, 'LineWidth', 2);
end
