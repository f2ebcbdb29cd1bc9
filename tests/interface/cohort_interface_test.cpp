// cohort_run's interface table against the calling contract and against what the binder does:
// the numbering of the int32 and the unread inputs, every input's class as the binder checks it,
// the unread inputs left alone, and every breach the binder reports listed among the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/simulator_fixture.hpp"

namespace lifecycle::test_support {
namespace {

using cohort::CohortInput;
using cohort::interface_table;

// The numbers come out in table order, so comparing with a sorted list also pins the order of the
// rows. A plain function pointer is enough because the callers' lambdas capture nothing.
std::vector<int> numbers_where(bool (*keep)(const CohortInput&)) {
  std::vector<int> numbers;
  for (const CohortInput& input : interface_table.inputs)
    if (keep(input)) numbers.push_back(input.number);
  return numbers;
}

TEST(CohortInterface, NumbersTheCountsAndTheUnreadInputsAsTheCallingContractDoes) {
  // The two expected lists have no number in common: a row marked int32 is always a row that is
  // read.
  EXPECT_EQ(numbers_where([](const CohortInput& in) { return in.value_class == host_interface::ValueClass::int32; }),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 77}));
  EXPECT_EQ(numbers_where([](const CohortInput& in) { return !in.read; }),
            (std::vector<int>{17, 48, 54, 56, 60, 61, 63, 64, 65, 93, 113}));
}

TEST(CohortInterface, EveryInputHasAGroupShapeAndMeaningAndShockVariantsComeInPairs) {
  const std::set<std::string_view> groups = {
      "Sizes and stages", "Budget and bounds",   "Grids",         "Starting state", "Earnings process",
      "Working agents",   "Non-working agents", "Pre-retirement window", "Early retirees", "Retired",
      "Survival",         "Transfer limits",    "Not read"};
  std::set<std::string_view> names;
  for (const CohortInput& input : interface_table.inputs) {
    EXPECT_TRUE(groups.count(input.group)) << input.name << ": " << input.group;
    // Three columns say whether an input is read: the flag, the group and the rule. This line and
    // the next force them to agree, so a row that becomes read or unread has to change in all
    // three.
    EXPECT_EQ(input.read, input.group != "Not read") << input.name;
    EXPECT_EQ(input.read, input.rule != cohort::Rule::unread) << input.name;
    EXPECT_FALSE(input.meaning.empty()) << input.name;
    EXPECT_FALSE(shape_text(input.rule).empty()) << input.name;
    EXPECT_FALSE(reads_text(input.rule).empty()) << input.name;
    // Names are gathered first and paired in a second loop, because a partner may stand later in
    // the table than the row that needs it.
    names.insert(input.name);
  }
  for (const std::string_view name : names) {
    if (!name.ends_with("_shock0")) continue;
    // Swaps the last character, so a name ending in "_shock0" is looked up with the ending
    // "_shock1".
    const std::string other = std::string(name.substr(0, name.size() - 1)) + "1";
    EXPECT_TRUE(names.count(other)) << name;
  }
}

