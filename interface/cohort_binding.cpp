// The binder of cohort_run: reads the host's inputs into named fields through the interface table
// (interface/cohort_interface.hpp) and checks the caller's contract before anything runs.
#include <string>

#include "interface/cohort_binding.hpp"
#include "interface/cohort_read_extent.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"
#include "simulator/stages.hpp"

namespace lifecycle::cohort {
namespace {

// An input of the table named in the binder's code. The name is looked up at compile time, so a
// misspelt name, or an input bound as an array of another kind than its rule, does not compile.
template <Kind K>
struct Input {
  const CohortInput* row;
  consteval Input(const char* name) : Input(interface_table.input(name)) {}
  consteval explicit Input(const CohortInput& input) : row(&input) {
    if (shape_rule(input.rule).kind != K) throw "the input's rule is of another kind";
  }
  std::string label() const { return ArgumentReader::label(row->number, row->name); }
};

// The two variants of an input by shock state, "<name>_shock0" and "<name>_shock1".
template <Kind K>
struct ShockPair {
  Input<K> shock0, shock1;
  consteval ShockPair(const char* name)
      : shock0(*shock_variants(name)[0]), shock1(*shock_variants(name)[1]) {}
};

// Binds inputs of one kind through the reader, each as long as its rule demands for this call.
class Binder {
 public:
  Binder(ArgumentReader& reader, const ReadExtent& extent) : r_(reader), x_(extent) {}

  double scalar(Input<Kind::scalar> input) { return r_.double_scalar(input.row->number, input.row->name); }
  std::span<const double> vector(Input<Kind::vector> input) { return doubles(input.row); }
  std::span<const double> grid(Input<Kind::grid> input) {
    const std::span<const double> g = doubles(input.row);
    r_.require_ascending(input.row->number, input.row->name, g);
    return g;
  }
  PeriodVector by_period(Input<Kind::per_period> input) { return PeriodVector(doubles(input.row)); }
  DrawMatrix draws(Input<Kind::draws> input) { return {doubles(input.row), length(Axis::N)}; }
  Schedule schedule(Input<Kind::schedule> input) {
    return {doubles(input.row), x_.unit_elements(shape_rule(input.row->rule))};
  }
  FullTable full(Input<Kind::full> input) {
    return {doubles(input.row), product({length(Axis::nA), length(Axis::nE), length(Axis::nL)}), length(Axis::nH)};
  }
  ReducedTable reduced(Input<Kind::reduced> input) {
    return {doubles(input.row), product({length(Axis::nA), length(Axis::nE)}), length(Axis::nH)};
  }
  // An L x 2 matrix: both components of every period up to L.
  Matrix matrix(Input<Kind::matrix> input) { return {doubles(input.row), length(Axis::L)}; }

  ByShockState<double> scalar_pair(ShockPair<Kind::scalar> p) { return {scalar(p.shock0), scalar(p.shock1)}; }
  ByShockState<std::span<const double>> grid_pair(ShockPair<Kind::grid> p) { return {grid(p.shock0), grid(p.shock1)}; }
  ByShockState<PeriodVector> by_period_pair(ShockPair<Kind::per_period> p) {
    return {by_period(p.shock0), by_period(p.shock1)};
  }
  ByShockState<Schedule> schedule_pair(ShockPair<Kind::schedule> p) { return {schedule(p.shock0), schedule(p.shock1)}; }
  ByShockState<FullTable> full_pair(ShockPair<Kind::full> p) { return {full(p.shock0), full(p.shock1)}; }

 private:
  std::span<const double> doubles(const CohortInput* row) {
    return r_.doubles(row->number, row->name, x_.demanded_length(row->rule));
  }

  std::int64_t length(Axis axis) const { return x_.axis_length(axis); }

