// The interface of cohort_run: the one place that maps the host's input numbers to named fields,
// and the caller's contract, checked before anything runs.
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"
#include "simulator/stages.hpp"

namespace lifecycle::cohort {
namespace {

// Product of element counts, 0 when a factor is 0 or less, saturated at the largest int64 so that
// a huge requirement fails the length check instead of wrapping around.
std::int64_t product(std::initializer_list<std::int64_t> factors) {
  std::int64_t result = 1;
  for (const std::int64_t f : factors) {
    // Zero or negative counts mean nothing has to be supplied. Leaving here also keeps the
    // division in the next test away from a zero divisor.
    if (f <= 0) return 0;
    // Testing against max / f before multiplying avoids signed overflow, which is undefined. The
    // division rounds down, and for whole numbers result > max / f holds exactly when result * f
    // would exceed the maximum.
    if (result > std::numeric_limits<std::int64_t>::max() / f) return std::numeric_limits<std::int64_t>::max();
    result *= f;
  }
  return result;
}

// How far the call reads each group of inputs: a period, column or agent count for each, 0 for
// a group the call never reads. Derived from the sizes and the stages that run; an agent-free call
// reads nothing but the starting weights.
struct ReadExtent {
  std::int64_t agents = 0;                   // per-agent vectors
  std::int64_t grid_points = 0;              // 1 when the grids of assets, average earnings and housing are read
  std::int64_t loop_periods = 0;             // T - 1: survival
  std::int64_t to_retirement = 0;            // last loop period up to L: earnings process, working and non-working periods
  std::int64_t before_retirement = 0;        // last loop period before L: exits, returns, stay-out, non-working tables
  std::int64_t all_periods = 0;              // T: limits and outlay, read again in the final pass
  std::int64_t award_periods = 0;            // last window period with newly non-working agents: award draws
  std::int64_t window_columns = 0;           // highest window column of the window periods: exit choices
  std::int64_t newly_non_working_window_columns = 0;  // the same with newly non-working agents: applications
  std::int64_t newly_non_working_columns = 0;  // window tables of shock state 0, also read at L in column W
  std::int64_t early_retiree_columns = 0;    // early-retiree tables: the window and, at L, column W
  std::int64_t retired_columns = 0;          // retired columns T - 1 - L and, in the final pass, q
  bool retirement_period_runs = false;
};

// Needs sizes that bind_sizes has accepted. Worked example with L = 10, W = 3, T = 15, q = 2: the
// window is periods 8 to 9, so window_columns is 9 - 7 = 2. Newly non-working agents can occur in
// both periods, giving award_periods 9, and their shock-state-0 tables reach column 3 because
// period 10 runs. Early-retiree tables also reach column 3, and retired_columns is max(15 - 1 -
// 10, 2) = 4.
ReadExtent read_extent(const CohortInputs& in) {
  ReadExtent x;
  // Every extent keeps its default of 0, so the lengths built from them in bind_inputs become 0 as
  // well.
  if (in.n_agents < 1) return x;
  const std::int64_t L = in.retirement_period, W = in.window_length, T = in.n_periods;
  const StagePeriods stages = stage_periods(L, W, T);
  x.agents = in.n_agents;
  x.grid_points = 1;
  x.loop_periods = T - 1;
  // The loop ends at T - 1, so a short horizon cuts the extent: L = 45 with T = 30 gives 29. The
  // outer max covers an L of 0 or less, which bind_sizes lets through for a call whose agents are
  // all retired from the start.
  x.to_retirement = std::max<std::int64_t>(0, std::min(L, T - 1));
  x.before_retirement = std::max<std::int64_t>(0, std::min(L - 1, T - 1));
  x.all_periods = T;
  x.retirement_period_runs = !stages.retirement_period.empty();
  // Agents start in status 1 or 3, so newly non-working agents (status 2) first occur in period 2,
  // and early retirees (status 4) in the period after an award to a newly non-working agent.
  const PeriodRange newly_non_working{std::max<std::int64_t>(stages.window.first, 2), stages.window.last};
  // Starts one period later because an award made in period t shows as status 4 only in t + 1. A
  // window with a single period of newly non-working agents therefore leaves this range empty.
  const PeriodRange early_retired{newly_non_working.first + 1, stages.window.last};
  // Converts a period to its window column with the same k = t - (L - W) as window_column. The
  // empty case has to be caught first, since the last period of an empty range says nothing about
  // a column.
  const auto last_column = [&](const PeriodRange& periods) { return periods.empty() ? 0 : periods.last - (L - W); };
  // This is a period number, not a window column, because the award draws are stored with one
  // column per period from period 1.
  x.award_periods = newly_non_working.empty() ? 0 : newly_non_working.last;
  x.window_columns = last_column(stages.window);
  x.newly_non_working_window_columns = last_column(newly_non_working);
  x.newly_non_working_columns = x.newly_non_working_window_columns;
  // Only the shock-state-0 count is raised to W. At L all non-working agents go through those
  // tables whatever their shock state, while the shock-state-1 tables stay at
  // newly_non_working_window_columns.
  if (x.retirement_period_runs) x.newly_non_working_columns = std::max(x.newly_non_working_columns, W);
  // At L early retirees exist once a window period had newly non-working agents to award.
  x.early_retiree_columns = x.retirement_period_runs && !newly_non_working.empty() ? W : last_column(early_retired);
  // The loop reads columns 1 to T - 1 - L and the final pass reads column q, which may lie on
  // either side of that, so the larger one sets the length. With agents present q is at least 1,
  // so this is never 0 here.
  x.retired_columns = std::max(stages.retired.empty() ? 0 : T - 1 - L, in.final_column);
  return x;
}

// Binds inputs of one kind, sized from the counts, through the reader.
class Binder {
 public:
  // Copies the counts, so it must be constructed after bind_sizes has filled them; later changes
  // to the inputs struct are not seen. The reader is held by reference and must outlive the
  // binder.
  Binder(ArgumentReader& reader, const CohortInputs& sizes)
      : r_(reader),
        nA_(sizes.n_assets),
        nE_(sizes.n_average_earnings),
        nL_(sizes.n_log_earnings),
        nH_(sizes.n_housing),
        N_(sizes.n_agents) {}

