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

constexpr int unread_inputs[] = {17, 48, 54, 56, 60, 61, 63, 64, 65, 93, 113};

constexpr int scalar_inputs[] = {10, 11, 12, 18, 19, 66, 67, 68, 69, 70, 71, 72, 73, 74, 95, 96, 117};

struct BreachCase {
  const char* what;
  std::function<void(CohortCall&)> change;
  int outputs;
  const char* identifier;
  const char* message_start;
  int n_inputs = cohort::n_inputs;
};

TEST(CohortBinding, ReportsEachBreachWithItsIdentifierAndInput) {
  const CohortShape shape{.N = 3, .T = 5, .L = 3, .q = 1, .W = 1, .S = 0, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
  const std::vector<BreachCase> cases = {
      {"116 inputs", [](CohortCall&) {}, 2, "cohort_run:nrhs", "the call takes 117 inputs", 116},
      {"an unpaired trailing input", [](CohortCall&) {}, 2, "cohort_run:nrhs", "the call takes 117 inputs", 118},
      {"a trailing pair that names no option", [](CohortCall&) {}, 2, "cohort_run:badOption", "input 118 must name an option",
       119},
      {"three outputs", [](CohortCall&) {}, 3, "cohort_run:nlhs", "the call returns at most 2 outputs"},
      {"empty count", [](CohortCall& c) { c.counts[1].clear(); }, 2, "cohort_run:notScalar",
       "input 1 (n_agents) must be a real int32 scalar"},
      {"negative N", [](CohortCall& c) { c.counts[1] = {-1}; }, 2, "cohort_run:badCount",
       "input 1 (n_agents) must be at least 0"},
      {"T = 0", [](CohortCall& c) { c.counts[2] = {0}; }, 2, "cohort_run:badCount",
       "input 2 (n_periods) must be at least 1"},
      {"one log-earnings point", [](CohortCall& c) { c.counts[7] = {1}; }, 2, "cohort_run:badCount",
       "input 7 (n_log_earnings) must be at least 2"},
      {"one asset point", [](CohortCall& c) { c.counts[8] = {1}; }, 2, "cohort_run:badCount",
       "input 8 (n_assets) must be at least 2"},
      {"one average-earnings point", [](CohortCall& c) { c.counts[9] = {1}; }, 2, "cohort_run:badCount",
       "input 9 (n_average_earnings) must be at least 2"},
      {"no housing", [](CohortCall& c) { c.counts[77] = {0}; }, 2, "cohort_run:badCount",
       "input 77 (n_housing) must be at least 1"},
      {"panel overflow", [](CohortCall& c) { c.counts[1] = {65001}; c.counts[2] = {180}; }, 2,
       "cohort_run:tooLarge", "input 1 (n_agents) times input 2 (n_periods) is 11700180"},
      {"q = 0", [](CohortCall& c) { c.counts[4] = {0}; }, 2, "cohort_run:badColumn",
       "input 4 (final_column) must be at least 1"},
      {"W = 0 with a retirement period", [](CohortCall& c) { c.counts[5] = {0}; }, 2, "cohort_run:badColumn",
       "input 5 (window_length) must be at least 1"},
      {"asset grid descending", [](CohortCall& c) { c[20] = {0, 200, 100}; }, 2, "cohort_run:notAscending",
       "input 20 (asset_grid) must be ascending"},
      {"NaN in the housing grid", [](CohortCall& c) { c[76][1] = std::nan(""); }, 2, "cohort_run:notAscending",
       "input 76 (housing_grid) must be ascending"},
      {"short survival vector", [](CohortCall& c) { c[57].resize(3); }, 2, "cohort_run:tooShort",
       "input 57 (survival_probability) must be a real double array of at least 4 elements, it has 3"},
      {"short table of shock state 1", [](CohortCall& c) { c[31].resize(10); }, 2, "cohort_run:tooShort",
       "input 31 (asset_policy_working, shock state 1) must be a real double array of at least 72 elements"},
      {"two-element scalar", [](CohortCall& c) { c[11] = {1.0, 1.0}; }, 2, "cohort_run:notScalar",
       "input 11 (gross_return) must be a real double scalar"},
      {"empty scalar", [](CohortCall& c) { c[117].clear(); }, 2, "cohort_run:notScalar",
       "input 117 (tier2_asset_limit) must be a real double scalar"},
  };
  for (const BreachCase& bc : cases) {
    CohortCall c = plain_cohort(shape);
    bc.change(c);
    std::vector<ArrayDescriptor> d = c.descriptors();
    d.resize(bc.n_inputs);
    const std::optional<ContractBreach> breach = CohortCall::bind(d, bc.outputs);
    ASSERT_TRUE(breach) << bc.what;
    EXPECT_EQ(breach->identifier, bc.identifier) << bc.what;
    EXPECT_EQ(breach->message.rfind(bc.message_start, 0), 0u) << bc.what << ": " << breach->message;
  }
}

TEST(CohortBinding, ReadsThePanelAndThreadsOptionsAfterTheTable) {
  const CohortCall c = plain_cohort();
  const auto text = [](const char* s) {
    ArrayDescriptor d;
    d.element = ElementClass::text;
    d.text = s;
    return d;
  };
  const double four = 4.0;
  std::vector<ArrayDescriptor> d = c.descriptors();
  d.push_back(text("panel"));
  d.push_back(text("Packed"));
  d.push_back(text("Threads"));
  d.push_back({ElementClass::real_double, 1, &four, {}});
  cohort::CohortInputs in;
  CallOptions options;
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options));
  EXPECT_TRUE(options.packed_panel);
  EXPECT_EQ(options.threads, 4);
  d[118] = text("flat");
  EXPECT_EQ(CohortCall::bind(d)->identifier, "cohort_run:badOption");
}

