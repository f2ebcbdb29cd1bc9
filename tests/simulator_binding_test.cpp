// The contract check of cohort_run: every breach is reported with its identifier and the input it
// concerns, unread inputs are never looked at, and the lengths it demands are exactly what a call
// reads: a call trimmed to the shortest accepted inputs runs without reading past any of them
// (the sanitizer build checks that), and one element less is rejected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/simulator_fixture.hpp"

namespace lifecycle::test_support {
namespace {

using cohort::CohortInput;
using cohort::interface_table;

// One breach to provoke: `change` edits the data of a plain cohort, while `outputs` and `n_inputs`
// set how many outputs and inputs the call is given, so a case can break either the data or the
// argument counts.
struct BreachCase {
  const char* what;
  std::function<void(CohortCall&)> change;
  int outputs;
  const char* identifier;
  // Compared as a prefix only, so a case can leave off the tail of a message, as the one for 72
  // elements does with the length that was found.
  const char* message_start;
  // Last and defaulted to the full table, so only the cases about the number of inputs have to
  // give it.
  int n_inputs = cohort::n_inputs;
};

TEST(CohortBinding, ReportsEachBreachWithItsIdentifierAndInput) {
  // The lengths in the expected messages follow from this shape. One table column holds 3 * 2 * 2
  // * 2 = 24 cells, so a working-life table over periods 1 to L = 3 needs 72 elements, and the
  // survival vector needs T - 1 = 4. A change of shape means recomputing both, and the edited
  // grids must keep matching nA = 3 and nH = 2.
  const CohortShape shape{.N = 3, .T = 5, .L = 3, .q = 1, .W = 1, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
  const std::vector<BreachCase> cases = {
      {"116 inputs", [](CohortCall&) {}, 2, "cohort_run:nrhs", "the call takes 117 inputs", 116},
      {"an unpaired trailing input", [](CohortCall&) {}, 2, "cohort_run:nrhs", "the call takes 117 inputs", 118},
      {"a trailing pair that names no option", [](CohortCall&) {}, 2, "cohort_run:badOption", "input 118 must name an option",
       119},
      {"three outputs", [](CohortCall&) {}, 3, "cohort_run:nlhs", "the call returns at most 2 outputs"},
      {"empty count", [](CohortCall& c) { c.count("n_agents").clear(); }, 2, "cohort_run:notScalar",
       "input 1 (n_agents) must be a real int32 scalar"},
      {"negative N", [](CohortCall& c) { c.count("n_agents") = {-1}; }, 2, "cohort_run:badCount",
       "input 1 (n_agents) must be at least 0"},
      {"T = 0", [](CohortCall& c) { c.count("n_periods") = {0}; }, 2, "cohort_run:badCount",
       "input 2 (n_periods) must be at least 1"},
      {"one log-earnings point", [](CohortCall& c) { c.count("n_log_earnings") = {1}; }, 2, "cohort_run:badCount",
       "input 7 (n_log_earnings) must be at least 2"},
      {"one asset point", [](CohortCall& c) { c.count("n_assets") = {1}; }, 2, "cohort_run:badCount",
       "input 8 (n_assets) must be at least 2"},
      {"one average-earnings point", [](CohortCall& c) { c.count("n_average_earnings") = {1}; }, 2, "cohort_run:badCount",
       "input 9 (n_average_earnings) must be at least 2"},
      {"no housing", [](CohortCall& c) { c.count("n_housing") = {0}; }, 2, "cohort_run:badCount",
       "input 77 (n_housing) must be at least 1"},
      {"panel overflow", [](CohortCall& c) { c.count("n_agents") = {65001}; c.count("n_periods") = {180}; }, 2,
       "cohort_run:tooLarge", "input 1 (n_agents) times input 2 (n_periods) is 11700180"},
      {"q = 0", [](CohortCall& c) { c.count("final_column") = {0}; }, 2, "cohort_run:badColumn",
       "input 4 (final_column) must be at least 1"},
      {"W = 0 with a retirement period", [](CohortCall& c) { c.count("window_length") = {0}; }, 2, "cohort_run:badColumn",
       "input 5 (window_length) must be at least 1"},
      {"asset grid descending", [](CohortCall& c) { c["asset_grid"] = {0, 200, 100}; }, 2, "cohort_run:notAscending",
       "input 20 (asset_grid) must be ascending"},
      {"NaN in the housing grid", [](CohortCall& c) { c["housing_grid"][1] = std::nan(""); }, 2, "cohort_run:notAscending",
       "input 76 (housing_grid) must be ascending"},
      {"short survival vector", [](CohortCall& c) { c["survival_probability"].resize(3); }, 2, "cohort_run:tooShort",
       "input 57 (survival_probability) must be a real double array of at least 4 elements, it has 3"},
      {"short table of shock state 1", [](CohortCall& c) { c["asset_policy_working_shock1"].resize(10); }, 2, "cohort_run:tooShort",
       "input 31 (asset_policy_working_shock1) must be a real double array of at least 72 elements"},
      {"two-element scalar", [](CohortCall& c) { c["gross_return"] = {1.0, 1.0}; }, 2, "cohort_run:notScalar",
       "input 11 (gross_return) must be a real double scalar"},
      {"empty scalar", [](CohortCall& c) { c["tier2_asset_limit"].clear(); }, 2, "cohort_run:notScalar",
       "input 117 (tier2_asset_limit) must be a real double scalar"},
  };
  for (const BreachCase& bc : cases) {
    // Built afresh for each case, so that one case's edit cannot cause or hide the breach of the
    // next.
    CohortCall c = plain_cohort(shape);
    bc.change(c);
    std::vector<ArrayDescriptor> d = c.descriptors();
    // Shrinking to 116 drops the last table input. Growing to 118 or 119 appends default
    // descriptors, which carry no text: one is an unpaired extra, two form a pair whose first
    // member names no option.
    d.resize(bc.n_inputs);
    const std::optional<ContractBreach> breach = CohortCall::bind(d, bc.outputs);
    // Stops the test when nothing is reported, because the lines below dereference the breach.
    ASSERT_TRUE(breach) << bc.what;
    EXPECT_EQ(breach->identifier, bc.identifier) << bc.what;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the message begins with the expected text.
    EXPECT_EQ(breach->message.rfind(bc.message_start, 0), 0u) << bc.what << ": " << breach->message;
  }
}

// Option names and values are matched without regard to case: "panel" and "Packed" are accepted
// here, although the messages spell them 'Panel' and 'packed'.
TEST(CohortBinding, ReadsThePanelAndThreadsOptionsAfterTheTable) {
  const CohortCall c = plain_cohort();
  const auto text = [](const char* s) {
    ArrayDescriptor d;
    d.element = ElementClass::text;
    d.text = s;
    return d;
  };
  // A named variable because the descriptor below holds its address, so it has to live as long as
  // the descriptors are used.
  const double four = 4.0;
  // The table fills indices 0 to 116, so the pairs pushed next become inputs 118 to 121: name,
  // value, name, value.
  std::vector<ArrayDescriptor> d = c.descriptors();
  d.push_back(text("panel"));
  d.push_back(text("Packed"));
  d.push_back(text("Threads"));
  d.push_back({ElementClass::real_double, 1, &four, {}, {}});
  cohort::CohortInputs in;
  cohort::CohortOptions options;
  // An empty result means the call was accepted, and only then are the options worth inspecting.
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options));
  EXPECT_TRUE(options.packed_panel);
  EXPECT_EQ(options.threads, 4);
  // Index 118 is input 119, the value that belongs to "panel". The name before it stays valid, so
  // the breach must concern the value.
  d[118] = text("flat");
  EXPECT_EQ(CohortCall::bind(d)->identifier, "cohort_run:badOption");
  EXPECT_EQ(CohortCall::bind(d)->message, "the value of option 'Panel' (input 119) must be 'full' or 'packed'");
  // Now the name at input 118 is wrong too, while the bad value "flat" is still in place. The
  // expected message is about the name, so a name has to be checked before its value.
  d[117] = text("Slices");
  EXPECT_EQ(CohortCall::bind(d)->message.rfind("input 118 must name an option: 'Threads' or 'Panel' (", 0), 0u);
}

// Walks the whole interface table and spoils one input at a time, so an input whose `read` flag
// disagrees with what the check looks at fails under its own name.
TEST(CohortBinding, ChecksTheClassOfEveryReadInputAndNoneOfTheUnreadOnes) {
  const CohortShape shape{.N = 2, .T = 4, .L = 2, .q = 1, .W = 1};
  const CohortCall c = plain_cohort(shape);
  const std::vector<ArrayDescriptor> good = c.descriptors();
  for (const CohortInput& input : interface_table.inputs) {
    std::vector<ArrayDescriptor> d = good;
    // Input numbers start at 1 and descriptor indices at 0.
    d[input.number - 1].element = ElementClass::other;
    const std::optional<ContractBreach> breach = CohortCall::bind(d);
    if (!input.read) {
      EXPECT_FALSE(breach) << input.name;
    } else {
      ASSERT_TRUE(breach) << input.name;
      EXPECT_EQ(breach->identifier, "cohort_run:badClass");
      // The label carries both number and name, so a breach blamed on a neighbouring input fails
      // here even though its identifier is the same.
      EXPECT_EQ(breach->message.rfind(ArgumentReader::label(input.number, input.name) + " must be", 0), 0u)
          << breach->message;
    }
  }
}

TEST(CohortBinding, UnreadInputsMayHoldAnythingWithoutEffect) {
  const CohortShape shape{.N = 6, .T = 7, .L = 5, .q = 2, .W = 3, .S = 1};
  const CohortCall plain = synthetic_cohort(shape, 3);
  CohortCall odd = plain;
  std::vector<int> unread;
  for (const CohortInput& input : interface_table.inputs)
    if (!input.read) unread.push_back(input.number);
  // With two or more unread inputs, front() and back() are different inputs, so the two
  // replacements below do not overwrite each other.
  ASSERT_GE(unread.size(), 2u);
  // Each unread input k gets k NaNs: the lengths bear no relation to the shape, and a NaN that
  // reached the calculation would show up in the results.
  for (const int k : unread) odd.real[k] = std::vector<double>(k, std::nan(""));
  std::vector<ArrayDescriptor> d = odd.descriptors();
  // One unread input of another class, one without anything.
  const std::vector<std::int32_t> count{7};
  d[unread.front() - 1] = {ElementClass::real_int32, 1, count.data(), {}, {}};
  d[unread.back() - 1] = ArrayDescriptor{};
  cohort::CohortInputs in;
  cohort::CohortOptions options;
  // Binds directly instead of through CohortCall::bind, because the filled `in` is needed for the
  // run below.
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options));
  const CohortResult expected = run(plain);
  std::vector<double> panel(expected.panel.size());
  std::array<double, 5> summary{};
  // The replaced descriptors exist only in `d`, not in `odd`, so the run has to start from the
  // bound inputs. The caller provides the output buffers, the panel sized like the expected one.
  cohort::run_cohort(in, panel, summary);
  // An exact comparison, which also fails on a NaN in the panel since NaN equals nothing.
  EXPECT_EQ(panel, expected.panel);
  EXPECT_EQ(summary, expected.summary);
}