  std::span<const double> vector(int number, const char* name, std::int64_t count) {
    return r_.doubles(number, name, count);
  }
  // The order check belongs with the binding because node_index and the interpolation search these
  // points by bracket, which has no meaning on an unsorted grid.
  std::span<const double> grid(int number, const char* name, std::int64_t points) {
    const std::span<const double> g = r_.doubles(number, name, points);
    r_.require_ascending(number, name, g);
    return g;
  }
  PeriodVector by_period(int number, const char* name, std::int64_t periods) {
    return PeriodVector(r_.doubles(number, name, periods));
  }
  // The row count is the number of agents, so agent i in period t is element (t - 1) * N + i. With
  // no agents the product is 0 and no draws are required.
  DrawMatrix draws(int number, const char* name, std::int64_t periods) {
    return {r_.doubles(number, name, product({N_, periods})), N_};
  }
  // The row count depends on the axis: log-earnings nodes for working agents' amounts,
  // average-earnings nodes for pension and retired amounts.
  Schedule schedule(int number, const char* name, std::int64_t rows, std::int64_t columns) {
    return {r_.doubles(number, name, product({rows, columns})), rows};
  }
  // The length covers all columns, while the table itself is given the size of one block and the
  // housing count as its strides. With nA = 3, nE = 2, nL = 4 and nH = 5 a block holds 24 values,
  // and housing index 1 in column 2 starts at (1 * 5 + 1) * 24 = 144.
  FullTable full(int number, const char* name, std::int64_t columns) {
    return {r_.doubles(number, name, product({nA_, nE_, nL_, nH_, columns})), product({nA_, nE_, nL_}), nH_};
  }
  ReducedTable reduced(int number, const char* name, std::int64_t columns) {
    return {r_.doubles(number, name, product({nA_, nE_, nH_, columns})), product({nA_, nE_}), nH_};
  }

  // Variants by shock state, named "<name>, shock state 0" and "<name>, shock state 1".
  template <class Bind>
  auto by_shock_state(int number0, int number1, const std::string& name, Bind bind) {
    // The call inside decltype is never evaluated; it only yields the element type. Braced
    // initialisers run left to right, so shock state 0 is bound before shock state 1. The label
    // strings are temporaries that live only until the end of this return expression, so a binding
    // must not hold on to the pointer it receives.
    return ByShockState<decltype(bind(number0, ""))>{bind(number0, (name + ", shock state 0").c_str()),
                                                     bind(number1, (name + ", shock state 1").c_str())};
  }
  // Both variants get the same column count. Where the two shock states are read to different
  // extents, as for the window tables, bind_inputs binds them one by one instead.
  ByShockState<FullTable> full_pair(int number0, int number1, const char* name, std::int64_t columns) {
    return by_shock_state(number0, number1, name, [&](int n, const char* label) { return full(n, label, columns); });
  }
  ByShockState<Schedule> schedule_pair(int number0, int number1, const char* name, std::int64_t columns) {
    return by_shock_state(number0, number1, name,
                          [&](int n, const char* label) { return schedule(n, label, nL_, columns); });
  }
  ByShockState<PeriodVector> by_period_pair(int number0, int number1, const char* name, std::int64_t periods) {
    return by_shock_state(number0, number1, name,
                          [&](int n, const char* label) { return by_period(n, label, periods); });
  }

