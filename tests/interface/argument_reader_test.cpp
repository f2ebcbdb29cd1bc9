/*
 * Runs ArgumentReader on small descriptor lists built by hand and compares the values it hands
 * out, and the identifier and message of what it reports. A reader is made from a module name and
 * the inputs, is asked for an input by its number from 1, and keeps its first breach, so most
 * blocks start a new one. Descriptors point into vectors and string literals, which have to
 * outlive the reader. Options follow the table inputs and are read after expect_arity; finish
 * closes a call by handing on its warnings or its breach.
 */
#include "interface/argument_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace lifecycle {
namespace {

// The descriptor borrows v's storage, so v must be a named vector that outlives it and is not
// resized meanwhile. Text and dimensions stay empty.
ArrayDescriptor doubles(const std::vector<double>& v) {
  return {ElementClass::real_double, static_cast<std::int64_t>(v.size()), v.data(), {}, {}};
}
ArrayDescriptor int32s(const std::vector<std::int32_t>& v) {
  return {ElementClass::real_int32, static_cast<std::int64_t>(v.size()), v.data(), {}, {}};
}

TEST(ArgumentReader, ReadsScalarsAndArraysOfTheRightClass) {
  const std::vector<double> grid{1, 2, 3};
  const std::vector<std::int32_t> count{3};
  const std::vector<double> rate{1.5};
  const ArrayDescriptor in[] = {doubles(grid), int32s(count), doubles(rate)};
  ArgumentReader reader("mod", in);
  EXPECT_EQ(reader.int32_scalar(2, "n"), 3);
  EXPECT_EQ(reader.double_scalar(3, "rate"), 1.5);
  // The last argument is the least length the call needs. The grid has 3 elements, yet the view
  // returned has the 2 asked for.
  EXPECT_EQ(reader.doubles(1, "grid", 2).size(), 2u);
  reader.require_ascending(1, "grid", grid);
  EXPECT_TRUE(reader.ok());
}

TEST(ArgumentReader, ReportsTheFirstBreachWithInputNumberAndName) {
  const std::vector<double> two{1, 2};
  const std::vector<std::int32_t> pair{1, 2};
  struct Case {
    const char* what;
    std::vector<ArrayDescriptor> inputs;
    const char* identifier;
    const char* message;
  };
  // The first two cases share one message and differ in the identifier alone: a wrong class gives
  // badClass, while the right class with two elements gives notScalar.
  const std::vector<Case> cases = {
      {"double where int32 is due", {doubles(two)}, "mod:badClass", "input 1 (n) must be a real int32 scalar"},
      {"int32 array for a scalar", {int32s(pair)}, "mod:notScalar", "input 1 (n) must be a real int32 scalar"},
      {"other class", {ArrayDescriptor{}}, "mod:badClass", "input 1 (n) must be a real int32 scalar"},
  };
  for (const Case& c : cases) {
    ArgumentReader reader("mod", c.inputs);
    reader.int32_scalar(1, "n");
    reader.doubles(1, "later", 100);  // a later breach never replaces the first
    ASSERT_TRUE(reader.breach()) << c.what;
    EXPECT_EQ(reader.breach()->identifier, c.identifier) << c.what;
    EXPECT_EQ(reader.breach()->message, c.message) << c.what;
  }
}

TEST(ArgumentReader, ChecksLengthsAscendingGridsAndArity) {
  // The equal neighbours 2, 2 are allowed; the first fall is from element 3 to element 4, which is
  // the one the message below must name.
  const std::vector<double> grid{1, 2, 2, 1};
  const ArrayDescriptor in[] = {doubles(grid)};
  {
    ArgumentReader reader("mod", in);
    // A failed read returns an empty view, so a caller that goes on after a breach has no elements
    // to run over.
    EXPECT_TRUE(reader.doubles(1, "grid", 5).empty());
    EXPECT_EQ(reader.breach()->identifier, "mod:tooShort");
    EXPECT_EQ(reader.breach()->message, "input 1 (grid) must be a real double array of at least 5 elements, it has 4");
  }
  {
    ArgumentReader reader("mod", in);
    reader.require_ascending(1, "grid", grid);
    EXPECT_EQ(reader.breach()->identifier, "mod:notAscending");
    EXPECT_NE(reader.breach()->message.find("element 4"), std::string::npos);
  }
  {
    const std::vector<double> with_nan{1, std::nan(""), 3};
    ArgumentReader reader("mod", in);
    // NaN compares false with both neighbours, so a test for "next is less than previous" alone
    // would let this grid pass.
    reader.require_ascending(1, "grid", with_nan);
    EXPECT_EQ(reader.breach()->identifier, "mod:notAscending");
  }
  {
    ArgumentReader reader("mod", in);
    // The arguments are the table's input count, the most outputs and the outputs requested. One
    // input is given where 2 are due, and 1 output is within the limit of 3.
    reader.expect_arity(2, 3, 1);
    // The host shows the module's name with the message, so the message leaves it out.
    EXPECT_EQ(reader.breach()->identifier, "mod:nrhs");
    EXPECT_EQ(reader.breach()->message,
              "the call takes 2 inputs, optionally followed by name-value pairs; 1 was given");
    ArgumentReader outputs("mod", in);
    outputs.expect_arity(1, 3, 4);
    EXPECT_EQ(outputs.breach()->identifier, "mod:nlhs");
    EXPECT_EQ(outputs.breach()->message, "the call returns at most 3 outputs, 4 were requested");
  }
  {
    ArgumentReader reader("mod", in);
    // The value comes before the minimum: 2 against 2 passes, 1 against 2 does not. The input
    // number serves the message only, as this reader has no input 8.
    reader.require_at_least(8, "n_assets", 2, 2, " (the grid is interpolated)");
    EXPECT_TRUE(reader.ok());
    reader.require_at_least(8, "n_assets", 1, 2, " (the grid is interpolated)");
    EXPECT_EQ(reader.breach()->identifier, "mod:badCount");
    EXPECT_EQ(reader.breach()->message, "input 8 (n_assets) must be at least 2 (the grid is interpolated), it is 1");
  }
}

}  // namespace
}  // namespace lifecycle