TEST(CohortBinding, ChecksTheClassOfEveryReadInputAndNoneOfTheUnreadOnes) {
  const CohortShape shape{.N = 2, .T = 4, .L = 2, .q = 1, .W = 1};
  const CohortCall c = plain_cohort(shape);
  const std::vector<ArrayDescriptor> good = c.descriptors();
  for (int k = 1; k <= cohort::n_inputs; ++k) {
    std::vector<ArrayDescriptor> d = good;
    d[k - 1].element = ElementClass::other;
    const std::optional<ContractBreach> breach = CohortCall::bind(d);
    const bool unread = std::find(std::begin(unread_inputs), std::end(unread_inputs), k) != std::end(unread_inputs);
    if (unread) {
      EXPECT_FALSE(breach) << "input " << k;
    } else {
      ASSERT_TRUE(breach) << "input " << k;
      EXPECT_EQ(breach->identifier, "cohort_run:badClass");
      EXPECT_EQ(breach->message.rfind("input " + std::to_string(k) + " (", 0), 0u) << breach->message;
    }
  }
}

TEST(CohortBinding, UnreadInputsMayHoldAnythingWithoutEffect) {
  const CohortShape shape{.N = 6, .T = 7, .L = 5, .q = 2, .W = 3, .S = 1};
  const CohortCall plain = synthetic_cohort(shape, 3);
  CohortCall odd = plain;
  for (int k : unread_inputs) odd[k] = std::vector<double>(k, std::nan(""));
  std::vector<ArrayDescriptor> d = odd.descriptors();
  const std::vector<std::int32_t> count{7};
  d[16] = {ElementClass::real_int32, 1, count.data(), {}};
  d[92] = ArrayDescriptor{};
  cohort::CohortInputs in;
  CallOptions options;
  ASSERT_FALSE(cohort::bind_inputs(d, 2, in, options));
  const CohortResult expected = run(plain);
  std::vector<double> panel(expected.panel.size());
  std::array<double, 5> summary{};
  cohort::run_cohort(in, panel, summary);
  EXPECT_EQ(panel, expected.panel);
  EXPECT_EQ(summary, expected.summary);
}

bool accepted(const std::vector<ArrayDescriptor>& d) { return !CohortCall::bind(d); }