// With W = 1 there is no window period, yet the window's inputs are still expected to fail on
// their class: the class check does not depend on which stages run.
TEST(CohortInterface, EveryInputMustHaveTheClassOfItsRowAndUnreadOnesMayBeEmpty) {
  const CohortCall c = plain_cohort({.N = 2, .T = 4, .L = 2, .q = 1, .W = 1});
  const std::vector<ArrayDescriptor> good = c.descriptors();
  const double one_double = 1.0;
  const std::int32_t one_int32 = 1;
  for (const CohortInput& input : interface_table.inputs) {
    if (!input.read) continue;
    // One element of the other class: an int32 count passed as a double, a double as an int32.
    std::vector<ArrayDescriptor> d = good;
    // Input numbers start at 1 and the descriptors at 0. The count of 1 would satisfy a scalar,
    // and for longer arrays badClass must still win over a complaint about the length.
    d[input.number - 1] = is_int32_input(input) ? ArrayDescriptor{ElementClass::real_double, 1, &one_double, {}, {}}
                                                : ArrayDescriptor{ElementClass::real_int32, 1, &one_int32, {}, {}};
    const std::optional<ContractBreach> breach = CohortCall::bind(d);
    ASSERT_TRUE(breach) << input.name;
    EXPECT_EQ(breach->identifier, "cohort_run:badClass") << input.name;
    // An int32 input is always a scalar, so its text is complete. For doubles the text stops after
    // "double ", since either "scalar" or "array of at least" may follow.
    const std::string expected = ArgumentReader::label(input.number, input.name) + " must be a real " +
                                 (is_int32_input(input) ? "int32 scalar" : "double ");
    EXPECT_EQ(breach->message.rfind(expected, 0), 0u) << breach->message;
  }
  std::vector<ArrayDescriptor> d = good;
  for (const CohortInput& input : interface_table.inputs)
    if (!input.read) d[input.number - 1] = ArrayDescriptor{};
  // All unread inputs are blank at the same time here, and the call still binds.
  EXPECT_FALSE(CohortCall::bind(d));
}

TEST(CohortInterface, ListsEveryReasonTheBinderReports) {
  std::set<std::string> listed;
  for (const host_interface::ErrorRow& e : interface_table.errors) listed.insert("cohort_run:" + std::string(e.reason));
  const CohortShape shape{.N = 3, .T = 5, .L = 3, .q = 1, .W = 1};
  // Inserted twice as a name and its value, so the number of trailing inputs stays even and the
  // call gets past the arity check to the unknown option name.
  const ArrayDescriptor size{ElementClass::text, 4, "Size", "Size", {}};
  using Descriptors = std::vector<ArrayDescriptor>;
  const auto unchanged = [](auto&) {};
  // One function edits the values, the other the finished descriptors, for faults such as a
  // missing input or a wrong class that the value vectors cannot express.
  const struct {
    std::function<void(CohortCall&)> change_inputs;
    std::function<void(Descriptors&)> change_descriptors;
    int outputs = 2;
  } breaches[] = {
      {unchanged, [](Descriptors& d) { d.pop_back(); }},
      {unchanged, unchanged, 3},
      {unchanged, [&](Descriptors& d) { d.insert(d.end(), {size, size}); }},
      {unchanged, [](Descriptors& d) { d[0].element = ElementClass::other; }},
      {[](CohortCall& c) { c["gross_return"].clear(); }, unchanged},
      {[](CohortCall& c) { c.count("n_housing") = {0}; }, unchanged},
      {[](CohortCall& c) { c.count("n_agents") = {65001}; c.count("n_periods") = {180}; }, unchanged},
      {[](CohortCall& c) { c.count("final_column") = {0}; }, unchanged},
      {[](CohortCall& c) { c["outlay"].pop_back(); }, unchanged},
      {[](CohortCall& c) { c["asset_grid"][1] = std::nan(""); }, unchanged},
      {[](CohortCall& c) { c["survival_probability"][0] = -1.0; }, unchanged},
  };
  std::set<std::string> reported;
  for (const auto& b : breaches) {
    CohortCall c = plain_cohort(shape);
    // The values have to change before the descriptors are made, because a descriptor records the
    // element count and a later clear or pop_back would not show in it.
    b.change_inputs(c);
    Descriptors d = c.descriptors();
    b.change_descriptors(d);
    const std::optional<ContractBreach> breach = CohortCall::bind(d, b.outputs);
    ASSERT_TRUE(breach);
    EXPECT_TRUE(listed.count(breach->identifier)) << breach->identifier << ": " << breach->message;
    reported.insert(breach->identifier);
  }
  // Eleven cases must give eleven different identifiers. A new case for a reason already covered
  // fails here, even if its breach is listed.
  EXPECT_EQ(reported.size(), std::size(breaches)) << "each case shows another reason";
}

}  // namespace
}  // namespace lifecycle::test_support