namespace lifecycle {
namespace {

// The count leaves out the terminating zero, and both pointers refer to s itself, so s should be a
// string literal or live as long as the descriptor.
ArrayDescriptor text(const char* s) { return {ElementClass::text, static_cast<std::int64_t>(std::strlen(s)), s, s, {}}; }

TEST(ArgumentReader, ReadsNameValueOptionsAfterTheTableInputs) {
  const std::vector<double> eight{8.0}, half{2.5}, zero{0.0}, many{5000.0};
  const std::vector<std::int32_t> three{3};
  const std::vector<double> table_input{1.0};
  struct Case {
    std::vector<ArrayDescriptor> options;
    bool module_option;    // the module reads an option 'Mode' of its own
    std::int64_t threads;  // 0: a badOption breach is expected
    const char* mode;      // the value of 'Mode' the module was handed
  };
  // Names match in either case, and a thread count may be a double or an int32. Refused are 2.5,
  // 0, 5000, a count given as text, an unknown name and a name that is not text; without options
  // the count is 1.
  const Case cases[] = {
      {{}, false, 1, ""},
      {{text("Threads"), doubles(eight)}, false, 8, ""},
      {{text("threads"), int32s(three)}, false, 3, ""},
      {{text("Threads"), doubles(half)}, false, 0, ""},
      {{text("Threads"), doubles(zero)}, false, 0, ""},
      {{text("Threads"), doubles(many)}, false, 0, ""},
      {{text("Threads"), text("8")}, false, 0, ""},
      {{text("Thread"), doubles(eight)}, false, 0, ""},
      {{doubles(eight), doubles(eight)}, false, 0, ""},
      {{text("Mode"), text("fast")}, false, 0, ""},
      {{text("mode"), text("fast"), text("Threads"), int32s(three)}, true, 3, "fast"},
      {{text("Mode"), doubles(eight)}, true, 0, ""},
  };
  for (const Case& c : cases) {
    // The table takes input 1, so the first option name is input 2 and its value input 3, the
    // number the callback checks.
    std::vector<ArrayDescriptor> inputs{doubles(table_input)};
    inputs.insert(inputs.end(), c.options.begin(), c.options.end());
    ArgumentReader reader("mod", inputs);
    reader.expect_arity(1, 1, 1);
    std::string mode;
    const ModuleOption mode_option{"Mode", [&mode](ArgumentReader& r, const ArrayDescriptor& value, int number) {
                                     EXPECT_EQ(number, 3);
                                     if (value.element == ElementClass::text)
                                       mode = value.text;
                                     else
                                       r.fail("badOption", "not a text");
                                   }};
    // Without the module's own option 'Mode' is an unknown name, so the same pair that passes in
    // one case is a badOption in another.
    const CallOptions options = reader.options(1, false, c.module_option ? &mode_option : nullptr);
    if (c.threads == 0) {
      ASSERT_TRUE(reader.breach());
      EXPECT_EQ(reader.breach()->identifier, "mod:badOption");
    } else {
      ASSERT_TRUE(reader.ok()) << reader.breach()->message;
      EXPECT_EQ(options.threads, c.threads);
      EXPECT_EQ(mode, c.mode);
    }
  }
  // A name without its value leaves an odd number of trailing inputs.
  const std::vector<ArrayDescriptor> dangling{doubles(table_input), text("Threads")};
  ArgumentReader reader("mod", dangling);
  reader.expect_arity(1, 1, 1);
  EXPECT_EQ(reader.breach()->identifier, "mod:nrhs");
  EXPECT_EQ(reader.breach()->message,
            "'Threads' (input 2) needs a value: inputs after the 1 of the table are name-value pairs");
  // An odd input that is no name keeps the count message.
  const std::vector<ArrayDescriptor> odd{doubles(table_input), doubles(table_input)};
  ArgumentReader counted("mod", odd);
  counted.expect_arity(1, 1, 1);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the message.
  EXPECT_EQ(counted.breach()->message.rfind("the call takes 1 inputs", 0), 0u);
}

// Warnings reach the host only from a call that passed; a breach replaces them.
TEST(ArgumentReader, HandsOnWarningsOnlyWithoutABreach) {
  const std::vector<double> v{1.0};
  const std::vector<ArrayDescriptor> inputs{doubles(v)};
  std::vector<ContractBreach> warnings;
  ArgumentReader passed("mod", inputs);
  passed.warn("shapeMismatch", "input 1 (x) is 2 x 3");
  EXPECT_FALSE(passed.finish(&warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].identifier, "mod:shapeMismatch");
  EXPECT_EQ(warnings[0].message, "input 1 (x) is 2 x 3");

  // Emptied so that the check below sees only what the failed call adds.
  warnings.clear();
  ArgumentReader failed("mod", inputs);
  failed.warn("shapeMismatch", "input 1 (x) is 2 x 3");
  failed.fail("badCount", "input 1 (x) must be at least 2");
  // The warning was recorded before the breach and is still dropped: what counts is the state when
  // finish is called.
  ASSERT_TRUE(failed.finish(&warnings));
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace lifecycle
