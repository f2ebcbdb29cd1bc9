// The binder of cohort_run: reads the host's inputs into named fields through the interface table
// (interface/cohort_interface.hpp) and checks the caller's contract before anything runs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// What values of an input the model has a meaning for (docs/cohort_run.md, "Domain rules"). A
// value outside is refused with badValue before anything runs: the formulas would return results
// that are plainly wrong (NaN or infinite consumption, a survival rule that is no probability)
// and report success.
enum class Domain {
  any,          // every value has a meaning (draws, yes/no tables, log-earnings terms)
  finite,       // money amounts and factors of the budget: a non-finite one makes consumption non-finite
  not_nan,      // a limit of a test: +Inf passes everybody, -Inf nobody; NaN is no limit
  upper_bound,  // the asset upper bound: +Inf is no bound; NaN and -Inf are none
  lower_bound,  // the asset lower bound: -Inf is no bound; NaN and +Inf are none
  probability,  // survival: in [0, 1]
  weight,       // starting weights: 0 or more (they need not add up to 1)
};

struct DomainRule {
  Domain domain;
  bool (*admits)(double);
  std::string_view rule;
};

constexpr bool not_nan(double v) { return v == v; }
constexpr DomainRule domain_rules[] = {
    {Domain::any, [](double) { return true; }, ""},
    {Domain::finite, [](double v) { return std::isfinite(v); }, "must be finite"},
    {Domain::not_nan, not_nan, "must not be NaN (+Inf or -Inf is a limit that every or no value passes)"},
    {Domain::upper_bound, [](double v) { return not_nan(v) && v != -INFINITY; },
     "must not be NaN or -Inf (+Inf is no bound)"},
    {Domain::lower_bound, [](double v) { return not_nan(v) && v != INFINITY; },
     "must not be NaN or +Inf (-Inf is no bound)"},
    {Domain::probability, [](double v) { return v >= 0.0 && v <= 1.0; }, "must lie in [0, 1] (a probability)"},
    {Domain::weight, [](double v) { return v >= 0.0; }, "must be 0 or more (a starting weight)"},
};
constexpr const DomainRule& domain_rule(Domain d) { return domain_rules[static_cast<std::size_t>(d)]; }
static_assert([] {
  for (std::size_t k = 0; k < std::size(domain_rules); ++k)
    if (static_cast<std::size_t>(domain_rules[k].domain) != k) return false;
  return true;
}());

// Whether every value is finite: the exponent bits of every value tested without a branch, so that
// the loop vectorises and a long schedule costs next to nothing.
bool all_finite(std::span<const double> values) {
  constexpr std::uint64_t exponent = 0x7ff0000000000000;
  std::uint64_t non_finite = 0;
  for (const double v : values)
    non_finite |= static_cast<std::uint64_t>((std::bit_cast<std::uint64_t>(v) & exponent) == exponent);
  return non_finite == 0;
}

// Position of the first value outside the domain, or values.size().
std::size_t first_outside(std::span<const double> values, Domain domain) {
  if (domain == Domain::any || (domain == Domain::finite && all_finite(values))) return values.size();
  const DomainRule& rule = domain_rule(domain);
  std::size_t k = 0;
  while (k < values.size() && rule.admits(values[k])) ++k;
  return k;
}

// A value as the hosts print it: NaN, Inf, -Inf or the shortest decimal that reads back the same.
std::string value_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

// "100 x 5"
std::string dims_text(std::span<const std::int64_t> dims) {
  std::string text;
  for (const std::int64_t d : dims) text += (text.empty() ? "" : " x ") + std::to_string(d);
  return text;
}

// Whether the host's size vector of an array agrees with the leading axes of its rule: read from the
// first dimension on, the running product of the dimensions passes only through products of leading
// axes (so merged axes are fine, a permuted or transposed one is not) until it reaches one read unit;
// what follows (periods, columns, padding) is free. An unknown size vector, a vector (at most one
// dimension other than 1) or an empty array always agrees. Asked only of arrays the call reads, so
// one read unit fits in their length.
bool leading_axes_agree(std::span<const std::int64_t> dims, std::span<const std::int64_t> axes) {
  if (std::count_if(dims.begin(), dims.end(), [](std::int64_t d) { return d != 1; }) <= 1) return true;
  std::int64_t unit = 1;
  for (const std::int64_t a : axes) unit *= a;
  if (std::find(dims.begin(), dims.end(), 0) != dims.end()) return true;
  std::int64_t running = 1;
  for (const std::int64_t d : dims) {
    if (d == 1) continue;
    running *= d;
    if (running == unit) return true;
    if (running > unit) return false;
    std::int64_t leading = 1;
    bool through_an_axis = false;
    for (const std::int64_t a : axes) {
      leading *= a;
      through_an_axis = through_an_axis || leading == running;
    }
    if (!through_an_axis) return false;
  }
  return true;
}

