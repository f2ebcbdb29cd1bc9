function s = cohort_run_defaults(sizes)
% COHORT_RUN_DEFAULTS  Every input cohort_run reads, with neutral values, for a model to fill in
%   s = cohort_run_defaults(sizes);  s.asset_grid = ...;  (only what the model has)
%   in = cohort_run_inputs(s);  panel = cohort_run(in{:}, 'Panel', 'packed');
%
%   sizes holds the counts n_agents (N), n_periods (T), retirement_period (L), n_log_earnings (nL),
%   n_assets (nA) and n_average_earnings (nE), and may hold final_column (q, default max(1, T - L):
%   one retired column per period after L), window_length (W, default 1: no period runs the window's
%   rules), late_drift_periods (S, default 0: one drift throughout) and n_housing (nH, default 1:
%   one housing value).
%
%   s holds these counts as int32 and every other input cohort_run reads, each with as many elements
%   as the call reads, at values under which nobody is out of work, nobody enters shock state 1, no
%   window rule is in effect, nobody dies and nobody passes an income test or receives a transfer.
%   The grids are ascending placeholders in currency units (docs/glossary.md, "Money"); every draw
%   is 0.5, so an event of probability 0 never happens and one of probability 1 always does. A model
%   sets the fields it has and keeps each field's size, or gives it as many elements as the call
%   reads (help cohort_run).
%
%   Fields, their size and neutral value; periods: before = min(L - 1, T - 1), to = min(L, T - 1),
%   loop = T - 1, retired = max(T - 1 - L, q):
%     n_agents                           1 x 1                       N
%     n_periods                          1 x 1                       T
%     retirement_period                  1 x 1                       L
%     final_column                       1 x 1                       q
%     window_length                      1 x 1                       W
%     late_drift_periods                 1 x 1                       S
%     n_log_earnings                     1 x 1                       nL
%     n_assets                           1 x 1                       nA
%     n_average_earnings                 1 x 1                       nE
%     asset_upper_bound                  1 x 1                       Inf
%     gross_return                       1 x 1                       1
%     asset_lower_bound                  1 x 1                       -Inf
%     forced_exit_probability_shock0     before x 1                  0
%     return_probability_shock0          before x 1                  1
%     forced_exit_probability_shock1     before x 1                  0
%     return_probability_shock1          before x 1                  1
%     start_non_working_share            1 x 1                       0
%     start_shock_probability            1 x 1                       0
%     asset_grid                         nA x 1                      linspace(0, 1e5, nA)'
%     average_earnings_grid              nE x 1                      linspace(100, 1e5, nE)'
%     start_asset_weights_working        nA x 1                      [1; zeros(nA - 1, 1)]
%     start_asset_weights_other          nA x 1                      [1; zeros(nA - 1, 1)]
%     log_earnings_grid_shock0           nL x 1                      log(linspace(1e4, 1e5, nL))'
%     log_earnings_grid_shock1           nL x 1                      log(linspace(1e4, 1e5, nL))'
%     asset_policy_working_shock0        nA x nE x nL x nH x to      0
%     asset_policy_non_working_shock0    nA x nE x nL x nH x before  0
%     asset_policy_window_shock0         nA x nE x nL x nH x W       0
%     asset_policy_early_retired         nA x nE x nH x W            0
%     asset_policy_retired               nA x nE x nH x retired      0
%     asset_policy_working_shock1        nA x nE x nL x nH x to      0
%     asset_policy_non_working_shock1    nA x nE x nL x nH x before  0
%     asset_policy_window_shock1         nA x nE x nL x nH x W       0
%     continuation_choice_shock0         nA x nE x nL x nH x before  1
%     stay_out_choice_shock0             nA x nE x nL x nH x before  1
%     continuation_choice_shock1         nA x nE x nL x nH x before  1
%     stay_out_choice_shock1             nA x nE x nL x nH x before  1
%     exit_choice_shock0                 nA x nE x nL x nH x W       1
%     exit_choice_shock1                 nA x nE x nL x nH x W       1
%     application_choice_shock0          nA x nE x nL x nH x W       0
%     application_choice_shock1          nA x nE x nL x nH x W       0
%     tier1_amount_working_shock0        nL x to                     0
%     tier1_amount_non_working           to x 1                      0
%     transfer_amount_early_retired      nE x W                      0
%     transfer_amount_retired            nE x retired                0
%     tier1_amount_working_shock1        nL x to                     0
%     net_earnings_shock0                nL x to                     0
%     net_pension_early_retired          nE x W                      0
%     net_pension_retired                nE x retired                0
%     net_earnings_shock1                nL x to                     0
%     gross_pension_retired              nE x retired                0
%     gross_pension_early_retired        nE x W                      0
%     tier1_asset_limit                  T x 1                       0
%     survival_probability               loop x 1                    1
%     non_labour_income                  L x 2                       0
%     outlay                             T x 1                       0
%     transfer_eligibility               to x 1                      0
%     award_probability_shock0           1 x 1                       0
%     award_probability_shock1           1 x 1                       0
%     early_drift_working                1 x 1                       0
%     late_drift_working                 1 x 1                       0
%     early_drift_other                  1 x 1                       0
%     late_drift_other                   1 x 1                       0
%     shock_shift                        1 x 1                       0
%     log_earnings_lower_bound           1 x 1                       -Inf
%     log_earnings_upper_bound           1 x 1                       Inf
%     log_earnings_innovation            N x to                      0
%     housing_grid                       nH x 1                      1e5 * (0:nH - 1)'
%     n_housing                          1 x 1                       nH
%     housing_policy_working_shock0      nA x nE x nL x nH x to      0
%     housing_policy_non_working_shock0  nA x nE x nL x nH x before  0
%     housing_policy_window_shock0       nA x nE x nL x nH x W       0
%     housing_policy_early_retired       nA x nE x nH x W            0
%     housing_policy_retired             nA x nE x nH x retired      0
%     housing_policy_working_shock1      nA x nE x nL x nH x to      0
%     housing_policy_non_working_shock1  nA x nE x nL x nH x before  0
%     housing_policy_window_shock1       nA x nE x nL x nH x W       0
%     start_asset_draw                   N x 1                       0.5
%     start_log_earnings                 N x 1                       log(30000)
%     start_status_draw                  N x 1                       0.5
%     forced_exit_draw                   N x before                  0.5
%     return_draw                        N x before                  0.5
%     survival_draw                      N x loop                    0.5
%     award_draw                         N x before                  0.5
%     shock_draw                         N x to                      0.5
%     moving_cost                        1 x 1                       0
%     earnings_change_threshold          1 x 1                       -Inf
%     start_housing_weights_working      nH x 1                      [1; zeros(nH - 1, 1)]
%     start_housing_weights_other        nH x 1                      [1; zeros(nH - 1, 1)]
%     start_housing_draw                 N x 1                       0.5
%     start_shock_draw                   N x 1                       0.5
%     shock_exit_probability             to x 1                      1
%     shock_entry_probability            to x 1                      0
%     take_up_working_shock0             nA x nE x nL x nH x to      1
%     take_up_non_working_shock0         nA x nE x nL x nH x before  1
%     take_up_window_shock0              nA x nE x nL x nH x W       1
%     take_up_early_retired              nA x nE x nH x W            1
%     take_up_retired                    nA x nE x nH x retired      1
%     take_up_working_shock1             nA x nE x nL x nH x to      1
%     take_up_non_working_shock1         nA x nE x nL x nH x before  1
%     take_up_window_shock1              nA x nE x nL x nH x W       1
%     working_income_limit               to x 1                      -Inf
%     pension_income_limit               T x 1                       -Inf
%     tier2_amount_working_shock0        nL x to                     0
%     tier2_amount_working_shock1        nL x to                     0
%     tier2_amount_non_working           to x 1                      0
%     tier2_asset_limit                  1 x 1                       0
%
%   Errors:
%     cohort_run_defaults:usage         called without the struct of sizes
%     cohort_run_defaults:notStruct     sizes is not a scalar struct
%     cohort_run_defaults:unknownField  names every field of sizes that is no count
%     cohort_run_defaults:missingField  names every count without a default that sizes lacks
%     cohort_run_defaults:badCount      a count that is not one real whole number int32 holds

