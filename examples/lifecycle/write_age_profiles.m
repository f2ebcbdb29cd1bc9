function write_age_profiles(file, pr)
% WRITE_AGE_PROFILES  Age profiles as a CSV file with a header line, one row per period.
columns = {'period', 'age', 'alive', 'working', 'newly_nonworking', 'nonworking', ...
           'early_retired', 'retired', 'assets', 'consumption', 'income', 'housing', ...
           'transfer', 'owner', 'shock'};
data = [pr.period, pr.age, pr.alive, pr.status, pr.assets, pr.consumption, pr.income, ...
        pr.housing, pr.transfer, pr.owner, pr.shock];
fid = fopen(file, 'w');
if fid < 0
  error('write_age_profiles:open', 'cannot write %s', file);
end
fprintf(fid, '%s', columns{1});
fprintf(fid, ',%s', columns{2:end});
fprintf(fid, '\n');
row = ['%d,%d', repmat(',%.6g', 1, numel(columns) - 2), '\n'];
fprintf(fid, row, data');
fclose(fid);
end