// Binds inputs of one kind through the reader, each as long as its rule demands for this call,
// and checks the values the call reads against the input's domain and, where the host gives a
// size vector, its leading dimensions against the rule's axes.
class Binder {
 public:
  Binder(ArgumentReader& reader, std::span<const ArrayDescriptor> inputs, const ReadExtent& extent)
      : r_(reader), inputs_(inputs), x_(extent) {}

  double scalar(Input<Kind::scalar> input, Domain domain = Domain::any) {
    const double v = r_.double_scalar(input.row->number, input.row->name);
    if (r_.ok()) require_domain(input.row, std::span<const double>(&v, 1), domain);
    return v;
  }
  std::span<const double> vector(Input<Kind::vector> input, Domain domain = Domain::any) {
    return doubles(input.row, domain);
  }
  // A grid's points are money amounts or log earnings that the tables are interpolated between.
  std::span<const double> grid(Input<Kind::grid> input) {
    const std::span<const double> g = doubles(input.row, Domain::any);
    r_.require_ascending(input.row->number, input.row->name, g);
    if (r_.ok()) require_domain(input.row, g, Domain::finite);
    return g;
  }
  PeriodVector by_period(Input<Kind::per_period> input, Domain domain = Domain::any) {
    return PeriodVector(doubles(input.row, domain));
  }
  DrawMatrix draws(Input<Kind::draws> input) { return {doubles(input.row, Domain::any), length(Axis::N)}; }
  // Every schedule holds money amounts: earnings, pensions and transfers.
  Schedule schedule(Input<Kind::schedule> input) {
    return {doubles(input.row, Domain::finite), x_.unit_elements(shape_rule(input.row->rule))};
  }
  // The policy and choice tables are not scanned: a cell no agent reaches may hold anything (NaN
  // included), and the lookup has a rule for a NaN housing choice.
  FullTable full(Input<Kind::full> input) {
    return {doubles(input.row, Domain::any), product({length(Axis::nA), length(Axis::nE), length(Axis::nL)}),
            length(Axis::nH)};
  }
  ReducedTable reduced(Input<Kind::reduced> input) {
    return {doubles(input.row, Domain::any), product({length(Axis::nA), length(Axis::nE)}), length(Axis::nH)};
  }
  // An L x 2 matrix: both components of every period up to L, money amounts.
  Matrix matrix(Input<Kind::matrix> input) { return {doubles(input.row, Domain::finite), length(Axis::L)}; }

  ByShockState<double> scalar_pair(ShockPair<Kind::scalar> p) { return {scalar(p.shock0), scalar(p.shock1)}; }
  ByShockState<std::span<const double>> grid_pair(ShockPair<Kind::grid> p) { return {grid(p.shock0), grid(p.shock1)}; }
  ByShockState<PeriodVector> by_period_pair(ShockPair<Kind::per_period> p) {
    return {by_period(p.shock0), by_period(p.shock1)};
  }
  ByShockState<Schedule> schedule_pair(ShockPair<Kind::schedule> p) { return {schedule(p.shock0), schedule(p.shock1)}; }
  ByShockState<FullTable> full_pair(ShockPair<Kind::full> p) { return {full(p.shock0), full(p.shock1)}; }

 private:
  std::span<const double> doubles(const CohortInput* row, Domain domain) {
    const std::span<const double> values = r_.doubles(row->number, row->name, x_.demanded_length(row->rule));
    if (!r_.ok() || values.empty()) return values;
    require_domain(row, values, domain);
    warn_on_shape(row);
    return values;
  }

  void require_domain(const CohortInput* row, std::span<const double> values, Domain domain) {
    const std::size_t k = first_outside(values, domain);
    if (k == values.size()) return;
    const std::string where = values.size() == 1 && shape_rule(row->rule).kind == Kind::scalar
                                  ? "it is "
                                  : "element " + std::to_string(k + 1) + " is ";
    r_.fail("badValue", ArgumentReader::label(row->number, row->name) + " " + std::string(domain_rule(domain).rule) +
                            "; " + where + value_text(values[k]));
  }