% Generated by interface_docs from cohort_run's interface table (scripts/regenerate-interface).
if nargin < 1
  error('cohort_run_defaults:usage', ...
        ['usage: s = cohort_run_defaults(sizes), sizes a struct of counts; see help ' ...
         'cohort_run_defaults']);
end
% Count, its default ('' when sizes must give it).
counts = {
  'n_agents',            ''
  'n_periods',           ''
  'retirement_period',   ''
  'final_column',        'max(1, T - L)'
  'window_length',       '1'
  'late_drift_periods',  '0'
  'n_log_earnings',      ''
  'n_assets',            ''
  'n_average_earnings',  ''
  'n_housing',           '1'
};
if ~isstruct(sizes) || ~isscalar(sizes)
  error('cohort_run_defaults:notStruct', ...
        'cohort_run_defaults takes one scalar struct of counts, not %s', described(sizes));
end
given = fieldnames(sizes);
unknown = given(~ismember(given, counts(:, 1)));
if ~isempty(unknown)
  error('cohort_run_defaults:unknownField', ...
        'cohort_run has no count named %s', strjoin(unknown', ', '));
end
missing = counts(~isfield(sizes, counts(:, 1)) & cellfun(@isempty, counts(:, 2)), 1);
if ~isempty(missing)
  error('cohort_run_defaults:missingField', 'sizes lacks the count(s) %s', strjoin(missing', ', '));
end
N = count(sizes, 'n_agents');
T = count(sizes, 'n_periods');
L = count(sizes, 'retirement_period');
q = count(sizes, 'final_column', max(1, T - L));
W = count(sizes, 'window_length', 1);
S = count(sizes, 'late_drift_periods', 0);
nL = count(sizes, 'n_log_earnings');
nA = count(sizes, 'n_assets');
nE = count(sizes, 'n_average_earnings');
nH = count(sizes, 'n_housing', 1);
before = max(0, min(L - 1, T - 1));
to = max(0, min(L, T - 1));
loop = max(0, T - 1);
retired = max(0, max(T - 1 - L, q));
s.n_agents = int32(N);
s.n_periods = int32(T);
s.retirement_period = int32(L);
s.final_column = int32(q);
s.window_length = int32(W);
s.late_drift_periods = int32(S);
s.n_log_earnings = int32(nL);
s.n_assets = int32(nA);
s.n_average_earnings = int32(nE);
s.asset_upper_bound = Inf;
s.gross_return = 1;
s.asset_lower_bound = -Inf;
s.forced_exit_probability_shock0 = zeros([before 1]);
s.return_probability_shock0 = ones([before 1]);
s.forced_exit_probability_shock1 = zeros([before 1]);
s.return_probability_shock1 = ones([before 1]);
s.start_non_working_share = 0;
s.start_shock_probability = 0;
s.asset_grid = linspace(0, 1e5, nA)';
s.average_earnings_grid = linspace(100, 1e5, nE)';
s.start_asset_weights_working = [1; zeros(nA - 1, 1)];
s.start_asset_weights_other = [1; zeros(nA - 1, 1)];
s.log_earnings_grid_shock0 = log(linspace(1e4, 1e5, nL))';
s.log_earnings_grid_shock1 = log(linspace(1e4, 1e5, nL))';
s.asset_policy_working_shock0 = zeros([nA nE nL nH to]);
s.asset_policy_non_working_shock0 = zeros([nA nE nL nH before]);
s.asset_policy_window_shock0 = zeros([nA nE nL nH W]);
s.asset_policy_early_retired = zeros([nA nE nH W]);
s.asset_policy_retired = zeros([nA nE nH retired]);
s.asset_policy_working_shock1 = zeros([nA nE nL nH to]);
s.asset_policy_non_working_shock1 = zeros([nA nE nL nH before]);
s.asset_policy_window_shock1 = zeros([nA nE nL nH W]);
s.continuation_choice_shock0 = ones([nA nE nL nH before]);
s.stay_out_choice_shock0 = ones([nA nE nL nH before]);
s.continuation_choice_shock1 = ones([nA nE nL nH before]);
s.stay_out_choice_shock1 = ones([nA nE nL nH before]);
s.exit_choice_shock0 = ones([nA nE nL nH W]);
s.exit_choice_shock1 = ones([nA nE nL nH W]);
s.application_choice_shock0 = zeros([nA nE nL nH W]);
s.application_choice_shock1 = zeros([nA nE nL nH W]);
s.tier1_amount_working_shock0 = zeros([nL to]);
s.tier1_amount_non_working = zeros([to 1]);
s.transfer_amount_early_retired = zeros([nE W]);
s.transfer_amount_retired = zeros([nE retired]);
s.tier1_amount_working_shock1 = zeros([nL to]);
s.net_earnings_shock0 = zeros([nL to]);
s.net_pension_early_retired = zeros([nE W]);
s.net_pension_retired = zeros([nE retired]);
s.net_earnings_shock1 = zeros([nL to]);
s.gross_pension_retired = zeros([nE retired]);
s.gross_pension_early_retired = zeros([nE W]);
s.tier1_asset_limit = zeros([T 1]);
s.survival_probability = ones([loop 1]);
s.non_labour_income = zeros([L 2]);
s.outlay = zeros([T 1]);
s.transfer_eligibility = zeros([to 1]);
s.award_probability_shock0 = 0;
s.award_probability_shock1 = 0;
s.early_drift_working = 0;
s.late_drift_working = 0;
s.early_drift_other = 0;
s.late_drift_other = 0;
s.shock_shift = 0;
s.log_earnings_lower_bound = -Inf;
s.log_earnings_upper_bound = Inf;
s.log_earnings_innovation = zeros([N to]);
s.housing_grid = 1e5 * (0:nH - 1)';
s.n_housing = int32(nH);
s.housing_policy_working_shock0 = zeros([nA nE nL nH to]);
s.housing_policy_non_working_shock0 = zeros([nA nE nL nH before]);
s.housing_policy_window_shock0 = zeros([nA nE nL nH W]);
s.housing_policy_early_retired = zeros([nA nE nH W]);
s.housing_policy_retired = zeros([nA nE nH retired]);
s.housing_policy_working_shock1 = zeros([nA nE nL nH to]);
s.housing_policy_non_working_shock1 = zeros([nA nE nL nH before]);
s.housing_policy_window_shock1 = zeros([nA nE nL nH W]);
s.start_asset_draw = repmat(0.5, [N 1]);
s.start_log_earnings = repmat(log(30000), [N 1]);
s.start_status_draw = repmat(0.5, [N 1]);
s.forced_exit_draw = repmat(0.5, [N before]);
s.return_draw = repmat(0.5, [N before]);
s.survival_draw = repmat(0.5, [N loop]);
s.award_draw = repmat(0.5, [N before]);
s.shock_draw = repmat(0.5, [N to]);
s.moving_cost = 0;
s.earnings_change_threshold = -Inf;
s.start_housing_weights_working = [1; zeros(nH - 1, 1)];
s.start_housing_weights_other = [1; zeros(nH - 1, 1)];
s.start_housing_draw = repmat(0.5, [N 1]);
s.start_shock_draw = repmat(0.5, [N 1]);
s.shock_exit_probability = ones([to 1]);
s.shock_entry_probability = zeros([to 1]);
s.take_up_working_shock0 = ones([nA nE nL nH to]);
s.take_up_non_working_shock0 = ones([nA nE nL nH before]);
s.take_up_window_shock0 = ones([nA nE nL nH W]);
s.take_up_early_retired = ones([nA nE nH W]);
s.take_up_retired = ones([nA nE nH retired]);
s.take_up_working_shock1 = ones([nA nE nL nH to]);
s.take_up_non_working_shock1 = ones([nA nE nL nH before]);
s.take_up_window_shock1 = ones([nA nE nL nH W]);
s.working_income_limit = repmat(-Inf, [to 1]);
s.pension_income_limit = repmat(-Inf, [T 1]);
s.tier2_amount_working_shock0 = zeros([nL to]);
s.tier2_amount_working_shock1 = zeros([nL to]);
s.tier2_amount_non_working = zeros([to 1]);
s.tier2_asset_limit = 0;
end

function value = count(sizes, name, fallback)
% The count of that name as a double, its default when sizes lacks it.
if isfield(sizes, name)
  value = double(whole_numbers(name, sizes.(name)));
else
  value = fallback;
end
end

function value = whole_numbers(name, value)
% One real whole number that int32 holds, as int32; anything else is refused, not rounded.
if ~(isnumeric(value) && isreal(value) && isscalar(value))
  error('cohort_run_defaults:badCount', ...
        '%s must be one real whole number, it is %s', name, described(value));
end
v = double(value(:));
bad = find(~(v == round(v) & v >= -2147483648 & v <= 2147483647), 1);
if ~isempty(bad)
  error('cohort_run_defaults:badCount', ...
        '%s must be a whole number from -2147483648 to 2147483647, it is %s', ...
        name, sprintf('%.17g', v(bad)));
end
value = int32(value);
end

function text = described(value)
% A value as a message shows it: a scalar number or logical with its class, a row of characters
% in quotes, else size and class.
if ischar(value) && size(value, 1) == 1
  text = ['''' value ''''];
elseif isscalar(value) && (isnumeric(value) || islogical(value))
  if islogical(value)
    text = sprintf('logical %s', mat2str(value));
  elseif ~isreal(value)
    text = sprintf('complex %s', num2str(value));
  else
    text = sprintf('%s %.17g', class(value), double(value));
  end
else
  dims = sprintf('%d x ', size(value));
  text = sprintf('a %s %s', dims(1:end - 3), class(value));
end
end
