% COHORT_RUN  Simulates N households through T periods with the given policy tables and draws.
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
%   read input, named as below; then call cohort_run(in{:}). cohort_run_defaults(sizes) gives every
%   read input at neutral values, so that a model sets only what it has, and panel_variables(panel,
%   N, T) the panel's variables by name. Money is in currency units (docs/glossary.md, "Money").
%
%   Inputs under their headings, each with its position in the call, its class and shape:
%
%   Sizes and stages
%      1  n_agents                           int32   scalar
%         N: agents simulated (0 runs nothing). Read: read by every call.
%      2  n_periods                          int32   scalar
%         T: periods 1 .. T of the panel. Read: read by every call.
%      3  retirement_period                  int32   scalar
%         L: the period in which every agent retires. Read: read by every call.
%      4  final_column                       int32   scalar
%         q: the retired column read in period T. Read: read by every call.
%      5  window_length                      int32   scalar
%         W: the window is periods L - W + 1 .. L. Read: read by every call.
%      6  late_drift_periods                 int32   scalar
%         S: periods up to L that use the late earnings drift. Read: read by every call.
%      7  n_log_earnings                     int32   scalar
%         nL: points of each log-earnings grid. Read: read by every call.
%      8  n_assets                           int32   scalar
%         nA: points of the asset grid. Read: read by every call.
%      9  n_average_earnings                 int32   scalar
%         nE: points of the average-earnings grid. Read: read by every call.
%     77  n_housing                          int32   scalar
%         nH: points of the housing grid. Read: read by every call.
%
%   Budget and bounds
%     10  asset_upper_bound                  double  scalar
%         highest next-period assets a choice may keep. Read: read by every call.
%     11  gross_return                       double  scalar
%         gross return that multiplies current assets. Read: read by every call.
%     12  asset_lower_bound                  double  scalar
%         lowest next-period assets a choice may keep. Read: read by every call.
%     59  outlay                             double  (periods)
%         fixed outlay of the period, taken from resources. Read: periods 1 .. T (period T in the
%         final pass).
%     95  moving_cost                        double  scalar
%         cost charged when the housing value changes. Read: read by every call.
%
%   Grids
%     20  asset_grid                         double  nA
%         asset grid (ascending); also the support of starting assets. Read: every point when N >=
%         1.
%     21  average_earnings_grid              double  nE
%         average-earnings grid (ascending). Read: every point when N >= 1.
%     24  log_earnings_grid_shock0           double  nL
%         log-earnings grid of shock state 0. Read: every point when N >= 1 and min(L, T - 1) >= 1.
%     25  log_earnings_grid_shock1           double  nL
%         log-earnings grid of shock state 1. Read: every point when N >= 1 and min(L, T - 1) >= 1.
%     76  housing_grid                       double  nH
%         housing values (ascending). Read: every point when N >= 1.
%
%   Starting state
%     18  start_non_working_share            double  scalar
%         share of agents that start non-working (status 3). Read: read by every call.
%     19  start_shock_probability            double  scalar
%         probability of starting in shock state 1. Read: read by every call.
%     22  start_asset_weights_working        double  nA
%         weights of the asset-grid points as starting assets of working agents. Read: every weight,
%         also when N = 0 (a call without agents reads no other array).
%     23  start_asset_weights_other          double  nA
%         weights of the asset-grid points as starting assets of the other agents. Read: every
%         weight, also when N = 0 (a call without agents reads no other array).
%     86  start_asset_draw                   double  N
%         uniform draw that picks each agent's starting assets. Read: agents 1 .. N.
%     87  start_log_earnings                 double  N
%         each agent's log earnings in period 1. Read: agents 1 .. N.
%     88  start_status_draw                  double  N
%         uniform draw that picks each agent's starting status. Read: agents 1 .. N.
%     97  start_housing_weights_working      double  nH
%         weights of the housing values as starting housing of working agents. Read: every weight,
%         also when N = 0 (a call without agents reads no other array).
%     98  start_housing_weights_other        double  nH
%         weights of the housing values as starting housing of the other agents. Read: every weight,
%         also when N = 0 (a call without agents reads no other array).
%     99  start_housing_draw                 double  N
%         uniform draw that picks each agent's starting housing. Read: agents 1 .. N.
%    100  start_shock_draw                   double  N
%         uniform draw that picks each agent's starting shock state. Read: agents 1 .. N.
%
%   Earnings process
%     68  early_drift_working                double  scalar
%         drift of log earnings of working agents, early periods. Read: read by every call.
%     69  late_drift_working                 double  scalar
%         drift of log earnings of working agents in the last S periods up to L. Read: read by every
%         call.
%     70  early_drift_other                  double  scalar
%         drift of log earnings of the other agents, early periods. Read: read by every call.
%     71  late_drift_other                   double  scalar
%         drift of log earnings of the other agents in the last S periods up to L. Read: read by
%         every call.
%     72  shock_shift                        double  scalar
%         amount by which shock state 1 lowers log earnings. Read: read by every call.
%     73  log_earnings_lower_bound           double  scalar
%         lowest log earnings an agent can reach. Read: read by every call.
%     74  log_earnings_upper_bound           double  scalar
%         highest log earnings an agent can reach. Read: read by every call.
%     75  log_earnings_innovation            double  N x (periods)
%         innovation added to each agent's log earnings in period t. Read: periods 1 .. min(L, T -
%         1).
%     94  shock_draw                         double  N x (periods)
%         uniform draw compared with the probability of entering or leaving shock state 1. Read:
%         periods 1 .. min(L, T - 1).
%    101  shock_exit_probability             double  (periods)
%         probability of leaving shock state 1. Read: periods 1 .. min(L, T - 1).
%    102  shock_entry_probability            double  (periods)
%         probability of entering shock state 1. Read: periods 1 .. min(L, T - 1).
%
%   Working agents
%     13  forced_exit_probability_shock0     double  (periods)
%         probability that a working agent loses work, shock state 0. Read: periods 1 .. min(L - 1,
%         T - 1).
%     15  forced_exit_probability_shock1     double  (periods)
%         as forced_exit_probability_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%     26  asset_policy_working_shock0        double  nA x nE x nL x nH x (periods)
%         next-period assets of working agents, shock state 0. Read: periods 1 .. min(L, T - 1).
%     31  asset_policy_working_shock1        double  nA x nE x nL x nH x (periods)
%         as asset_policy_working_shock0, shock state 1. Read: periods 1 .. min(L, T - 1).
%     34  continuation_choice_shock0         double  nA x nE x nL x nH x (periods)
%         a working agent stays at work when at least 0.5, shock state 0. Read: periods 1 .. min(L -
%         1, T - 1).
%     36  continuation_choice_shock1         double  nA x nE x nL x nH x (periods)
%         as continuation_choice_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%     42  tier1_amount_working_shock0        double  nL x (periods)
%         first-tier transfer of working agents by log earnings, shock state 0. Read: periods 1 ..
%         min(L, T - 1).
%     46  tier1_amount_working_shock1        double  nL x (periods)
%         as tier1_amount_working_shock0, shock state 1. Read: periods 1 .. min(L, T - 1).
%     47  net_earnings_shock0                double  nL x (periods)
%         net earnings of working agents by log earnings, shock state 0. Read: periods 1 .. min(L, T
%         - 1).
%     51  net_earnings_shock1                double  nL x (periods)
%         as net_earnings_shock0, shock state 1. Read: periods 1 .. min(L, T - 1).
%     78  housing_policy_working_shock0      double  nA x nE x nL x nH x (periods)
%         next-period housing value of working agents, shock state 0. Read: periods 1 .. min(L, T -
%         1).
%     83  housing_policy_working_shock1      double  nA x nE x nL x nH x (periods)
%         as housing_policy_working_shock0, shock state 1. Read: periods 1 .. min(L, T - 1).
%     89  forced_exit_draw                   double  N x (periods)
%         uniform draw compared with the forced-exit probability. Read: periods 1 .. min(L - 1, T -
%         1).
%    103  take_up_working_shock0             double  nA x nE x nL x nH x (periods)
%         a working agent claims the transfer when at most 0.5, shock state 0. Read: periods 1 ..
%         min(L, T - 1).
%    108  take_up_working_shock1             double  nA x nE x nL x nH x (periods)
%         as take_up_working_shock0, shock state 1. Read: periods 1 .. min(L, T - 1).
%    114  tier2_amount_working_shock0        double  nL x (periods)
%         second-tier transfer of working agents by log earnings, shock state 0. Read: periods 1 ..
%         min(L, T - 1).
%    115  tier2_amount_working_shock1        double  nL x (periods)
%         as tier2_amount_working_shock0, shock state 1. Read: periods 1 .. min(L, T - 1).
%
%   Non-working agents
%     14  return_probability_shock0          double  (periods)
%         probability that a non-working agent who wants to work finds work, shock state 0. Read:
%         periods 1 .. min(L - 1, T - 1).
%     16  return_probability_shock1          double  (periods)
%         as return_probability_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%     27  asset_policy_non_working_shock0    double  nA x nE x nL x nH x (periods)
%         next-period assets of non-working agents before the window and of status 3 in it, shock
%         state 0. Read: periods 1 .. min(L - 1, T - 1).
%     32  asset_policy_non_working_shock1    double  nA x nE x nL x nH x (periods)
%         as asset_policy_non_working_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%     35  stay_out_choice_shock0             double  nA x nE x nL x nH x (periods)
%         a non-working agent stays out of work when below 0.5, shock state 0. Read: periods 1 ..
%         min(L - 1, T - 1).
%     37  stay_out_choice_shock1             double  nA x nE x nL x nH x (periods)
%         as stay_out_choice_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%     43  tier1_amount_non_working           double  (periods)
%         first-tier transfer of non-working agents. Read: periods 1 .. min(L, T - 1).
%     58  non_labour_income                  double  L x 2
%         the two components of a non-working agent's income in period t, row t. Read: both columns
%         of rows 1 .. L when min(L, T - 1) >= 1.
%     62  transfer_eligibility               double  (periods)
%         non-working agents may claim the transfer when 1 <= value < 2. Read: periods 1 .. min(L, T
%         - 1).
%     79  housing_policy_non_working_shock0  double  nA x nE x nL x nH x (periods)
%         next-period housing value of non-working agents (as asset_policy_non_working_shock0),
%         shock state 0. Read: periods 1 .. min(L - 1, T - 1).
%     84  housing_policy_non_working_shock1  double  nA x nE x nL x nH x (periods)
%         as housing_policy_non_working_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%     90  return_draw                        double  N x (periods)
%         uniform draw compared with the return probability. Read: periods 1 .. min(L - 1, T - 1).
%    104  take_up_non_working_shock0         double  nA x nE x nL x nH x (periods)
%         a non-working agent claims the transfer when at most 0.5, shock state 0. Read: periods 1
%         .. min(L - 1, T - 1).
%    109  take_up_non_working_shock1         double  nA x nE x nL x nH x (periods)
%         as take_up_non_working_shock0, shock state 1. Read: periods 1 .. min(L - 1, T - 1).
%    116  tier2_amount_non_working           double  (periods)
%         second-tier transfer of non-working agents. Read: periods 1 .. min(L, T - 1).
%
%   Pre-retirement window
%     28  asset_policy_window_shock0         double  nA x nE x nL x nH x W
%         next-period assets of the newly non-working in the window, shock state 0, and of every
%         non-working agent in period L. Read: window columns 1 .. k of the last window period from
%         period 2 on; 1 .. W when period L runs.
%     33  asset_policy_window_shock1         double  nA x nE x nL x nH x W
%         as asset_policy_window_shock0 in the window, shock state 1. Read: window columns 1 .. k of
%         the last window period from period 2 on (newly non-working agents first occur in period
%         2), none without one.
%     38  exit_choice_shock0                 double  nA x nE x nL x nH x W
%         a working agent in the window leaves work after a fall in log earnings when below 0.5,
%         shock state 0. Read: window columns 1 .. k of the last window period that runs.
%     39  exit_choice_shock1                 double  nA x nE x nL x nH x W
%         as exit_choice_shock0, shock state 1. Read: window columns 1 .. k of the last window
%         period that runs.
%     40  application_choice_shock0          double  nA x nE x nL x nH x W
%         a newly non-working agent applies for an early pension when at least 0.5, shock state 0.
%         Read: window columns 1 .. k of the last window period from period 2 on (newly non-working
%         agents first occur in period 2), none without one.
%     41  application_choice_shock1          double  nA x nE x nL x nH x W
%         as application_choice_shock0, shock state 1. Read: window columns 1 .. k of the last
%         window period from period 2 on (newly non-working agents first occur in period 2), none
%         without one.
%     66  award_probability_shock0           double  scalar
%         probability that an application for an early pension is granted, shock state 0. Read: read
%         by every call.
%     67  award_probability_shock1           double  scalar
%         as award_probability_shock0, shock state 1. Read: read by every call.
%     80  housing_policy_window_shock0       double  nA x nE x nL x nH x W
%         next-period housing value of the newly non-working in the window, shock state 0, and of
%         every non-working agent in period L. Read: window columns 1 .. k of the last window period
%         from period 2 on; 1 .. W when period L runs.
%     85  housing_policy_window_shock1       double  nA x nE x nL x nH x W
%         as housing_policy_window_shock0 in the window, shock state 1. Read: window columns 1 .. k
%         of the last window period from period 2 on (newly non-working agents first occur in period
%         2), none without one.
%     92  award_draw                         double  N x (periods)
%         uniform draw compared with the award probability of an application. Read: periods 1 .. the
%         last window period from period 2 on (newly non-working agents first occur in period 2),
%         none without one.
%     96  earnings_change_threshold          double  scalar
%         a change of log earnings below it counts as a fall (window rules). Read: read by every
%         call.
%    105  take_up_window_shock0              double  nA x nE x nL x nH x W
%         take-up of the newly non-working in the window, shock state 0, and of every non-working
%         agent in period L. Read: window columns 1 .. k of the last window period from period 2 on;
%         1 .. W when period L runs.
%    110  take_up_window_shock1              double  nA x nE x nL x nH x W
%         as take_up_window_shock0 in the window, shock state 1. Read: window columns 1 .. k of the
%         last window period from period 2 on (newly non-working agents first occur in period 2),
%         none without one.
%
%   Early retirees
%     29  asset_policy_early_retired         double  nA x nE x nH x W
%         next-period assets of early retirees. Read: window columns 1 .. k of the last window
%         period from period 3 on (early retirees first occur the period after an award); 1 .. W
%         when period L runs after a window period from period 2 on.
%     44  transfer_amount_early_retired      double  nE x W
%         transfer of early retirees by average earnings. Read: window columns 1 .. k of the last
%         window period from period 3 on (early retirees first occur the period after an award); 1
%         .. W when period L runs after a window period from period 2 on.
%     49  net_pension_early_retired          double  nE x W
%         net early pension by average earnings. Read: window columns 1 .. k of the last window
%         period from period 3 on (early retirees first occur the period after an award); 1 .. W
%         when period L runs after a window period from period 2 on.
%     53  gross_pension_early_retired        double  nE x W
%         gross early pension by average earnings. Read: window columns 1 .. k of the last window
%         period from period 3 on (early retirees first occur the period after an award); 1 .. W
%         when period L runs after a window period from period 2 on.
%     81  housing_policy_early_retired       double  nA x nE x nH x W
%         next-period housing value of early retirees. Read: window columns 1 .. k of the last
%         window period from period 3 on (early retirees first occur the period after an award); 1
%         .. W when period L runs after a window period from period 2 on.
%    106  take_up_early_retired              double  nA x nE x nH x W
%         an early retiree claims the transfer when at most 0.5. Read: window columns 1 .. k of the
%         last window period from period 3 on (early retirees first occur the period after an
%         award); 1 .. W when period L runs after a window period from period 2 on.
%
%   Retired
%     30  asset_policy_retired               double  nA x nE x nH x (columns)
%         next-period assets of retired agents, column q in period T. Read: retired columns 1 ..
%         max(T - 1 - L, q) (only q when no retired period runs).
%     45  transfer_amount_retired            double  nE x (columns)
%         transfer of retired agents by average earnings. Read: retired columns 1 .. max(T - 1 - L,
%         q) (only q when no retired period runs).
%     50  net_pension_retired                double  nE x (columns)
%         net pension by average earnings. Read: retired columns 1 .. max(T - 1 - L, q) (only q when
%         no retired period runs).
%     52  gross_pension_retired              double  nE x (columns)
%         gross pension by average earnings. Read: retired columns 1 .. max(T - 1 - L, q) (only q
%         when no retired period runs).
%     82  housing_policy_retired             double  nA x nE x nH x (columns)
%         next-period housing value of retired agents, column q in period T. Read: retired columns 1
%         .. max(T - 1 - L, q) (only q when no retired period runs).
%    107  take_up_retired                    double  nA x nE x nH x (columns)
%         a retired agent claims the transfer when at most 0.5, column q in period T. Read: retired
%         columns 1 .. max(T - 1 - L, q) (only q when no retired period runs).
%
%   Survival
%     57  survival_probability               double  (periods)
%         probability of surviving from t to t + 1. Read: periods 1 .. T - 1.
%     91  survival_draw                      double  N x (periods)
%         uniform draw: the agent dies when it exceeds the survival probability. Read: periods 1 ..
%         T - 1.
%
%   Transfer limits
%     55  tier1_asset_limit                  double  (periods)
%         assets up to which the first tier is paid. Read: periods 1 .. T (period T in the final
%         pass).
%    111  working_income_limit               double  (periods)
%         gross earnings up to which a working agent passes the income test. Read: periods 1 ..
%         min(L, T - 1).
%    112  pension_income_limit               double  (periods)
%         gross pension up to which a pensioner passes the income test. Read: periods 1 .. T (period
%         T in the final pass).
%    117  tier2_asset_limit                  double  scalar
%         assets up to which the second tier is paid. Read: read by every call.
%
%   Not read
%     17  unused_17                          any     any
%         not read: may hold anything, [] included
%     48  unused_48                          any     any
%         not read: may hold anything, [] included
%     54  unused_54                          any     any
%         not read: may hold anything, [] included
%     56  unused_56                          any     any
%         not read: may hold anything, [] included
%     60  unused_60                          any     any
%         not read: may hold anything, [] included
%     61  unused_61                          any     any
%         not read: may hold anything, [] included
%     63  unused_63                          any     any
%         not read: may hold anything, [] included
%     64  unused_64                          any     any
%         not read: may hold anything, [] included
%     65  unused_65                          any     any
%         not read: may hold anything, [] included
%     93  unused_93                          any     any
%         not read: may hold anything, [] included
%    113  unused_113                         any     any
%         not read: may hold anything, [] included
%
%   Outputs:
%     1  panel    65000 x 15 x 180 (N x 15 x T with 'Panel', 'packed')
%        15 variables of every agent and period, packed as N x 15 x T in the first 15 N T elements;
%        the rest is 0
%     2  summary  5
%        the five running sums over all agents and periods
%
%   Options, name-value pairs after the inputs:
%     'Threads', whole number 1 .. 1024 (default 1)
%        threads that share each period's agents (at most one per 64 agents and per usable CPU);
%        every count gives the same bits
%     'Panel', 'full' (default) or 'packed'
%        'full': output 1 keeps its fixed 65000 x 15 x 180 size; 'packed': output 1 is exactly N x
%        15 x T
%
%   Errors, raised before anything is computed:
%     cohort_run:nrhs           not 117 inputs followed by name-value pairs
%     cohort_run:nlhs           more than 2 outputs requested
%     cohort_run:badOption      an option name or value that is not accepted
%     cohort_run:badClass       an input of another class than its row of the table (int32 or real
%                               double)
%     cohort_run:notScalar      a scalar input that does not hold exactly one element
%     cohort_run:badCount       a size below its minimum: N >= 0, T >= 1, nL, nA, nE >= 2, nH >= 1
%     cohort_run:tooLarge       N T above the panel's 65000 * 180 agent-periods
%     cohort_run:badColumn      q < 1 with agents, or W < 1 when period L is simulated
%     cohort_run:tooShort       an array shorter than the elements the call reads
%     cohort_run:notAscending   a grid that is not ascending (a NaN is not)
%     cohort_run:badValue       a value the model has no meaning for: a survival probability outside
%                               [0, 1], a negative starting weight, a non-finite money amount, grid
%                               point or gross return, a NaN limit or bound
%     cohort_run:shapeMismatch  warning: an array whose size contradicts the counts (a transposed
%                               draw matrix, a permuted table); computed as before, read in
%                               column-major order
%     cohort_run:interrupted    stopped by Ctrl-C; no outputs are returned
%     cohort_run:outOfMemory    the outputs or the working storage could not be allocated
%     cohort_run:internal       an unexpected failure inside the module
%
%   Example:
%     in = cohort_run_inputs(s);   % s: a struct with one field per input name
%     [panel, summary] = cohort_run(in{:}, 'Panel', 'packed', 'Threads', 4);
%     assets = squeeze(panel(:, 6, :));   % N x T: assets of every agent and period
%     alive = squeeze(panel(:, 12, :));
%
%   Reference: docs/cohort_run.md

% Generated by interface_docs from the module's interface table (scripts/regenerate-interface).