  // A shape the host's size vector contradicts is computed as before, flat, and warned about: a
  // transposed draw matrix or a permuted table would otherwise be read silently in the wrong order.
  void warn_on_shape(const CohortInput* row) {
    const std::vector<std::int64_t>& dims = inputs_[static_cast<std::size_t>(row->number - 1)].dims;
    const ShapeRule& rule = shape_rule(row->rule);
    std::vector<std::int64_t> axes;
    for (const Axis a : rule.axes)
      if (a != Axis::none) axes.push_back(length(a));
    if (dims.empty() || axes.empty() || leading_axes_agree(dims, axes)) return;
    r_.warn("shapeMismatch", ArgumentReader::label(row->number, row->name) + " is " + dims_text(dims) +
                                 "; expected " + std::string(rule.shape) + " with leading dimensions " +
                                 dims_text(axes) + " (read in column-major order as that shape)");
  }

  std::int64_t length(Axis axis) const { return x_.axis_length(axis); }

  ArgumentReader& r_;
  std::span<const ArrayDescriptor> inputs_;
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
  Binder b(r, inputs, x);

  in.asset_upper_bound = b.scalar("asset_upper_bound", Domain::upper_bound);
  in.gross_return = b.scalar("gross_return", Domain::finite);
  in.asset_lower_bound = b.scalar("asset_lower_bound", Domain::lower_bound);
  in.forced_exit_probability = b.by_period_pair("forced_exit_probability");
  in.return_probability = b.by_period_pair("return_probability");
  in.start_non_working_share = b.scalar("start_non_working_share");
  in.start_shock_probability = b.scalar("start_shock_probability");
  in.asset_grid = b.grid("asset_grid");
  in.average_earnings_grid = b.grid("average_earnings_grid");
  in.start_asset_weights_working = b.vector("start_asset_weights_working", Domain::weight);
  in.start_asset_weights_other = b.vector("start_asset_weights_other", Domain::weight);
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
  in.tier1_amount_non_working = b.by_period("tier1_amount_non_working", Domain::finite);
  in.transfer_amount_early_retired = b.schedule("transfer_amount_early_retired");
  in.transfer_amount_retired = b.schedule("transfer_amount_retired");
  in.net_earnings_schedule = b.schedule_pair("net_earnings");
  in.net_pension_early_retired = b.schedule("net_pension_early_retired");
  in.net_pension_retired = b.schedule("net_pension_retired");
  in.gross_pension_retired = b.schedule("gross_pension_retired");
  in.gross_pension_early_retired = b.schedule("gross_pension_early_retired");
  in.tier1_asset_limit = b.by_period("tier1_asset_limit", Domain::not_nan);
  in.survival_probability = b.by_period("survival_probability", Domain::probability);
  in.non_labour_income = b.matrix("non_labour_income");
  in.outlay = b.by_period("outlay", Domain::finite);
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
  in.moving_cost = b.scalar("moving_cost", Domain::finite);
  in.earnings_change_threshold = b.scalar("earnings_change_threshold");
  in.start_housing_weights_working = b.vector("start_housing_weights_working", Domain::weight);
  in.start_housing_weights_other = b.vector("start_housing_weights_other", Domain::weight);
  in.start_housing_draw = b.vector("start_housing_draw");
  in.start_shock_draw = b.vector("start_shock_draw");
  in.shock_exit_probability = b.by_period("shock_exit_probability");
  in.shock_entry_probability = b.by_period("shock_entry_probability");

  in.take_up_working = b.full_pair("take_up_working");
  in.take_up_non_working = b.full_pair("take_up_non_working");
  in.take_up_window = b.full_pair("take_up_window");
  in.take_up_early_retired = b.reduced("take_up_early_retired");
  in.take_up_retired = b.reduced("take_up_retired");
  in.working_income_limit = b.by_period("working_income_limit", Domain::not_nan);
  in.pension_income_limit = b.by_period("pension_income_limit", Domain::not_nan);
  in.tier2_amount_working = b.schedule_pair("tier2_amount_working");
  in.tier2_amount_non_working = b.by_period("tier2_amount_non_working", Domain::finite);
  in.tier2_asset_limit = b.scalar("tier2_asset_limit", Domain::not_nan);
  const ModuleOption panel = panel_option(options.packed_panel);
  const CallOptions shared = r.options(n_inputs, false, &panel);
  options.threads = shared.threads;
  return r.finish(warnings);
}

}  // namespace lifecycle::cohort