// The shortest length of each input that the check accepts, the others as given.
std::vector<std::int64_t> shortest_accepted(const CohortCall& call) {
  const std::vector<ArrayDescriptor> given = call.descriptors();
  std::vector<std::int64_t> shortest(cohort::n_inputs + 1, 0);
  for (int k = 1; k <= cohort::n_inputs; ++k) {
    if (is_int32_input(k)) continue;
    std::vector<ArrayDescriptor> d = given;
    std::int64_t lo = 0, hi = d[k - 1].count;  // hi is accepted
    while (lo < hi) {
      const std::int64_t mid = (lo + hi) / 2;
      d[k - 1].count = mid;
      if (accepted(d))
        hi = mid;
      else
        lo = mid + 1;
    }
    shortest[k] = hi;
  }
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
    ASSERT_FALSE(call.check()) << what;
    const std::vector<std::int64_t> shortest = shortest_accepted(call);
    CohortCall trimmed = call;
    for (int k = 1; k <= cohort::n_inputs; ++k) {
      if (is_int32_input(k)) continue;
      // Exactly sized copies, so that a read past the end is a heap overflow under the sanitizers.
      trimmed[k] = std::vector<double>(call.real[k].begin(), call.real[k].begin() + shortest[k]);
      if (shortest[k] == 0) continue;
      std::vector<ArrayDescriptor> d = call.descriptors();
      d[k - 1].count = shortest[k] - 1;
      const std::optional<ContractBreach> breach = CohortCall::bind(d);
      ASSERT_TRUE(breach) << what << ", input " << k;
      EXPECT_EQ(breach->message.rfind("input " + std::to_string(k) + " (", 0), 0u) << what << ": " << breach->message;
    }
    const CohortResult full = run(call);
    const CohortResult minimal = run(trimmed);
    EXPECT_EQ(minimal.panel, full.panel) << what;
    EXPECT_EQ(minimal.summary, full.summary) << what;
  }
}

TEST(CohortBinding, DemandsNoInputAStageThatDoesNotRunWouldRead) {
  const auto shortest_of = [](const CohortShape& shape) { return shortest_accepted(synthetic_cohort(shape, 5)); };
  {
    // Without agents only the starting weights are read (the running sums over them are formed).
    const std::vector<std::int64_t> s = shortest_of(stage_shapes.back().second);
    for (int k = 1; k <= cohort::n_inputs; ++k) {
      if (is_int32_input(k)) continue;
      const bool scalar = std::find(std::begin(scalar_inputs), std::end(scalar_inputs), k) != std::end(scalar_inputs);
      const std::int64_t weights = k == 22 || k == 23 ? 3 : k == 97 || k == 98 ? 2 : 0;
      EXPECT_EQ(s[k], scalar ? 1 : weights) << "input " << k;
    }
  }
  {
    // T = 1: only the starting state and the final pass's retired column q and period-1 limits.
    const CohortShape shape{.N = 4, .T = 1, .L = 3, .q = 2, .W = 2, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
    const std::vector<std::int64_t> s = shortest_of(shape);
    for (int k : period_tables) EXPECT_EQ(s[k], 0) << "input " << k;
    for (int k : window_tables) EXPECT_EQ(s[k], 0) << "input " << k;
    for (int k : {24, 25, 57, 58, 75, 89, 90, 91, 92, 94}) EXPECT_EQ(s[k], 0) << "input " << k;
    for (int k : retired_tables) EXPECT_EQ(s[k], 2 * (3 * 2 * 2)) << "input " << k;  // columns 1 .. q
    for (int k : {55, 59, 112}) EXPECT_EQ(s[k], 1) << "input " << k;
  }
  {
    // L = 4, T = 9, W = 1: no window period, so no exit, application or award input; non-working
    // agents at L read window column 1 of the shock-state-0 tables; no early retiree exists.
    const CohortShape shape{.N = 4, .T = 9, .L = 4, .q = 2, .W = 1, .nL = 2, .nA = 3, .nE = 2, .nH = 2};
    const std::vector<std::int64_t> s = shortest_of(shape);
    const std::int64_t block = 3 * 2 * 2 * 2;
    for (int k : {38, 39, 40, 41, 33, 85, 110, 92}) EXPECT_EQ(s[k], 0) << "input " << k;
    for (int k : {28, 80, 105}) EXPECT_EQ(s[k], block) << "input " << k;
    for (int k : {29, 81, 106, 44, 49, 53}) EXPECT_EQ(s[k], 0) << "input " << k;
    for (int k : {26, 78, 103}) EXPECT_EQ(s[k], 4 * block) << "input " << k;  // periods up to L
    for (int k : {27, 34, 35, 79, 104}) EXPECT_EQ(s[k], 3 * block) << "input " << k;  // periods before L
    for (int k : retired_tables) EXPECT_EQ(s[k], 4 * (3 * 2 * 2)) << "input " << k;  // T - 1 - L = 4 >= q
    EXPECT_EQ(s[58], 8);
    EXPECT_EQ(s[91], 4 * 8);
    EXPECT_EQ(s[75], 4 * 4);
  }
}

}  // namespace
}  // namespace lifecycle::test_support