// The shortest length of each input that the check accepts, the others as given.
std::vector<std::int64_t> shortest_accepted(const CohortCall& call) {
  // One element more than there are inputs, so that input numbers index it directly. Element 0 is
  // unused, and int32 inputs keep the value 0.
  std::vector<std::int64_t> shortest(cohort::n_inputs + 1, 0);
  for (const CohortInput& input : interface_table.inputs)
    if (!is_int32_input(input)) shortest[input.number] = call.shortest_accepted_length(input.number);
  return shortest;
}

// Shapes that run every combination of stages.
const std::vector<std::pair<const char*, CohortShape>> stage_shapes = {
    {"whole life", {.N = 40, .T = 12, .L = 8, .q = 2, .W = 3, .S = 2, .nL = 3, .nA = 4, .nE = 3, .nH = 3}},
    {"one-period window", {.N = 40, .T = 10, .L = 6, .q = 1, .W = 1, .S = 9, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"window from period 1", {.N = 40, .T = 10, .L = 4, .q = 3, .W = 6, .S = -2, .nL = 2, .nA = 3, .nE = 2, .nH = 3}},
    {"no retirement period", {.N = 30, .T = 6, .L = 9, .q = 1, .W = 3, .S = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"no window, retirement period", {.N = 30, .T = 6, .L = 4, .q = 2, .W = 1, .S = 0, .nL = 2, .nA = 2, .nE = 2, .nH = 1}},
    {"retired from period 1", {.N = 30, .T = 5, .L = 0, .q = 2, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"retirement in the last loop period", {.N = 30, .T = 7, .L = 6, .q = 4, .W = 2, .S = 3, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"no window, no retirement period", {.N = 20, .T = 5, .L = 7, .q = 1, .W = -3, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"T = 1", {.N = 20, .T = 1, .L = 3, .q = 2, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
    {"no agents", {.N = 0, .T = 9, .L = 5, .q = 0, .W = 0, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2}},
};

// Tests the demanded lengths from both sides. The trimmed run shows that they are long enough, and
// the rejection of one element less shows that the check enforces them.
TEST(CohortBinding, ShortestAcceptedInputsSufficeAndOneElementLessIsRejected) {
  for (const auto& [what, shape] : stage_shapes) {
    const CohortCall call = synthetic_cohort(shape, 17);
    // The untrimmed call must pass first. This also covers column numbers that are accepted
    // because no stage uses them: q = 0 and W = 0 without agents, and W = -3 when L = 7 lies
    // beyond T = 5.
    ASSERT_FALSE(call.check()) << what;
    const std::vector<std::int64_t> shortest = shortest_accepted(call);
    CohortCall trimmed = call;
    for (const CohortInput& input : interface_table.inputs) {
      if (is_int32_input(input)) continue;
      const int k = input.number;
      // Exactly sized copies, so that a read past the end is a heap overflow under the sanitizers.
      trimmed[input] = std::vector<double>(call[input].begin(), call[input].begin() + shortest[k]);
      // An input that may be empty has no shorter length to reject. The trimming above still
      // applies to it, so the minimal run gets it empty.
      if (shortest[k] == 0) continue;
      // Starts from the full call, not the trimmed one, so this input is the only one that is too
      // short.
      std::vector<ArrayDescriptor> d = call.descriptors();
      // Lowers only the stated length and leaves the data alone, which is enough because nothing
      // is run from these descriptors.
      d[k - 1].count = shortest[k] - 1;
      const std::optional<ContractBreach> breach = CohortCall::bind(d);
      ASSERT_TRUE(breach) << what << ", " << input.name;
      // The shortest scalar has one element, so one less is an empty scalar, which is reported as
      // not being a scalar rather than as too short.
      EXPECT_EQ(breach->identifier, input.rule == cohort::Rule::scalar ? "cohort_run:notScalar" : "cohort_run:tooShort")
          << what << ": " << breach->message;
      EXPECT_EQ(breach->message.rfind(ArgumentReader::label(k, input.name) + " must", 0), 0u)
          << what << ": " << breach->message;
    }
    // Both runs must agree exactly: the elements cut off may not influence any result.
    const CohortResult full = run(call);
    const CohortResult minimal = run(trimmed);
    EXPECT_EQ(minimal.panel, full.panel) << what;
    EXPECT_EQ(minimal.summary, full.summary) << what;
  }
}

using Names = std::initializer_list<InputName>;

// Tables with one column per period, for both shock states. Their demanded length grows with the
// periods in which their stage runs, and is 0 when T = 1.
const Names period_tables = {
    "asset_policy_working_shock0",    "asset_policy_working_shock1",    "asset_policy_non_working_shock0",
    "asset_policy_non_working_shock1", "continuation_choice_shock0",    "continuation_choice_shock1",
    "stay_out_choice_shock0",         "stay_out_choice_shock1",         "housing_policy_working_shock0",
    "housing_policy_working_shock1",  "housing_policy_non_working_shock0", "housing_policy_non_working_shock1",
    "take_up_working_shock0",         "take_up_working_shock1",         "take_up_non_working_shock0",
    "take_up_non_working_shock1"};
// Tables indexed by window column instead of period, so a window of one column needs a single
// block however late it falls.
const Names window_tables = {"asset_policy_window_shock0",   "asset_policy_window_shock1", "exit_choice_shock0",
                             "exit_choice_shock1",           "application_choice_shock0",  "application_choice_shock1",
                             "housing_policy_window_shock0", "housing_policy_window_shock1", "take_up_window_shock0",
                             "take_up_window_shock1"};
// Retired tables have no variant per shock state, and their columns are smaller: 3 * 2 * 2 = 12
// cells in the shapes below, against 24 in the tables of working life.
const Names retired_tables = {"asset_policy_retired", "housing_policy_retired", "take_up_retired"};

// Every named input's shortest accepted length is `expected`.
void expect_shortest(const std::vector<std::int64_t>& shortest, Names inputs, std::int64_t expected) {
  // Prints the input's name on failure, since one call covers many inputs.
  for (const InputName input : inputs) EXPECT_EQ(shortest[input.number()], expected) << input.row->name;
}

TEST(CohortBinding, DemandsNoInputAStageThatDoesNotRunWouldRead) {
  const auto shortest_of = [](const CohortShape& shape) { return shortest_accepted(synthetic_cohort(shape, 5)); };
  {
    // Without agents only the starting weights are read (the running sums over them are formed).
    const std::vector<std::int64_t> s = shortest_of(stage_shapes.back().second);
    for (const CohortInput& input : interface_table.inputs) {
      const cohort::Rule rule = input.rule;
      // Counts are int32 inputs, for which no shortest length is computed, and the two kinds of
      // weights are checked on their own after the loop.
      if (rule == cohort::Rule::count || rule == cohort::Rule::asset_weights || rule == cohort::Rule::housing_weights)
        continue;
      // Scalars need their one element even when there are no agents; other inputs may be empty.
      EXPECT_EQ(s[input.number], rule == cohort::Rule::scalar ? 1 : 0) << input.name;
    }
    expect_shortest(s, {"start_asset_weights_working", "start_asset_weights_other"}, 3);
    expect_shortest(s, {"start_housing_weights_working", "start_housing_weights_other"}, 2);
  }
  {
    // T = 1: only the starting state and the final pass's retired column q and period-1 limits.
    const CohortShape shape{.N = 4, .T = 1, .L = 3, .q = 2, .W = 2, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
    const std::vector<std::int64_t> s = shortest_of(shape);
    expect_shortest(s, period_tables, 0);
    expect_shortest(s, window_tables, 0);
    expect_shortest(s,
                    {"log_earnings_grid_shock0", "log_earnings_grid_shock1", "survival_probability",
                     "non_labour_income", "log_earnings_innovation", "forced_exit_draw", "return_draw",
                     "survival_draw", "award_draw", "shock_draw"},
                    0);
    expect_shortest(s, retired_tables, 2 * (3 * 2 * 2));  // columns 1 .. q
    // One element is enough, as period 1 is the only period.
    expect_shortest(s, {"tier1_asset_limit", "outlay", "pension_income_limit"}, 1);
  }
  {
    // L = 4, T = 9, W = 1: no window period, so no exit, application or award input; non-working
    // agents at L read window column 1 of the shock-state-0 tables; no early retiree exists.
    const CohortShape shape{.N = 4, .T = 9, .L = 4, .q = 2, .W = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
    const std::vector<std::int64_t> s = shortest_of(shape);
    // Cells in one column of a period or window table: nA = 3 times the three two-point
    // dimensions, or 24.
    const std::int64_t block = 3 * 2 * 2 * 2;
    expect_shortest(s,
                    {"exit_choice_shock0", "exit_choice_shock1", "application_choice_shock0",
                     "application_choice_shock1", "asset_policy_window_shock1", "housing_policy_window_shock1",
                     "take_up_window_shock1", "award_draw"},
                    0);
    // W = 1, so column 1 is the only one demanded: one block of 24.
    expect_shortest(s, {"asset_policy_window_shock0", "housing_policy_window_shock0", "take_up_window_shock0"}, block);
    expect_shortest(s,
                    {"asset_policy_early_retired", "housing_policy_early_retired", "take_up_early_retired",
                     "transfer_amount_early_retired", "net_pension_early_retired", "gross_pension_early_retired"},
                    0);
    // Periods up to L.
    expect_shortest(s, {"asset_policy_working_shock0", "housing_policy_working_shock0", "take_up_working_shock0"},
                    4 * block);
    // Periods before L.
    expect_shortest(s,
                    {"asset_policy_non_working_shock0", "continuation_choice_shock0", "stay_out_choice_shock0",
                     "housing_policy_non_working_shock0", "take_up_non_working_shock0"},
                    3 * block);
    // The larger of two needs: retired periods 5 to 8 use columns 1 to 4, and the final pass uses
    // column q = 2. With q above 4, q would set the length instead.
    expect_shortest(s, retired_tables, 4 * (3 * 2 * 2));  // T - 1 - L = 4 >= q
    expect_shortest(s, {"non_labour_income"}, 8);
    // One draw per agent for each of the T - 1 = 8 periods before the last, 32 in all.
    expect_shortest(s, {"survival_draw"}, 4 * 8);
    // One innovation per agent for each period up to L = 4, so 16 rather than the 32 of the
    // survival draws.
    expect_shortest(s, {"log_earnings_innovation"}, 4 * 4);
  }
}

}  // namespace
}  // namespace lifecycle::test_support