 private:
  ArgumentReader& r_;
  std::int64_t nA_, nE_, nL_, nH_, N_;
};

// Does nothing once a breach is recorded, so the first failing count is the one reported. The text
// in why follows the minimum directly and brings its own leading space: "must be at least 2 (the
// grid is interpolated), it is 1".
void require_at_least(ArgumentReader& r, int number, const char* name, std::int64_t value, std::int64_t minimum,
                      const char* why) {
  if (r.ok() && value < minimum)
    r.fail("badCount", ArgumentReader::label(number, name) + " must be at least " + std::to_string(minimum) + why +
                           ", it is " + std::to_string(value));
}

// Sizes and stage boundaries, and the limits every later length depends on.
void bind_sizes(ArgumentReader& r, CohortInputs& in) {
  in.n_agents = r.int32_scalar(1, "n_agents");
  in.n_periods = r.int32_scalar(2, "n_periods");
  in.retirement_period = r.int32_scalar(3, "retirement_period");
  in.final_column = r.int32_scalar(4, "final_column");
  in.window_length = r.int32_scalar(5, "window_length");
  in.late_drift_periods = r.int32_scalar(6, "late_drift_periods");
  in.n_log_earnings = r.int32_scalar(7, "n_log_earnings");
  in.n_assets = r.int32_scalar(8, "n_assets");
  in.n_average_earnings = r.int32_scalar(9, "n_average_earnings");
  // Input 77 is read here, far from its neighbours in number, because the length of every policy
  // table has the housing count as a factor.
  in.n_housing = r.int32_scalar(77, "n_housing");
  require_at_least(r, 1, "n_agents", in.n_agents, 0, "");
  require_at_least(r, 2, "n_periods", in.n_periods, 1, "");
  require_at_least(r, 7, "n_log_earnings", in.n_log_earnings, 2, " (the grids are interpolated)");
  require_at_least(r, 8, "n_assets", in.n_assets, 2, " (the grid is interpolated)");
  require_at_least(r, 9, "n_average_earnings", in.n_average_earnings, 2, " (the grid is interpolated)");
  // One housing value is enough, since housing_index picks a node of this grid and never
  // interpolates between two.
  require_at_least(r, 77, "n_housing", in.n_housing, 1, "");
  // The checks below multiply sizes and derive stages from them, so they run only on counts
  // already known to be in range.
  if (!r.ok()) return;

  const std::int64_t capacity = panel_agent_capacity * panel_period_capacity;
  // Both factors come from 32-bit integers, so the 64-bit product cannot overflow. The limit is on
  // the product alone: 130000 agents over 90 periods give exactly 11700000 and pass.
  if (in.n_agents * in.n_periods > capacity)
    r.fail("tooLarge", "input 1 (n_agents) times input 2 (n_periods) is " + std::to_string(in.n_agents * in.n_periods) +
                           "; the panel holds at most 65000 * 180 = " + std::to_string(capacity) + " agent-periods");
  // Columns are numbered from 1, and the accessors subtract 1 before converting to an unsigned
  // offset, so column 0 would turn into a huge index. Without agents the column is never read and
  // any value is accepted.
  if (in.n_agents >= 1 && in.final_column < 1)
    r.fail("badColumn", "input 4 (final_column) must be at least 1 (the retired column read in period T), it is " +
                            std::to_string(in.final_column));
  if (in.n_agents >= 1 && !stage_periods(in.retirement_period, in.window_length, in.n_periods).retirement_period.empty() &&
      in.window_length < 1)
    r.fail("badColumn", "input 5 (window_length) must be at least 1 when the retirement period (input 3) is "
                        "simulated: non-working agents read window column W there, it is " +
                            std::to_string(in.window_length));
}

}  // namespace

// Runs in a fixed order: arity, sizes, read extents, then every remaining input. The fields are
// filled with spans, which own nothing, so the arrays behind them must outlive the struct. When a
// breach is returned the struct may be only partly filled and must not be used. The grid_search
// field is not an input and keeps whatever the caller set.
std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          CohortInputs& in, CallOptions& options) {
  ArgumentReader r(module_name, inputs);
  r.expect_arity(n_inputs, n_outputs, requested_outputs);
  if (!r.ok()) return r.breach();
  bind_sizes(r, in);
  if (!r.ok()) return r.breach();

  const ReadExtent x = read_extent(in);
  Binder b(r, in);
  const std::int64_t nA = in.n_assets, nE = in.n_average_earnings, nL = in.n_log_earnings, nH = in.n_housing;
  const std::int64_t grid = x.grid_points;
  // Log earnings matter only up to the retirement period. When no loop period falls there, the
  // reduced tables serve every agent and these two grids may be empty.
  const std::int64_t earnings_grid = x.to_retirement > 0 ? 1 : 0;

  in.asset_upper_bound = r.double_scalar(10, "asset_upper_bound");
  in.gross_return = r.double_scalar(11, "gross_return");
  in.asset_lower_bound = r.double_scalar(12, "asset_lower_bound");
  in.forced_exit_probability = b.by_period_pair(13, 15, "forced_exit_probability", x.before_retirement);
  in.return_probability = b.by_period_pair(14, 16, "return_probability", x.before_retirement);
  in.start_non_working_share = r.double_scalar(18, "start_non_working_share");
  in.start_shock_probability = r.double_scalar(19, "start_shock_probability");
  in.asset_grid = b.grid(20, "asset_grid", grid * nA);
  in.average_earnings_grid = b.grid(21, "average_earnings_grid", grid * nE);
  // Sized by nA itself rather than by grid * nA, so the starting weights are required at full
  // length even in a call without agents. The housing weights further down follow the same rule.
  in.start_asset_weights_working = b.vector(22, "start_asset_weights_working", nA);
  in.start_asset_weights_other = b.vector(23, "start_asset_weights_other", nA);
  in.log_earnings_grid = {b.grid(24, "log_earnings_grid, shock state 0", earnings_grid * nL),
                          b.grid(25, "log_earnings_grid, shock state 1", earnings_grid * nL)};

  // Working agents still choose at L, so their tables run through it. The non-working tables on
  // the next line stop one period earlier, because at L those agents switch to the window tables.
  in.asset_policy_working = b.full_pair(26, 31, "asset_policy_working", x.to_retirement);
  in.asset_policy_non_working = b.full_pair(27, 32, "asset_policy_non_working", x.before_retirement);
  in.asset_policy_window = {b.full(28, "asset_policy_window, shock state 0", x.newly_non_working_columns),
                            b.full(33, "asset_policy_window, shock state 1", x.newly_non_working_window_columns)};
  in.asset_policy_early_retired = b.reduced(29, "asset_policy_early_retired", x.early_retiree_columns);
  in.asset_policy_retired = b.reduced(30, "asset_policy_retired", x.retired_columns);
  in.continuation_choice = b.full_pair(34, 36, "continuation_choice", x.before_retirement);
  in.stay_out_choice = b.full_pair(35, 37, "stay_out_choice", x.before_retirement);
  in.exit_choice = b.full_pair(38, 39, "exit_choice", x.window_columns);
  in.application_choice = b.full_pair(40, 41, "application_choice", x.newly_non_working_window_columns);

  in.tier1_amount_working = b.schedule_pair(42, 46, "tier1_amount_working", x.to_retirement);
  in.tier1_amount_non_working = b.by_period(43, "tier1_amount_non_working", x.to_retirement);
  in.transfer_amount_early_retired = b.schedule(44, "transfer_amount_early_retired", nE, x.early_retiree_columns);
  in.transfer_amount_retired = b.schedule(45, "transfer_amount_retired", nE, x.retired_columns);
  in.net_earnings_schedule = b.schedule_pair(47, 51, "net_earnings_schedule", x.to_retirement);
  in.net_pension_early_retired = b.schedule(49, "net_pension_early_retired", nE, x.early_retiree_columns);
  in.net_pension_retired = b.schedule(50, "net_pension_retired", nE, x.retired_columns);
  in.gross_pension_retired = b.schedule(52, "gross_pension_retired", nE, x.retired_columns);
  in.gross_pension_early_retired = b.schedule(53, "gross_pension_early_retired", nE, x.early_retiree_columns);
  in.tier1_asset_limit = b.by_period(55, "tier1_asset_limit", x.all_periods);
  in.survival_probability = b.by_period(57, "survival_probability", x.loop_periods);
  // An L x 2 matrix: both components of every period up to L.
  in.non_labour_income = {b.vector(58, "non_labour_income", x.to_retirement > 0 ? 2 * in.retirement_period : 0),
                          in.retirement_period};
  in.outlay = b.by_period(59, "outlay", x.all_periods);
  in.transfer_eligibility = b.by_period(62, "transfer_eligibility", x.to_retirement);
  in.award_probability = {r.double_scalar(66, "award_probability, shock state 0"),
                          r.double_scalar(67, "award_probability, shock state 1")};

  in.early_drift_working = r.double_scalar(68, "early_drift_working");
  in.late_drift_working = r.double_scalar(69, "late_drift_working");
  in.early_drift_other = r.double_scalar(70, "early_drift_other");
  in.late_drift_other = r.double_scalar(71, "late_drift_other");
  in.shock_shift = r.double_scalar(72, "shock_shift");
  in.log_earnings_lower_bound = r.double_scalar(73, "log_earnings_lower_bound");
  in.log_earnings_upper_bound = r.double_scalar(74, "log_earnings_upper_bound");
  in.log_earnings_innovation = b.draws(75, "log_earnings_innovation", x.to_retirement);
  in.housing_grid = b.grid(76, "housing_grid", grid * nH);

  in.housing_policy_working = b.full_pair(78, 83, "housing_policy_working", x.to_retirement);
  in.housing_policy_non_working = b.full_pair(79, 84, "housing_policy_non_working", x.before_retirement);
  in.housing_policy_window = {b.full(80, "housing_policy_window, shock state 0", x.newly_non_working_columns),
                              b.full(85, "housing_policy_window, shock state 1", x.newly_non_working_window_columns)};
  in.housing_policy_early_retired = b.reduced(81, "housing_policy_early_retired", x.early_retiree_columns);
  in.housing_policy_retired = b.reduced(82, "housing_policy_retired", x.retired_columns);

  in.start_asset_draw = b.vector(86, "start_asset_draw", x.agents);
  in.start_log_earnings = b.vector(87, "start_log_earnings", x.agents);
  in.start_status_draw = b.vector(88, "start_status_draw", x.agents);
  in.forced_exit_draw = b.draws(89, "forced_exit_draw", x.before_retirement);
  in.return_draw = b.draws(90, "return_draw", x.before_retirement);
  in.survival_draw = b.draws(91, "survival_draw", x.loop_periods);
  // Indexed by period, so the columns before the window must be present too, although no award is
  // drawn there.
  in.award_draw = b.draws(92, "award_draw", x.award_periods);
  in.shock_draw = b.draws(94, "shock_draw", x.to_retirement);
  in.moving_cost = r.double_scalar(95, "moving_cost");
  in.earnings_change_threshold = r.double_scalar(96, "earnings_change_threshold");
  in.start_housing_weights_working = b.vector(97, "start_housing_weights_working", nH);
  in.start_housing_weights_other = b.vector(98, "start_housing_weights_other", nH);
  in.start_housing_draw = b.vector(99, "start_housing_draw", x.agents);
  in.start_shock_draw = b.vector(100, "start_shock_draw", x.agents);
  in.shock_exit_probability = b.by_period(101, "shock_exit_probability", x.to_retirement);
  in.shock_entry_probability = b.by_period(102, "shock_entry_probability", x.to_retirement);

  in.take_up_working = b.full_pair(103, 108, "take_up_working", x.to_retirement);
  in.take_up_non_working = b.full_pair(104, 109, "take_up_non_working", x.before_retirement);
  in.take_up_window = {b.full(105, "take_up_window, shock state 0", x.newly_non_working_columns),
                       b.full(110, "take_up_window, shock state 1", x.newly_non_working_window_columns)};
  in.take_up_early_retired = b.reduced(106, "take_up_early_retired", x.early_retiree_columns);
  in.take_up_retired = b.reduced(107, "take_up_retired", x.retired_columns);
  in.working_income_limit = b.by_period(111, "working_income_limit", x.to_retirement);
  // Pensioners are tested up to and including the final pass in period T, unlike the working limit
  // above, which ends at L.
  in.pension_income_limit = b.by_period(112, "pension_income_limit", x.all_periods);
  in.tier2_amount_working = b.schedule_pair(114, 115, "tier2_amount_working", x.to_retirement);
  in.tier2_amount_non_working = b.by_period(116, "tier2_amount_non_working", x.to_retirement);
  in.tier2_asset_limit = r.double_scalar(117, "tier2_asset_limit");
  options = r.options(n_inputs, true);
  // The bindings above do not stop at a failure; they only build views, and the reader carries any
  // breach to this single return.
  return r.breach();
}

}  // namespace lifecycle::cohort
