% COHORT_RUN  Simulates a cohort of households forward through their periods of life
%   [panel, summary] = cohort_run(n_agents, n_periods, retirement_period, final_column, ...
%       window_length, late_drift_periods, n_log_earnings, n_assets, n_average_earnings, ...
%       asset_upper_bound, gross_return, asset_lower_bound, forced_exit_probability_shock0, ...
%       return_probability_shock0, forced_exit_probability_shock1, return_probability_shock1, ...
%       unused_17, start_non_working_share, start_shock_probability, asset_grid, ...
%       average_earnings_grid, start_asset_weights_working, start_asset_weights_other, ...
%       log_earnings_grid_shock0, log_earnings_grid_shock1, asset_policy_working_shock0, ...
%       asset_policy_non_working_shock0, asset_policy_window_shock0, asset_policy_early_retired, ...
%       asset_policy_retired, asset_policy_working_shock1, asset_policy_non_working_shock1, ...
%       asset_policy_window_shock1, continuation_choice_shock0, stay_out_choice_shock0, ...
%       continuation_choice_shock1, stay_out_choice_shock1, exit_choice_shock0, ...
%       exit_choice_shock1, application_choice_shock0, application_choice_shock1, ...
%       tier1_amount_working_shock0, tier1_amount_non_working, transfer_amount_early_retired, ...
%       transfer_amount_retired, tier1_amount_working_shock1, net_earnings_shock0, unused_48, ...
%       net_pension_early_retired, net_pension_retired, net_earnings_shock1, ...
%       gross_pension_retired, gross_pension_early_retired, unused_54, tier1_asset_limit, ...
%       unused_56, survival_probability, non_labour_income, outlay, unused_60, unused_61, ...
%       transfer_eligibility, unused_63, unused_64, unused_65, award_probability_shock0, ...
%       award_probability_shock1, early_drift_working, late_drift_working, early_drift_other, ...
%       late_drift_other, shock_shift, log_earnings_lower_bound, log_earnings_upper_bound, ...
%       log_earnings_innovation, housing_grid, n_housing, housing_policy_working_shock0, ...
%       housing_policy_non_working_shock0, housing_policy_window_shock0, ...
%       housing_policy_early_retired, housing_policy_retired, housing_policy_working_shock1, ...
%       housing_policy_non_working_shock1, housing_policy_window_shock1, start_asset_draw, ...
%       start_log_earnings, start_status_draw, forced_exit_draw, return_draw, survival_draw, ...
%       award_draw, unused_93, shock_draw, moving_cost, earnings_change_threshold, ...
%       start_housing_weights_working, start_housing_weights_other, start_housing_draw, ...
%       start_shock_draw, shock_exit_probability, shock_entry_probability, ...
%       take_up_working_shock0, take_up_non_working_shock0, take_up_window_shock0, ...
%       take_up_early_retired, take_up_retired, take_up_working_shock1, ...
%       take_up_non_working_shock1, take_up_window_shock1, working_income_limit, ...
%       pension_income_limit, unused_113, tier2_amount_working_shock0, ...
%       tier2_amount_working_shock1, tier2_amount_non_working, tier2_asset_limit)
%   [...] = cohort_run(..., 'Threads', value, 'Panel', value)
%
%   in = cohort_run_inputs(s) returns the inputs in call order from a struct s with one field per
%   read input, named as below; then call cohort_run(in{:}).
%
%   Inputs under their headings, each with its position in the call, its class and shape:
%
%   Sizes and stages
%      1  n_agents                           int32   scalar
%         N: number of agents. Read: all.
%      2  n_periods                          int32   scalar
%         T: number of periods. Read: all.
%      3  retirement_period                  int32   scalar
%         L: retirement period. Read: all.
%      4  final_column                       int32   scalar
%         q: column of the retired tables used in period T. Read: all.
%      5  window_length                      int32   scalar
%         W: length of the pre-retirement window. Read: all.
%      6  late_drift_periods                 int32   scalar
%         S: number of periods up to L that use the late earnings drift. Read: all.
%      7  n_log_earnings                     int32   scalar
%         nL: points of the log-earnings grids. Read: all.
%      8  n_assets                           int32   scalar
%         nA: points of the assets grid. Read: all.
%      9  n_average_earnings                 int32   scalar
%         nE: points of the average-earnings grid. Read: all.
%     77  n_housing                          int32   scalar
%         nH: points of the housing grid. Read: all.
%
%   Budget and bounds
%     10  asset_upper_bound                  double  scalar
%         upper bound of next-period assets. Read: all.
%     11  gross_return                       double  scalar
%         gross return on assets (multiplies current assets in the budget). Read: all.
%     12  asset_lower_bound                  double  scalar
%         lower bound of next-period assets. Read: all.
%     59  outlay                             double  (periods)
%         fixed outlay of the period. Read: periods 1 .. T - 1.
%     95  moving_cost                        double  scalar
%         moving cost, charged when the housing value changes. Read: all.
%
%   Grids
%     20  asset_grid                         double  nA
%         assets grid; support of the starting assets. Read: all.
%     21  average_earnings_grid              double  nE
%         average-earnings grid. Read: all.
%     24  log_earnings_grid_shock0           double  nL
%         log-earnings grid of shock state 0. Read: all.
%     25  log_earnings_grid_shock1           double  nL
%         log-earnings grid of shock state 1. Read: all.
%     76  housing_grid                       double  nH
%         housing grid (housing values). Read: all.
%
%   Starting state
%     18  start_non_working_share            double  scalar
%         share of agents that start in status 3. Read: all.
%     19  start_shock_probability            double  scalar
%         probability of starting in shock state 1. Read: all.
%     22  start_asset_weights_working        double  nA
%         starting-assets weights of status-1 agents. Read: all.
%     23  start_asset_weights_other          double  nA
%         starting-assets weights of the other agents. Read: all.
%     86  start_asset_draw                   double  N
%         starting-assets draws. Read: all.
%     87  start_log_earnings                 double  N
%         starting log earnings. Read: all.
%     88  start_status_draw                  double  N
%         starting-status draws. Read: all.
%     97  start_housing_weights_working      double  nH
%         starting-housing weights of status-1 agents. Read: all.
%     98  start_housing_weights_other        double  nH
%         starting-housing weights of the other agents. Read: all.
%     99  start_housing_draw                 double  N
%         starting-housing draws. Read: all.
%    100  start_shock_draw                   double  N
%         starting shock-state draws. Read: all.
%
%   Earnings process
%     68  early_drift_working                double  scalar
%         early drift of log earnings, status 1. Read: all.
%     69  late_drift_working                 double  scalar
%         late drift of log earnings, status 1. Read: all.
%     70  early_drift_other                  double  scalar
%         early drift of log earnings, other statuses. Read: all.
%     71  late_drift_other                   double  scalar
%         late drift of log earnings, other statuses. Read: all.
%     72  shock_shift                        double  scalar
%         shift of log earnings in shock state 1. Read: all.
%     73  log_earnings_lower_bound           double  scalar
%         lower bound of log earnings. Read: all.
%     74  log_earnings_upper_bound           double  scalar
%         upper bound of log earnings. Read: all.
%     75  log_earnings_innovation            double  N x (periods)
%         log-earnings innovations, column t. Read: periods 1 .. T - 1.
%     94  shock_draw                         double  N x (periods)
%         shock-state draws. Read: periods 1 .. T - 1.
%     96  earnings_change_threshold          double  scalar
%         threshold on the change of log earnings (window rules). Read: all.
%    101  shock_exit_probability             double  (periods)
%         probability of leaving shock state 1. Read: periods 1 .. T - 1.
%    102  shock_entry_probability            double  (periods)
%         probability of entering shock state 1. Read: periods 1 .. T - 1.
%
%   Working agents
%     13  forced_exit_probability_shock0     double  (periods)
%         forced-exit probability of working agents, shock state 0. Read: periods 1 .. T - 1.
%     15  forced_exit_probability_shock1     double  (periods)
%         as input 13, shock state 1. Read: periods 1 .. T - 1.
%     26  asset_policy_working_shock0        double  nA x nE x nL x nH x (periods)
%         asset policy, working, shock state 0. Read: periods 1 .. T - 1.
%     31  asset_policy_working_shock1        double  nA x nE x nL x nH x (periods)
%         as input 26, shock state 1. Read: periods 1 .. T - 1.
%     34  continuation_choice_shock0         double  nA x nE x nL x nH x (periods)
%         continuation choice of working agents, shock state 0. Read: periods 1 .. T - 1.
%     36  continuation_choice_shock1         double  nA x nE x nL x nH x (periods)
%         as input 34, shock state 1. Read: periods 1 .. T - 1.
%     42  tier1_amount_working_shock0        double  nL x (periods)
%         tier-1 transfer amount of working agents, shock state 0. Read: periods 1 .. T - 1.
%     46  tier1_amount_working_shock1        double  nL x (periods)
%         as input 42, shock state 1. Read: periods 1 .. T - 1.
%     47  net_earnings_shock0                double  nL x (periods)
%         net earnings of working agents, shock state 0. Read: periods 1 .. T - 1.
%     51  net_earnings_shock1                double  nL x (periods)
%         as input 47, shock state 1. Read: periods 1 .. T - 1.
%     78  housing_policy_working_shock0      double  nA x nE x nL x nH x (periods)
%         housing policy, working, shock state 0. Read: periods 1 .. T - 1.
%     83  housing_policy_working_shock1      double  nA x nE x nL x nH x (periods)
%         as input 78, shock state 1. Read: periods 1 .. T - 1.
%     89  forced_exit_draw                   double  N x (periods)
%         forced-exit draws. Read: periods 1 .. T - 1.
%    103  take_up_working_shock0             double  nA x nE x nL x nH x (periods)
%         take-up choice, working, shock state 0. Read: periods 1 .. T - 1.
%    108  take_up_working_shock1             double  nA x nE x nL x nH x (periods)
%         as input 103, shock state 1. Read: periods 1 .. T - 1.
%    114  tier2_amount_working_shock0        double  nL x (periods)
%         tier-2 transfer amount of working agents, shock state 0. Read: periods 1 .. T - 1.
%    115  tier2_amount_working_shock1        double  nL x (periods)
%         as input 114, shock state 1. Read: periods 1 .. T - 1.
%
%   Non-working agents
%     14  return_probability_shock0          double  (periods)
%         return-to-work probability of non-working agents, shock state 0. Read: periods 1 .. T - 1.
%     16  return_probability_shock1          double  (periods)
%         as input 14, shock state 1. Read: periods 1 .. T - 1.
%     27  asset_policy_non_working_shock0    double  nA x nE x nL x nH x (periods)
%         asset policy, non-working (working life: statuses 2 and 3; window: status 3), shock state
%         0. Read: periods 1 .. T - 1.
%     32  asset_policy_non_working_shock1    double  nA x nE x nL x nH x (periods)
%         as input 27, shock state 1. Read: periods 1 .. T - 1.
%     35  stay_out_choice_shock0             double  nA x nE x nL x nH x (periods)
%         stay-out choice of non-working agents, shock state 0. Read: periods 1 .. T - 1.
%     37  stay_out_choice_shock1             double  nA x nE x nL x nH x (periods)
%         as input 35, shock state 1. Read: periods 1 .. T - 1.
%     43  tier1_amount_non_working           double  (periods)
%         tier-1 transfer amount of non-working agents. Read: periods 1 .. T - 1.
%     58  non_labour_income                  double  L x 2
%         non-labour income of non-working agents: elements (t, 1) and (t, 2). Read: rows 1 .. L.
%     62  transfer_eligibility               double  (periods)
%         transfer eligibility of non-working agents: eligible when the value's floor is 1 (1 ≤
%         value < 2). Read: periods 1 .. T - 1.
%     79  housing_policy_non_working_shock0  double  nA x nE x nL x nH x (periods)
%         housing policy, non-working, shock state 0 (as input 27). Read: periods 1 .. T - 1.
%     84  housing_policy_non_working_shock1  double  nA x nE x nL x nH x (periods)
%         as input 79, shock state 1. Read: periods 1 .. T - 1.
%     90  return_draw                        double  N x (periods)
%         return-to-work draws. Read: periods 1 .. T - 1.
%    104  take_up_non_working_shock0         double  nA x nE x nL x nH x (periods)
%         take-up choice, non-working, shock state 0. Read: periods 1 .. T - 1.
%    109  take_up_non_working_shock1         double  nA x nE x nL x nH x (periods)
%         as input 104, shock state 1. Read: periods 1 .. T - 1.
%    116  tier2_amount_non_working           double  (periods)
%         tier-2 transfer amount of non-working agents. Read: periods 1 .. T - 1.
%
%   Pre-retirement window
%     28  asset_policy_window_shock0         double  nA x nE x nL x nH x W
%         asset policy: status 2 in the window, shock state 0; statuses 2 and 3 at t = L, either
%         shock state. Read: window columns 1 .. W.
%     33  asset_policy_window_shock1         double  nA x nE x nL x nH x W
%         as input 28 in the window, shock state 1. Read: window columns 1 .. W.
%     38  exit_choice_shock0                 double  nA x nE x nL x nH x W
%         exit choice of working agents in the window after a fall in log earnings, shock state 0.
%         Read: window columns 1 .. W.
%     39  exit_choice_shock1                 double  nA x nE x nL x nH x W
%         as input 38, shock state 1. Read: window columns 1 .. W.
%     40  application_choice_shock0          double  nA x nE x nL x nH x W
%         application choice of status-2 agents, shock state 0. Read: window columns 1 .. W.
%     41  application_choice_shock1          double  nA x nE x nL x nH x W
%         as input 40, shock state 1. Read: window columns 1 .. W.
%     66  award_probability_shock0           double  scalar
%         award probability of an application, shock state 0. Read: all.
%     67  award_probability_shock1           double  scalar
%         award probability of an application, shock state 1. Read: all.
%     80  housing_policy_window_shock0       double  nA x nE x nL x nH x W
%         housing policy: status 2 in the window, shock state 0; statuses 2 and 3 at t = L, either
%         shock state. Read: window columns 1 .. W.
%     85  housing_policy_window_shock1       double  nA x nE x nL x nH x W
%         as input 80 in the window, shock state 1. Read: window columns 1 .. W.
%     92  award_draw                         double  N x (periods)
%         award draws. Read: periods 1 .. T - 1.
%    105  take_up_window_shock0              double  nA x nE x nL x nH x W
%         take-up choice: status 2 in the window, shock state 0; statuses 2 and 3 at t = L, either
%         shock state. Read: window columns 1 .. W.
%    110  take_up_window_shock1              double  nA x nE x nL x nH x W
%         as input 105 in the window, shock state 1. Read: window columns 1 .. W.
%
%   Early retirees
%     29  asset_policy_early_retired         double  nA x nE x nH x W
%         asset policy of status 4 (window and t = L). Read: window columns 1 .. W.
%     44  transfer_amount_early_retired      double  nE x W
%         transfer amount of status-4 agents. Read: window columns 1 .. W.
%     49  net_pension_early_retired          double  nE x W
%         net pension of status-4 agents. Read: window columns 1 .. W.
%     53  gross_pension_early_retired        double  nE x W
%         gross pension of status-4 agents. Read: window columns 1 .. W.
%     81  housing_policy_early_retired       double  nA x nE x nH x W
%         housing policy of status 4. Read: window columns 1 .. W.
%    106  take_up_early_retired              double  nA x nE x nH x W
%         take-up choice of status 4. Read: window columns 1 .. W.
%
%   Retired
%     30  asset_policy_retired               double  nA x nE x nH x (columns)
%         asset policy after L and in period T. Read: retired columns 1 .. max(T - 1 - L, q).
%     45  transfer_amount_retired            double  nE x (columns)
%         transfer amount of retired agents. Read: retired columns 1 .. max(T - 1 - L, q).
%     50  net_pension_retired                double  nE x (columns)
%         net pension of retired agents. Read: retired columns 1 .. max(T - 1 - L, q).
%     52  gross_pension_retired              double  nE x (columns)
%         gross pension of retired agents. Read: retired columns 1 .. max(T - 1 - L, q).
%     82  housing_policy_retired             double  nA x nE x nH x (columns)
%         housing policy after L and in period T. Read: retired columns 1 .. max(T - 1 - L, q).
%    107  take_up_retired                    double  nA x nE x nH x (columns)
%         take-up choice after L and in period T. Read: retired columns 1 .. max(T - 1 - L, q).
%
%   Survival
%     57  survival_probability               double  (periods)
%         survival probability from t to t + 1. Read: periods 1 .. T - 1.
%     91  survival_draw                      double  N x (periods)
%         survival draws. Read: periods 1 .. T - 1.
%
%   Transfer limits
%     55  tier1_asset_limit                  double  (periods)
%         tier-1 asset limit of the transfer. Read: periods 1 .. T - 1.
%    111  working_income_limit               double  (periods)
%         income limit of working agents (gross earnings). Read: periods 1 .. T - 1.
%    112  pension_income_limit               double  (periods)
%         income limit of pensioners (gross pension). Read: periods 1 .. T - 1.
%    117  tier2_asset_limit                  double  scalar
%         tier-2 asset limit of the transfer. Read: all.
%
%   Not read
%     17  unused_17                          any     any
%         passed for its place in the list; never read
%     48  unused_48                          any     any
%         passed for its place in the list; never read
%     54  unused_54                          any     any
%         passed for its place in the list; never read
%     56  unused_56                          any     any
%         passed for its place in the list; never read
%     60  unused_60                          any     any
%         passed for its place in the list; never read
%     61  unused_61                          any     any
%         passed for its place in the list; never read
%     63  unused_63                          any     any
%         passed for its place in the list; never read
%     64  unused_64                          any     any
%         passed for its place in the list; never read
%     65  unused_65                          any     any
%         passed for its place in the list; never read
%     93  unused_93                          any     any
%         passed for its place in the list; never read
%    113  unused_113                         any     any
%         passed for its place in the list; never read
%
%   Outputs:
%     1  panel    65000 x 15 x 180 (N x 15 x T with 'Panel', 'packed')
%        the 15 variables of every agent and period
%     2  summary  5 x 1
%        five sums over all agents and periods
%
%   Options, name-value pairs after the inputs:
%     'Threads', n, 1 .. 1024
%        threads sharing each period's agents; every n gives the same bits
%     'Panel', 'full' or 'packed'
%        'packed' returns the panel as N x 15 x T
%
%   Errors, raised before anything is computed:
%     cohort_run:badCount   a count is out of its range
%     cohort_run:tooShort   an array holds fewer elements than the call reads
%     cohort_run:badClass   an input is not of its class (int32 or real double)
%     cohort_run:badOption  an option name or value is not recognised
%
%   Example:
%     in = cohort_run_inputs(s);
%     [panel, summary] = cohort_run(in{:}, 'Panel', 'packed');
%
%   Reference: docs/cohort_run.md

% Generated by interface_docs from the module's interface table (scripts/regenerate-interface).
