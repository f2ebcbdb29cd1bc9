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

// One faulty call: change edits the values of a valid call, outputs is the number requested, and
// message_start need only match the beginning of the message.
struct BreachCase {
  const char* what;
  std::function<void(CohortCall&)> change;
  int outputs;
  const char* identifier;
  const char* message_start;
  // Stands last with a default, so that only the cases about the number of inputs have to give it.
  int n_inputs = cohort::n_inputs;
};

TEST(CohortBinding, ReportsEachBreachWithItsIdentifierAndInput) {
  const CohortShape shape{.N = 3, .T = 5, .L = 3, .q = 1, .W = 1, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
  // Some limits follow from the shape. A block is nA x nE x nL x nH = 3 x 2 x 2 x 2 = 24 values
  // and working tables run to period L = 3, hence 72 elements; survival needs T - 1 = 4. The panel
  // case multiplies 65001 by 180, which is 11700180.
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
    CohortCall c = plain_cohort(shape);
    bc.change(c);
    std::vector<ArrayDescriptor> d = c.descriptors();
    // Cuts the list to 116 or lengthens it with default descriptors. One extra leaves an odd input
    // that is no name, so the count message appears; two extras form a pair whose first half is
    // not text, so the option message appears.
    d.resize(bc.n_inputs);
    const std::optional<ContractBreach> breach = CohortCall::bind(d, bc.outputs);
    // Has to stop the test when there is no breach, since the next lines dereference the optional.
    ASSERT_TRUE(breach) << bc.what;
    EXPECT_EQ(breach->identifier, bc.identifier) << bc.what;
    EXPECT_EQ(breach->message.rfind(bc.message_start, 0), 0u) << bc.what << ": " << breach->message;
  }
}

TEST(CohortBinding, ReadsThePanelAndThreadsOptionsAfterTheTable) {
  const CohortCall c = plain_cohort();
  // Sets the class and the text alone; count and data keep their defaults, and the options are
  // still recognised.
  const auto text = [](const char* s) {
    ArrayDescriptor d;
    d.element = ElementClass::text;
    d.text = s;
    return d;
  };
  const double four = 4.0;
  std::vector<ArrayDescriptor> d = c.descriptors();
  // The table fills d[0] to d[116], so this name is input 118 and its value input 119. The
  // lower-case name and the capital in "Packed" also show that case does not matter.
  d.push_back(text("panel"));
  d.push_back(text("Packed"));
  d.push_back(text("Threads"));
  d.push_back({ElementClass::real_double, 1, &four, {}, {}});
  cohort::CohortInputs in;
  cohort::CohortOptions options;
  // An empty result means the call was accepted; the bound inputs and the options come back
  // through the last two arguments.
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options));
  EXPECT_TRUE(options.packed_panel);
  EXPECT_EQ(options.threads, 4);
  d[118] = text("flat");
  EXPECT_EQ(CohortCall::bind(d)->identifier, "cohort_run:badOption");
  // The message spells the option 'Panel' although the call wrote "panel", so it uses the declared
  // name and not the caller's text.
  EXPECT_EQ(CohortCall::bind(d)->message, "the value of option 'Panel' (input 119) must be 'full' or 'packed'");
  // The value "flat" is still in place. The complaint is now about input 118, so an unknown name
  // is reported without judging its value.
  d[117] = text("Slices");
  EXPECT_EQ(CohortCall::bind(d)->message.rfind("input 118 must name an option: 'Threads' or 'Panel' (", 0), 0u);
}

TEST(CohortBinding, ChecksTheClassOfEveryReadInputAndNoneOfTheUnreadOnes) {
  const CohortShape shape{.N = 2, .T = 4, .L = 2, .q = 1, .W = 1};
  const CohortCall c = plain_cohort(shape);
  const std::vector<ArrayDescriptor> good = c.descriptors();
  for (const CohortInput& input : interface_table.inputs) {
    std::vector<ArrayDescriptor> d = good;
    // Only the class changes while count and data stay valid, so a breach can have no other cause.
    // A fresh copy for each input keeps the faults apart.
    d[input.number - 1].element = ElementClass::other;
    const std::optional<ContractBreach> breach = CohortCall::bind(d);
    if (!input.read) {
      EXPECT_FALSE(breach) << input.name;
    } else {
      ASSERT_TRUE(breach) << input.name;
      EXPECT_EQ(breach->identifier, "cohort_run:badClass");
      EXPECT_EQ(breach->message.rfind(ArgumentReader::label(input.number, input.name) + " must be", 0), 0u)
          << breach->message;
    }
  }
}

