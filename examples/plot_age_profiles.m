function ok = plot_age_profiles(csv, png)
% PLOT_AGE_PROFILES  Draw the age profiles of a CSV file into a PNG with gnuplot.
%   ok = plot_age_profiles(csv, png) runs gnuplot on lifecycle_profiles.gp (next to this file) and
%   returns false when gnuplot is missing or fails. Octave's and MATLAB's own figure export need a
%   display or differ between the two, gnuplot reading the CSV works the same from both.
script = fullfile(fileparts(mfilename('fullpath')), 'lifecycle_profiles.gp');
command = sprintf('gnuplot -e "csv=''%s''; png=''%s''" "%s"', csv, png, script);
[status, output] = system(command);
ok = status == 0 && exist(png, 'file') == 2;
if ~ok && ~isempty(output)
  fprintf('%s', output);
end
end
