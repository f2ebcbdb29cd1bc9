#include "kernels/binding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lifecycle {
namespace {

ArrayDescriptor doubles(const std::vector<double>& v) {
  return {ElementClass::real_double, static_cast<std::int64_t>(v.size()), v.data()};
}
ArrayDescriptor int32s(const std::vector<std::int32_t>& v) {
  return {ElementClass::real_int32, static_cast<std::int64_t>(v.size()), v.data()};
}

TEST(ArgumentReader, ReadsScalarsAndArraysOfTheRightClass) {
  const std::vector<double> grid{1, 2, 3};
  const std::vector<std::int32_t> count{3};
  const std::vector<double> rate{1.5};
  const ArrayDescriptor in[] = {doubles(grid), int32s(count), doubles(rate)};
  ArgumentReader reader("mod", in);
  EXPECT_EQ(reader.int32_scalar(2, "n"), 3);
  EXPECT_EQ(reader.double_scalar(3, "rate"), 1.5);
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
  const std::vector<double> grid{1, 2, 2, 1};
  const ArrayDescriptor in[] = {doubles(grid)};
  {
    ArgumentReader reader("mod", in);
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
    reader.require_ascending(1, "grid", with_nan);
    EXPECT_EQ(reader.breach()->identifier, "mod:notAscending");
  }
  {
    ArgumentReader reader("mod", in);
    reader.expect_arity(2, 3, 1);
    EXPECT_EQ(reader.breach()->identifier, "mod:nrhs");
    ArgumentReader outputs("mod", in);
    outputs.expect_arity(1, 3, 4);
    EXPECT_EQ(outputs.breach()->identifier, "mod:nlhs");
  }
}

}  // namespace
}  // namespace lifecycle