TEST(CohortBinding, UnreadInputsMayHoldAnythingWithoutEffect) {
  const CohortShape shape{.N = 6, .T = 7, .L = 5, .q = 2, .W = 3, .S = 1};
  const CohortCall plain = synthetic_cohort(shape, 3);
  // Works on a copy, so that plain still gives the reference result further down.
  CohortCall odd = plain;
  std::vector<int> unread;
  for (const CohortInput& input : interface_table.inputs)
    if (!input.read) unread.push_back(input.number);
  // The first and last unread inputs get different treatment below, which needs two distinct ones.
  ASSERT_GE(unread.size(), 2u);
  // Input k gets k elements, so the lengths differ from any regular shape. If a NaN reached the
  // results the comparison would fail, as NaN is not equal to itself.
  for (const int k : unread) odd.real[k] = std::vector<double>(k, std::nan(""));
  std::vector<ArrayDescriptor> d = odd.descriptors();
  // One unread input of another class, one without anything.
  const std::vector<std::int32_t> count{7};
  // These two descriptors replace the NaN arrays of the lowest and the highest unread input; the
  // others keep theirs.
  d[unread.front() - 1] = {ElementClass::real_int32, 1, count.data(), {}, {}};
  d[unread.back() - 1] = ArrayDescriptor{};
  cohort::CohortInputs in;
  cohort::CohortOptions options;
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options));
  const CohortResult expected = run(plain);
  std::vector<double> panel(expected.panel.size());
  std::array<double, 5> summary{};
  cohort::run_cohort(in, panel, summary);
  // Compared exactly and not within a tolerance: both runs do the same arithmetic on the same
  // values, so a difference means that an unread input had an effect.
  EXPECT_EQ(panel, expected.panel);
  EXPECT_EQ(summary, expected.summary);
}