  ArgumentReader& r_;
  const ReadExtent& x_;
};

std::int32_t count(ArgumentReader& r, Input<Kind::count> input) {
  return r.int32_scalar(input.row->number, input.row->name);
}

void require_at_least(ArgumentReader& r, Input<Kind::count> input, std::int64_t value, std::int64_t minimum,
                      std::string_view why = {}) {
  r.require_at_least(input.row->number, input.row->name, value, minimum, why);
}

// Sizes and stage boundaries, and the limits every later length depends on.
void bind_sizes(ArgumentReader& r, CohortInputs& in) {
  const Input<Kind::count> n_agents = "n_agents", n_periods = "n_periods", retirement_period = "retirement_period",
                           final_column = "final_column", window_length = "window_length",
                           n_log_earnings = "n_log_earnings", n_assets = "n_assets",
                           n_average_earnings = "n_average_earnings", n_housing = "n_housing";
  in.n_agents = count(r, n_agents);
  in.n_periods = count(r, n_periods);
  in.retirement_period = count(r, retirement_period);
  in.final_column = count(r, final_column);
  in.window_length = count(r, window_length);
  in.late_drift_periods = count(r, "late_drift_periods");
  in.n_log_earnings = count(r, n_log_earnings);
  in.n_assets = count(r, n_assets);
  in.n_average_earnings = count(r, n_average_earnings);
  in.n_housing = count(r, n_housing);
  require_at_least(r, n_agents, in.n_agents, 0);
  require_at_least(r, n_periods, in.n_periods, 1);
  require_at_least(r, n_log_earnings, in.n_log_earnings, 2, " (the grids are interpolated)");
  require_at_least(r, n_assets, in.n_assets, 2, " (the grid is interpolated)");
  require_at_least(r, n_average_earnings, in.n_average_earnings, 2, " (the grid is interpolated)");
  require_at_least(r, n_housing, in.n_housing, 1);
  if (!r.ok()) return;

  const std::int64_t capacity = panel_agent_capacity * panel_period_capacity;
  if (in.n_agents * in.n_periods > capacity)
    r.fail("tooLarge", n_agents.label() + " times " + n_periods.label() + " is " +
                           std::to_string(in.n_agents * in.n_periods) + "; the panel holds at most 65000 * 180 = " +
                           std::to_string(capacity) + " agent-periods");
  if (in.n_agents >= 1 && in.final_column < 1)
    r.fail("badColumn", final_column.label() + " must be at least 1 (the retired column read in period T), it is " +
                            std::to_string(in.final_column));
  if (in.n_agents >= 1 && !stage_periods(in.retirement_period, in.window_length, in.n_periods).retirement_period.empty() &&
      in.window_length < 1)
    r.fail("badColumn", window_length.label() + " must be at least 1 when the retirement period (input " +
                            std::to_string(retirement_period.row->number) +
                            ") is simulated: non-working agents read window column W there, it is " +
                            std::to_string(in.window_length));
}

// Option 'Panel', 'full' or 'packed': the shape of output 1.
ModuleOption panel_option(bool& packed_panel) {
  return {"Panel", [&packed_panel](ArgumentReader& r, const ArrayDescriptor& value, int number) {
            if (is_text(value, "packed") || is_text(value, "full"))
              packed_panel = is_text(value, "packed");
            else
              r.fail("badOption", "the value of option 'Panel' (input " + std::to_string(number) +
                                      ") must be 'full' or 'packed'");
          }};
}

}  // namespace

std::optional<ContractBreach> bind_inputs(std::span<const ArrayDescriptor> inputs, int requested_outputs,
                                          CohortInputs& in, CohortOptions& options,
                                          std::vector<ContractBreach>* warnings) {
  ArgumentReader r(module_name, inputs);
  r.expect_arity(n_inputs, n_outputs, requested_outputs);
  if (!r.ok()) return r.breach();
  bind_sizes(r, in);
  if (!r.ok()) return r.breach();

  const ReadExtent x(in);
  Binder b(r, x);

  in.asset_upper_bound = b.scalar("asset_upper_bound");
  in.gross_return = b.scalar("gross_return");
  in.asset_lower_bound = b.scalar("asset_lower_bound");
  in.forced_exit_probability = b.by_period_pair("forced_exit_probability");
  in.return_probability = b.by_period_pair("return_probability");
  in.start_non_working_share = b.scalar("start_non_working_share");
  in.start_shock_probability = b.scalar("start_shock_probability");
  in.asset_grid = b.grid("asset_grid");
  in.average_earnings_grid = b.grid("average_earnings_grid");
  in.start_asset_weights_working = b.vector("start_asset_weights_working");
  in.start_asset_weights_other = b.vector("start_asset_weights_other");
  in.log_earnings_grid = b.grid_pair("log_earnings_grid");

  in.asset_policy_working = b.full_pair("asset_policy_working");
  in.asset_policy_non_working = b.full_pair("asset_policy_non_working");
  in.asset_policy_window = b.full_pair("asset_policy_window");
  in.asset_policy_early_retired = b.reduced("asset_policy_early_retired");
  in.asset_policy_retired = b.reduced("asset_policy_retired");
  in.continuation_choice = b.full_pair("continuation_choice");
  in.stay_out_choice = b.full_pair("stay_out_choice");
  in.exit_choice = b.full_pair("exit_choice");
  in.application_choice = b.full_pair("application_choice");

  in.tier1_amount_working = b.schedule_pair("tier1_amount_working");
  in.tier1_amount_non_working = b.by_period("tier1_amount_non_working");
  in.transfer_amount_early_retired = b.schedule("transfer_amount_early_retired");
  in.transfer_amount_retired = b.schedule("transfer_amount_retired");
  in.net_earnings_schedule = b.schedule_pair("net_earnings");
  in.net_pension_early_retired = b.schedule("net_pension_early_retired");
  in.net_pension_retired = b.schedule("net_pension_retired");
  in.gross_pension_retired = b.schedule("gross_pension_retired");
  in.gross_pension_early_retired = b.schedule("gross_pension_early_retired");
  in.tier1_asset_limit = b.by_period("tier1_asset_limit");
  in.survival_probability = b.by_period("survival_probability");
  in.non_labour_income = b.matrix("non_labour_income");
  in.outlay = b.by_period("outlay");
  in.transfer_eligibility = b.by_period("transfer_eligibility");
  in.award_probability = b.scalar_pair("award_probability");

  in.early_drift_working = b.scalar("early_drift_working");
  in.late_drift_working = b.scalar("late_drift_working");
  in.early_drift_other = b.scalar("early_drift_other");
  in.late_drift_other = b.scalar("late_drift_other");
  in.shock_shift = b.scalar("shock_shift");
  in.log_earnings_lower_bound = b.scalar("log_earnings_lower_bound");
  in.log_earnings_upper_bound = b.scalar("log_earnings_upper_bound");
  in.log_earnings_innovation = b.draws("log_earnings_innovation");
  in.housing_grid = b.grid("housing_grid");

  in.housing_policy_working = b.full_pair("housing_policy_working");
  in.housing_policy_non_working = b.full_pair("housing_policy_non_working");
  in.housing_policy_window = b.full_pair("housing_policy_window");
  in.housing_policy_early_retired = b.reduced("housing_policy_early_retired");
  in.housing_policy_retired = b.reduced("housing_policy_retired");

  in.start_asset_draw = b.vector("start_asset_draw");
  in.start_log_earnings = b.vector("start_log_earnings");
  in.start_status_draw = b.vector("start_status_draw");
  in.forced_exit_draw = b.draws("forced_exit_draw");
  in.return_draw = b.draws("return_draw");
  in.survival_draw = b.draws("survival_draw");
  in.award_draw = b.draws("award_draw");
  in.shock_draw = b.draws("shock_draw");
  in.moving_cost = b.scalar("moving_cost");
  in.earnings_change_threshold = b.scalar("earnings_change_threshold");
  in.start_housing_weights_working = b.vector("start_housing_weights_working");
  in.start_housing_weights_other = b.vector("start_housing_weights_other");
  in.start_housing_draw = b.vector("start_housing_draw");
  in.start_shock_draw = b.vector("start_shock_draw");
  in.shock_exit_probability = b.by_period("shock_exit_probability");
  in.shock_entry_probability = b.by_period("shock_entry_probability");

  in.take_up_working = b.full_pair("take_up_working");
  in.take_up_non_working = b.full_pair("take_up_non_working");
  in.take_up_window = b.full_pair("take_up_window");
  in.take_up_early_retired = b.reduced("take_up_early_retired");
  in.take_up_retired = b.reduced("take_up_retired");
  in.working_income_limit = b.by_period("working_income_limit");
  in.pension_income_limit = b.by_period("pension_income_limit");
  in.tier2_amount_working = b.schedule_pair("tier2_amount_working");
  in.tier2_amount_non_working = b.by_period("tier2_amount_non_working");
  in.tier2_asset_limit = b.scalar("tier2_asset_limit");
  const ModuleOption panel = panel_option(options.packed_panel);
  const CallOptions shared = r.options(n_inputs, false, &panel);
  options.threads = shared.threads;
  return r.finish(warnings);
}

}  // namespace lifecycle::cohort