// The shortest length of each input that the check accepts, the others as given.
std::vector<std::int64_t> shortest_accepted(const CohortCall& call) {
  // One entry more than there are inputs, so that an input's number is its index. Entry 0 and the
  // entries of the int32 counts stay 0.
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

TEST(CohortBinding, ShortestAcceptedInputsSufficeAndOneElementLessIsRejected) {
  for (const auto& [what, shape] : stage_shapes) {
    const CohortCall call = synthetic_cohort(shape, 17);
    // The call must pass before it is trimmed; otherwise the rejections below would say nothing
    // about the missing element.
    ASSERT_FALSE(call.check()) << what;
    // Each length is found with the other inputs at full size. The trimmed call then cuts all of
    // them at once, which shows that the minimum lengths also hold together.
    const std::vector<std::int64_t> shortest = shortest_accepted(call);
    CohortCall trimmed = call;
    for (const CohortInput& input : interface_table.inputs) {
      if (is_int32_input(input)) continue;
      const int k = input.number;
      // Exactly sized copies, so that a read past the end is a heap overflow under the sanitizers.
      trimmed[input] = std::vector<double>(call[input].begin(), call[input].begin() + shortest[k]);
      // An input that may be empty has no shorter form to reject. The skip comes after the
      // trimming, so such an input is still emptied for the run.
      if (shortest[k] == 0) continue;
      std::vector<ArrayDescriptor> d = call.descriptors();
      // Lowers the count in the descriptor and leaves the data alone, so the binder has to notice
      // the missing element from the count.
      d[k - 1].count = shortest[k] - 1;
      const std::optional<ContractBreach> breach = CohortCall::bind(d);
      ASSERT_TRUE(breach) << what << ", " << input.name;
      // A scalar's shortest length is 1, so one less is an empty scalar and counts as notScalar;
      // for an array the same step gives tooShort.
      EXPECT_EQ(breach->identifier, input.rule == cohort::Rule::scalar ? "cohort_run:notScalar" : "cohort_run:tooShort")
          << what << ": " << breach->message;
      EXPECT_EQ(breach->message.rfind(ArgumentReader::label(k, input.name) + " must", 0), 0u)
          << what << ": " << breach->message;
    }
    const CohortResult full = run(call);
    const CohortResult minimal = run(trimmed);
    // Equal results show that nothing past the accepted length takes part in the calculation, in
    // addition to the bounds being respected.
    EXPECT_EQ(minimal.panel, full.panel) << what;
    EXPECT_EQ(minimal.summary, full.summary) << what;
  }
}

using Names = std::initializer_list<InputName>;

// Tables holding a block of values per period, whose length therefore grows with the periods a
// stage runs. They are grouped because all of them shrink to nothing when T = 1.
const Names period_tables = {
    "asset_policy_working_shock0",    "asset_policy_working_shock1",    "asset_policy_non_working_shock0",
    "asset_policy_non_working_shock1", "continuation_choice_shock0",    "continuation_choice_shock1",
    "stay_out_choice_shock0",         "stay_out_choice_shock1",         "housing_policy_working_shock0",
    "housing_policy_working_shock1",  "housing_policy_non_working_shock0", "housing_policy_non_working_shock1",
    "take_up_working_shock0",         "take_up_working_shock1",         "take_up_non_working_shock0",
    "take_up_non_working_shock1"};
// All of these may be empty when T = 1. With W = 1 three tables of shock state 0 still need a
// block, so that part of the test names its members one by one.
const Names window_tables = {"asset_policy_window_shock0",   "asset_policy_window_shock1", "exit_choice_shock0",
                             "exit_choice_shock1",           "application_choice_shock0",  "application_choice_shock1",
                             "housing_policy_window_shock0", "housing_policy_window_shock1", "take_up_window_shock0",
                             "take_up_window_shock1"};
// These have no log-earnings axis, so a column holds nA x nE x nH values, which is 3 x 2 x 2 = 12
// in the shapes below.
const Names retired_tables = {"asset_policy_retired", "housing_policy_retired", "take_up_retired"};

// Every named input's shortest accepted length is `expected`.
void expect_shortest(const std::vector<std::int64_t>& shortest, Names inputs, std::int64_t expected) {
  for (const InputName input : inputs) EXPECT_EQ(shortest[input.number()], expected) << input.row->name;
}

TEST(CohortBinding, DemandsNoInputAStageThatDoesNotRunWouldRead) {
  // The call made here lives only until the lambda returns, which is enough because the result is
  // a plain list of lengths.
  const auto shortest_of = [](const CohortShape& shape) { return shortest_accepted(synthetic_cohort(shape, 5)); };
  {
    // Without agents only the starting weights are read (the running sums over them are formed).
    const std::vector<std::int64_t> s = shortest_of(stage_shapes.back().second);
    // The shape is the last entry of stage_shapes, which must remain the one with N = 0: an entry
    // appended after it would change what this block tests.
    for (const CohortInput& input : interface_table.inputs) {
      const cohort::Rule rule = input.rule;
      if (rule == cohort::Rule::count || rule == cohort::Rule::asset_weights || rule == cohort::Rule::housing_weights)
        continue;
      // Scalars are demanded even when there are no agents, while every array apart from the
      // weights may be empty.
      EXPECT_EQ(s[input.number], rule == cohort::Rule::scalar ? 1 : 0) << input.name;
    }
    // One weight per grid point, so the lengths are nA = 3 for assets and nH = 2 for housing.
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
    // With q = 2 the call needs 2 x 12 = 24 elements, although no period follows the first.
    expect_shortest(s, retired_tables, 2 * (3 * 2 * 2));  // columns 1 .. q
    // Limits and outlay are needed for period 1 alone, hence a single element.
    expect_shortest(s, {"tier1_asset_limit", "outlay", "pension_income_limit"}, 1);
  }
  {
    // L = 4, T = 9, W = 1: no window period, so no exit, application or award input; non-working
    // agents at L read window column 1 of the shock-state-0 tables; no early retiree exists.
    const CohortShape shape{.N = 4, .T = 9, .L = 4, .q = 2, .W = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
    const std::vector<std::int64_t> s = shortest_of(shape);
    // Values in one period of a full table, nA x nE x nL x nH = 24; the lengths below are
    // multiples of it.
    const std::int64_t block = 3 * 2 * 2 * 2;
    expect_shortest(s,
                    {"exit_choice_shock0", "exit_choice_shock1", "application_choice_shock0",
                     "application_choice_shock1", "asset_policy_window_shock1", "housing_policy_window_shock1",
                     "take_up_window_shock1", "award_draw"},
                    0);
    // One block is window column 1. The tables for shock state 1 have no such reader and are in
    // the list of zeros above.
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
    // Four columns of 12 values make 48. The demand is the larger of the columns reached in
    // retirement and column q, so q = 2 adds nothing here, whereas it decides the length when T =
    // 1.
    expect_shortest(s, retired_tables, 4 * (3 * 2 * 2));  // T - 1 - L = 4 >= q
    expect_shortest(s, {"non_labour_income"}, 8);
    // One draw for each of the 4 agents in each of the T - 1 = 8 periods before the last, 32 in
    // all.
    expect_shortest(s, {"survival_draw"}, 4 * 8);
    // Innovations stop at period L = 4, so 4 agents need 16 values and not the 32 of the survival
    // draw.
    expect_shortest(s, {"log_earnings_innovation"}, 4 * 4);
  }
}

// Each domain rule from both sides: the values at its edge and beyond that the model has a
// meaning for are accepted, the first value outside is refused with badValue, the input, the rule
// and the value. Only the elements a call reads are looked at.
TEST(CohortBinding, RefusesValuesOutsideTheirDomainAndAcceptsTheEdges) {
  const CohortShape shape{.N = 3, .T = 5, .L = 3, .q = 1, .W = 1, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
  const double nan = std::nan(""), inf = INFINITY;
  struct DomainCase {
    const char* what;
    std::function<void(CohortCall&)> change;
    const char* message;  // nullptr: accepted
  };
  // The edge values are exact: 1.0000000000000002 is the next double above 1 and -1e-300 is barely
  // negative, so a tolerance in the check would fail these cases. T = 5 reads survival elements 1
  // to 4, which is why 7.0 or 2.0 in element 5 passes. The asset grid ending at Inf is ascending
  // and so fails on its values, not its order.
  const std::vector<DomainCase> cases = {
      {"survival 0 and 1", [](CohortCall& c) { c["survival_probability"] = {1.0, 0.0, 0.5, 1.0, 7.0}; }, nullptr},
      {"survival above 1", [](CohortCall& c) { c["survival_probability"][1] = 1.0000000000000002; },
       "input 57 (survival_probability) must lie in [0, 1] (a probability); element 2 is 1.0000000000000002"},
      {"survival below 0", [](CohortCall& c) { c["survival_probability"][3] = -0.25; },
       "input 57 (survival_probability) must lie in [0, 1] (a probability); element 4 is -0.25"},
      {"survival NaN", [&](CohortCall& c) { c["survival_probability"][0] = nan; },
       "input 57 (survival_probability) must lie in [0, 1] (a probability); element 1 is NaN"},
      {"survival of period T is not read", [](CohortCall& c) { c["survival_probability"][4] = 2.0; }, nullptr},
      {"zero weights, all of them", [](CohortCall& c) { c["start_asset_weights_other"] = {0.0, 0.0, 0.0}; }, nullptr},
      {"a negative asset weight", [](CohortCall& c) { c["start_asset_weights_working"][2] = -1e-300; },
       "input 22 (start_asset_weights_working) must be 0 or more (a starting weight); element 3 is -1e-300"},
      {"a NaN housing weight", [&](CohortCall& c) { c["start_housing_weights_other"][1] = nan; },
       "input 98 (start_housing_weights_other) must be 0 or more (a starting weight); element 2 is NaN"},
      {"negative and zero money amounts", [](CohortCall& c) {
         // Money amounts need only be finite; neither the sign nor zero matters.
         c["gross_return"] = {0.0};
         c["moving_cost"] = {-2.0};
         c["outlay"][0] = -1.0;
         // This is element 4, the same one that a later case refuses at -Inf, so it is accepted
         // for its value and not because it goes unread.
         c["net_earnings_shock1"][3] = -30.0;
         c["non_labour_income"][5] = 0.0;
       }, nullptr},
      {"infinite gross return", [&](CohortCall& c) { c["gross_return"] = {inf}; },
       "input 11 (gross_return) must be finite; it is Inf"},
      {"NaN moving cost", [&](CohortCall& c) { c["moving_cost"] = {nan}; }, "input 95 (moving_cost) must be finite; it is NaN"},
      {"infinite outlay", [&](CohortCall& c) { c["outlay"][4] = inf; }, "input 59 (outlay) must be finite; element 5 is Inf"},
      {"a schedule at -Inf", [&](CohortCall& c) { c["net_earnings_shock1"][3] = -inf; },
       "input 51 (net_earnings_shock1) must be finite; element 4 is -Inf"},
      {"a pension schedule at NaN", [&](CohortCall& c) { c["gross_pension_retired"][0] = nan; },
       "input 52 (gross_pension_retired) must be finite; element 1 is NaN"},
      {"NaN non-labour income", [&](CohortCall& c) { c["non_labour_income"][5] = nan; },
       "input 58 (non_labour_income) must be finite; element 6 is NaN"},
      {"an infinite tier amount", [&](CohortCall& c) { c["tier2_amount_non_working"][0] = inf; },
       "input 116 (tier2_amount_non_working) must be finite; element 1 is Inf"},
      {"an asset grid ending at Inf", [&](CohortCall& c) { c["asset_grid"][2] = inf; },
       "input 20 (asset_grid) must be finite; element 3 is Inf"},
      {"a log-earnings grid from -Inf", [&](CohortCall& c) { c["log_earnings_grid_shock0"][0] = -inf; },
       "input 24 (log_earnings_grid_shock0) must be finite; element 1 is -Inf"},
      {"limits at +Inf and -Inf", [&](CohortCall& c) {
         // Both infinities have a meaning for a limit: +Inf lets every value pass and -Inf none.
         // Only NaN is refused.
         c["tier1_asset_limit"] = {inf, -inf, inf, -inf, inf};
         c["tier2_asset_limit"] = {-inf};
         c["working_income_limit"][0] = inf;
         c["pension_income_limit"][4] = -inf;
       }, nullptr},
      {"a NaN asset limit", [&](CohortCall& c) { c["tier1_asset_limit"][2] = nan; },
       "input 55 (tier1_asset_limit) must not be NaN (+Inf or -Inf is a limit that every or no value passes); element 3 is NaN"},
      {"a NaN income limit", [&](CohortCall& c) { c["working_income_limit"][1] = nan; },
       "input 111 (working_income_limit) must not be NaN"},
      {"a NaN second-tier limit", [&](CohortCall& c) { c["tier2_asset_limit"] = {nan}; },
       "input 117 (tier2_asset_limit) must not be NaN"},
      {"bounds open on their side", [&](CohortCall& c) {
         // Each bound may be infinite on its own side, where it stops binding. The next cases swap
         // the signs, which would leave no finite value within the bound, and are refused.
         c["asset_upper_bound"] = {inf};
         c["asset_lower_bound"] = {-inf};
       }, nullptr},
      {"an upper bound of -Inf", [&](CohortCall& c) { c["asset_upper_bound"] = {-inf}; },
       "input 10 (asset_upper_bound) must not be NaN or -Inf (+Inf is no bound); it is -Inf"},
      {"a lower bound of +Inf", [&](CohortCall& c) { c["asset_lower_bound"] = {inf}; },
       "input 12 (asset_lower_bound) must not be NaN or +Inf (-Inf is no bound); it is Inf"},
      {"a NaN lower bound", [&](CohortCall& c) { c["asset_lower_bound"] = {nan}; },
       "input 12 (asset_lower_bound) must not be NaN or +Inf (-Inf is no bound); it is NaN"},
      {"NaN in tables no agent reads", [&](CohortCall& c) {
         c["asset_policy_working_shock0"].back() = nan;
         c["housing_policy_retired"].front() = nan;
       }, nullptr},
  };
  for (const DomainCase& k : cases) {
    CohortCall c = plain_cohort(shape);
    k.change(c);
    const std::optional<ContractBreach> breach = c.check();
    if (k.message == nullptr) {
      // The streamed text is evaluated only if the expectation fails, that is when breach holds a
      // value, so the dereference is valid.
      EXPECT_FALSE(breach) << k.what << ": " << breach->message;
      continue;
    }
    ASSERT_TRUE(breach) << k.what;
    EXPECT_EQ(breach->identifier, "cohort_run:badValue") << k.what;
    EXPECT_EQ(breach->message.rfind(k.message, 0), 0u) << k.what << ": " << breach->message;
  }
  // Without agents no array but the weights is read, so no other array is checked; scalars are
  // read by every call.
  CohortCall empty = plain_cohort({.N = 0, .T = 5});
  // The bad values stay in the call for the rest of the test, so each later step also shows that
  // they are still ignored.
  empty["survival_probability"][0] = -1.0;
  empty["outlay"][0] = nan;
  EXPECT_FALSE(empty.check());
  empty["gross_return"] = {nan};
  EXPECT_EQ(empty.check()->identifier, "cohort_run:badValue");
  // Makes the scalar valid again, so that the next breach can come only from the weight.
  empty["gross_return"] = {1.0};
  empty["start_asset_weights_working"][0] = -1.0;
  EXPECT_EQ(empty.check()->identifier, "cohort_run:badValue");
}

// Where the host gives a size vector that contradicts the counts, the call warns with the input,
// its size and the expected shape and computes exactly as without one; the documented shapes,
// flat vectors, merged leading axes and padding after them are silent.
TEST(CohortBinding, WarnsOfSizesThatContradictTheCountsAndComputesAsBefore) {
  // nA, nE, nL, nH, N and L pairwise distinct where a swap is to be seen.
  const CohortShape shape{.N = 6, .T = 5, .L = 3, .q = 1, .W = 2, .S = 0, .nL = 2, .nA = 3, .nE = 4, .nH = 5};
  // Copies of the shape's sizes for use in the cases, P being the number of periods; they must be
  // changed together with the shape.
  const std::int64_t N = 6, P = 5, nA = 3, nE = 4, nL = 2, nH = 5, L = 3;
  struct ShapeCase {
    const char* what;
    InputName input;
    std::vector<std::int64_t> dims;
    const char* warning;  // nullptr: silent
  };
  // The products of the leading sizes tell the cases apart. Documented as 3 x 4 x 2 x 5 they run
  // 3, 12, 24, 120. Merged to 12 x 10 they are 12 and 120, both in that list; swapped to 4 x 3
  // they start with 4, which is not. In the reduced table 3 x 5 gives 15 where 3 x 4 gives 12.
  const std::vector<ShapeCase> cases = {
      {"draws N x periods", "forced_exit_draw", {N, P}, nullptr},
      {"draws flat", "forced_exit_draw", {1, N * P}, nullptr},
      {"draws as a column", "survival_draw", {N * P, 1}, nullptr},
      {"draws periods x N", "survival_draw", {P, N},
       "input 91 (survival_draw) is 5 x 6; expected N x (periods) with leading dimensions 6"},
      {"full table as documented", "asset_policy_working_shock0", {nA, nE, nL, nH, P}, nullptr},
      {"full table, leading axes merged", "asset_policy_working_shock0", {nA * nE, nL * nH, P}, nullptr},
      {"full table, one block per column", "asset_policy_working_shock0", {nA * nE * nL * nH, P}, nullptr},
      {"full table, a singleton among the axes", "take_up_working_shock1", {nA, nE, 1, nL, nH, P}, nullptr},
      {"full table, assets and earnings swapped", "asset_policy_working_shock0", {nE, nA, nL, nH, P},
       "input 26 (asset_policy_working_shock0) is 4 x 3 x 2 x 5 x 5; expected nA x nE x nL x nH x (periods) with "
       "leading dimensions 3 x 4 x 2 x 5"},
      {"full table, housing first", "housing_policy_working_shock1", {nH, nA, nE, nL, P},
       "input 83 (housing_policy_working_shock1) is 5 x 3 x 4 x 2 x 5"},
      {"reduced table as documented", "asset_policy_retired", {nA, nE, nH, P}, nullptr},
      {"reduced table, housing before earnings", "take_up_retired", {nA, nH, nE, P},
       "input 107 (take_up_retired) is 3 x 5 x 4 x 5; expected nA x nE x nH x (columns) with leading dimensions "
       "3 x 4 x 5"},
      {"schedule nL x periods", "net_earnings_shock0", {nL, P}, nullptr},
      {"schedule periods x nL", "net_earnings_shock0", {P, nL},
       "input 47 (net_earnings_shock0) is 5 x 2; expected nL x (periods) with leading dimensions 2"},
      {"pension schedule nE x columns", "net_pension_retired", {nE, P}, nullptr},
      {"pension schedule transposed", "net_pension_retired", {P, nE}, "input 50 (net_pension_retired) is 5 x 4"},
      {"non-labour income L x 2", "non_labour_income", {L, 2}, nullptr},
      {"non-labour income 2 x L", "non_labour_income", {2, L},
       "input 58 (non_labour_income) is 2 x 3; expected L x 2 with leading dimensions 3 x 2"},
      {"a grid as a matrix", "asset_grid", {1, nA}, nullptr},
  };
  const CohortCall base = synthetic_cohort(shape, 5);
  // The reference run is made from the call as the fixture builds it, before a case sets any
  // dimensions.
  const CohortResult expected = run(base);
  for (const ShapeCase& k : cases) {
    const int number = k.input.number();
    std::vector<ArrayDescriptor> d = base.descriptors();
    std::int64_t elements = 1;
    for (const std::int64_t n : k.dims) elements *= n;
    // Guards the case itself: its sizes must multiply to the element count, for example 3 x 4 x 2
    // x 5 x 5 = 600, so that only the arrangement can differ.
    ASSERT_EQ(elements, d[number - 1].count) << k.what << ": the case's size is not the fixture's";
    d[number - 1].dims = k.dims;
    cohort::CohortInputs in;
    cohort::CohortOptions options;
    std::vector<ContractBreach> warnings;
    // A contradicting size is no breach: the call still binds, and the finding comes back through
    // the last argument.
    ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options, &warnings)) << k.what;
    if (k.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << k.what << ": " << warnings.front().message;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << k.what;
      EXPECT_EQ(warnings[0].identifier, "cohort_run:shapeMismatch") << k.what;
      EXPECT_EQ(warnings[0].message.rfind(k.warning, 0), 0u) << k.what << ": " << warnings[0].message;
    }
    std::vector<double> panel(expected.panel.size());
    std::array<double, 5> summary{};
    // Runs with the contradicting dimensions in place, which shows that the elements are taken in
    // storage order whatever size the host states.
    cohort::run_cohort(in, panel, summary);
    EXPECT_EQ(panel, expected.panel) << k.what;
    EXPECT_EQ(summary, expected.summary) << k.what;
  }
}

// Padding after the leading axes is silent, and an array the call does not read is not looked at.
TEST(CohortBinding, PaddedOrUnreadArraysOfAnyLengthAreSilent) {
  const CohortShape shape{.N = 3, .T = 5, .L = 3, .q = 1, .W = 1, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
  CohortCall c = plain_cohort(shape);
  // The array is 3 x 9 where 3 x 5 would do. Its leading dimension is still N = 3, so the four
  // extra periods count as padding.
  c["survival_draw"].resize(3 * 9, 0.5);                  // 9 periods for 5
  c["asset_policy_window_shock1"].assign(3 * 4, 0.0);      // read in no window period here
  std::vector<ArrayDescriptor> d = c.descriptors();
  d[interface_table.input("survival_draw").number - 1].dims = {3, 9};
  // A first dimension of 4 would contradict nA = 3 if this table were read. With W = 1 it is not,
  // so the size must pass without a warning.
  d[interface_table.input("asset_policy_window_shock1").number - 1].dims = {4, 3};
  cohort::CohortInputs in;
  cohort::CohortOptions options;
  std::vector<ContractBreach> warnings;
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options, &warnings));
  EXPECT_TRUE(warnings.empty()) << warnings.front().message;
}

}  // namespace
}  // namespace lifecycle::test_support
