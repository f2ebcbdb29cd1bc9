/*
 * Builds argument lists as a host would pass them to the plain, screened and tiered solvers, and
 * checks what bind_inputs makes of them. A call is a vector of owned arguments; describe turns it
 * into non-owning descriptors, and the binder then yields either a breach with identifier and
 * message or one Inputs per slice. The tests start from a valid call, replace single inputs and
 * compare the bound fields or the reported breach. The last test also runs the tiered solver on
 * the calls that were accepted. Bound inputs view the call's storage, so a call must outlive the
 * use of its slices.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/solver_fixtures.hpp"
#include "solvers/period_solve_plain.hpp"
#include "solvers/period_solve_screen.hpp"
#include "solvers/period_solve_tiered.hpp"
#include "solvers/solver_binding.hpp"

namespace lifecycle {
namespace {

// Shared by the tests here and handed to each bind call, so a value read from it belongs to the
// latest bind; options.slices is read right after the bind it describes.
CallOptions options;  // receives the options of the calls below

// One host argument: its class and its elements, in storage of exactly its length, so that a
// read past the end is caught by AddressSanitizer.
struct Arg {
  // Selects which storage describe exposes. It can be changed without touching the storage, which
  // the random test uses to present an argument under the wrong class.
  ElementClass element = ElementClass::real_double;
  // Kept apart from the storage so that a test can shorten an argument by lowering this number
  // alone.
  std::int64_t count = 0;
  // The factories fill at most one of the two numeric arrays and leave the other null. The
  // unique_ptr members make Arg, and with it Call, movable but not copyable.
  std::unique_ptr<double[]> doubles;
  std::unique_ptr<std::int32_t[]> ints;
  std::string characters;

  static Arg of(std::vector<double> v) {
    Arg a;
    a.count = static_cast<std::int64_t>(v.size());
    // An empty vector still gives a non-null pointer, to an array of length zero, so an empty
    // input differs from a null one by its pointer while its count is 0.
    a.doubles = std::make_unique<double[]>(v.size());
    std::copy(v.begin(), v.end(), a.doubles.get());
    return a;
  }
  static Arg of_int(std::vector<std::int32_t> v) {
    Arg a;
    a.element = ElementClass::real_int32;
    a.count = static_cast<std::int64_t>(v.size());
    a.ints = std::make_unique<std::int32_t[]>(v.size());
    std::copy(v.begin(), v.end(), a.ints.get());
    return a;
  }
  static Arg text(std::string s) {
    Arg a;
    a.element = ElementClass::text;
    a.count = static_cast<std::int64_t>(s.size());
    a.characters = std::move(s);
    return a;
  }
  // The data pointer refers to this Arg's heap storage and is valid only while the Arg owns it. If
  // element names a numeric class whose array was never filled, the pointer is null while count
  // stays as it was.
  ArrayDescriptor describe() const {
    const void* data = element == ElementClass::real_int32 ? static_cast<const void*>(ints.get())
                                                           : static_cast<const void*>(doubles.get());
    return {element, count, element == ElementClass::text ? nullptr : data, characters};
  }
};

using Call = std::vector<Arg>;

// Keeps the order of the call, so descriptor i is input i + 1 in the binder's messages. The
// descriptors point into the call and own none of its numeric arrays.
std::vector<ArrayDescriptor> describe(const Call& call) {
  std::vector<ArrayDescriptor> d;
  for (const Arg& a : call) d.push_back(a.describe());
  return d;
}

// The counts go into braced lists of int32, where an implicit conversion from size_t would be a
// narrowing error; hence the explicit cast.
std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(n); }

// A valid call of each solver for a problem; scalars take the problem's values.
Call plain_call(const test_support::ProblemData& d) {
  // The order of the pushes below is the input numbering: 18 inputs, with the counts at 4, 5 and
  // 13. Tests address input n as element n - 1, so moving a push renumbers every later input.
  const PeriodProblem& p = d.problem;
  Call c;
  c.push_back(Arg::of(d.continuation));
  c.push_back(Arg::of(d.asset_grid));
  c.push_back(Arg::of(d.choice_grid));
  c.push_back(Arg::of_int({count_of(d.asset_grid.size())}));
  c.push_back(Arg::of_int({count_of(d.choice_grid.size())}));
  // Inputs 6 to 11. The order differs from the screened solver's, which takes the consumption
  // scale before the gross return and a transfer before sigma.
  for (double x : {p.income, p.gross_return, p.sigma, p.log_consumption_scale, p.outlay, p.utility_scale})
    c.push_back(Arg::of({x}));
  c.push_back(Arg::of(d.housing_grid));
  c.push_back(Arg::of_int({count_of(d.housing_grid.size())}));
  for (double x : {p.alpha, p.housing_shift, p.moving_cost}) c.push_back(Arg::of({x}));
  c.push_back(Arg::of_int(d.bracket_index));
  c.push_back(Arg::of(d.bracket_weight));
  return c;
}

Call screen_call(const test_support::ProblemData& d, std::int32_t threshold) {
  // Gives 22 inputs, with the threshold as input 4. The transfer of 0.5 and the log transfer
  // factor of -0.1 are fixed here because a PeriodProblem does not carry them.
  const PeriodProblem& p = d.problem;
  Call c;
  c.push_back(Arg::of(d.continuation));
  c.push_back(Arg::of(d.asset_grid));
  c.push_back(Arg::of(d.choice_grid));
  c.push_back(Arg::of_int({threshold}));
  // It still takes up position 5, so the counts that follow are inputs 6 and 7. Class other with
  // no data would be a breach if the binder checked this position.
  c.push_back(Arg{ElementClass::other, 0, nullptr, nullptr, {}});  // the spare input: never read
  c.push_back(Arg::of_int({count_of(d.asset_grid.size())}));
  c.push_back(Arg::of_int({count_of(d.choice_grid.size())}));
  for (double x : {p.income, p.log_consumption_scale, p.gross_return, 0.5 /* transfer */, p.sigma, p.outlay,
                   p.utility_scale})
    c.push_back(Arg::of({x}));
  c.push_back(Arg::of(d.housing_grid));
  c.push_back(Arg::of_int({count_of(d.housing_grid.size())}));
  for (double x : {p.alpha, p.housing_shift, p.moving_cost, -0.1 /* log_transfer_factor */})
    c.push_back(Arg::of({x}));
  c.push_back(Arg::of_int(d.bracket_index));
  c.push_back(Arg::of(d.bracket_weight));
  return c;
}

Call tiered_call(const test_support::ProblemData& d, std::int32_t low, std::int32_t high) {
  Call c = screen_call(d, low);
  // The upper threshold becomes input 5, and everything from the spare input on moves up by one.
  // The next insertion counts on this shift: transfer is then at index 11, so index 12 is the
  // place right after it. Swapping the two lines would put band_transfer one place too late.
  c.insert(c.begin() + 4, Arg::of_int({high}));
  c.insert(c.begin() + 12, Arg::of({0.25}));  // band_transfer, after transfer
  return c;
}

// Appends the option 'Slices', k.
Call with_slices(Call call, double k) {
  // Name and value follow the solver's own inputs: they are inputs 23 and 24 of a screened call,
  // 25 and 26 of a tiered one.
  call.push_back(Arg::text("Slices"));
  call.push_back(Arg::of({k}));
  return call;
}

// Every input lands in its field: each scalar carries its own input number as its value.
TEST(SolverBinding, MapsEveryInputNumberToItsField) {
  test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  Call call = tiered_call(d, 2, 3);
  // Inputs 17 and 18 are left out because they are the housing grid and its count, not scalars.
  // Two swapped fields would show up as two swapped numbers, such as income reading 10 and the
  // consumption scale 9.
  for (int number : {9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22}) call[number - 1] = Arg::of({double(number)});
  std::vector<tiered::Inputs> slices;
  // bind_inputs returns an optional breach, so false means the call was accepted. The 4 is the
  // number of outputs requested.
  ASSERT_FALSE(tiered::bind_inputs(describe(call), 4, slices, options));
  // Without the Slices option a call with states binds to exactly one slice.
  ASSERT_EQ(slices.size(), 1u);
  const tiered::Inputs& in = slices[0];
  const PeriodProblem& p = in.problem;
  EXPECT_EQ(p.income, 9);
  EXPECT_EQ(p.log_consumption_scale, 10);
  EXPECT_EQ(p.gross_return, 11);
  EXPECT_EQ(in.transfer, 12);
  EXPECT_EQ(in.band_transfer, 13);
  EXPECT_EQ(p.sigma, 14);
  EXPECT_EQ(p.outlay, 15);
  EXPECT_EQ(p.utility_scale, 16);
  EXPECT_EQ(p.alpha, 19);
  EXPECT_EQ(p.housing_shift, 20);
  EXPECT_EQ(p.moving_cost, 21);
  EXPECT_EQ(in.log_transfer_factor, 22);
  EXPECT_EQ(in.threshold_low, 2);
  EXPECT_EQ(in.threshold_high, 3);
  EXPECT_EQ(p.n_asset, 4);
  EXPECT_EQ(p.n_choice, 6);
  EXPECT_EQ(p.n_housing, 2);
  // The second node is compared with the source data, which shows that the view covers the grid of
  // input 17 and not some other array.
  EXPECT_EQ(p.housing_grid.data()[1], d.housing_grid[1]);

  // The local variable shares its name with the namespace plain. This compiles because a name
  // before a double colon is looked up among namespaces, types and templates only, so
  // plain::Inputs still finds the namespace.
  Call plain = plain_call(d);
  for (int number : {6, 7, 8, 9, 10, 11, 14, 15, 16}) plain[number - 1] = Arg::of({double(number)});
  std::vector<plain::Inputs> plain_slices;
  ASSERT_FALSE(plain::bind_inputs(describe(plain), 3, plain_slices, options));
  ASSERT_EQ(plain_slices.size(), 1u);
  // The plain solver's Inputs have the problem's fields directly, with no nested problem member,
  // as there are no transfers or thresholds to add.
  const plain::Inputs& pin = plain_slices[0];
  EXPECT_EQ(pin.income, 6);
  EXPECT_EQ(pin.gross_return, 7);
  EXPECT_EQ(pin.sigma, 8);
  EXPECT_EQ(pin.log_consumption_scale, 9);
  EXPECT_EQ(pin.outlay, 10);
  EXPECT_EQ(pin.utility_scale, 11);
  EXPECT_EQ(pin.alpha, 14);
  EXPECT_EQ(pin.housing_shift, 15);
  EXPECT_EQ(pin.moving_cost, 16);
}

TEST(SolverBinding, ReportsEachBreachOfTheContract) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  struct Case {
    const char* what;
    int input;  // 1-based input of the screened solver to replace, 0 for none
    // A function and not a stored Arg, because Arg cannot be copied out of a const table. Lambdas
    // without captures convert to this pointer type.
    Arg (*replacement)();
    int requested_outputs;
    const char* identifier;
    const char* message_start;
  };
  // The expected limits follow from 4 asset nodes, 6 choice points and 2 housing nodes. Input 1
  // needs 4 * 2 = 8 elements, so 7 are too short. A bracket of 4 is refused because interpolation
  // also reads the node after it, and there is no fifth. A threshold of 7 exceeds the 6 choice
  // points. A housing count of 0 is allowed, hence the limit of 0 in that message.
  const Case cases[] = {
      {"n_asset as double", 6, [] { return Arg::of({4.0}); }, 4, "period_solve_screen:badClass",
       "input 6 (n_asset) must be a real int32 scalar"},
      {"n_choice of zero", 7, [] { return Arg::of_int({0}); }, 4, "period_solve_screen:badCount",
       "input 7 (n_choice) must be at least 1"},
      {"one asset node", 6, [] { return Arg::of_int({1}); }, 4, "period_solve_screen:badCount",
       "input 6 (n_asset) must be at least 2"},
      {"negative housing count", 16, [] { return Arg::of_int({-1}); }, 4, "period_solve_screen:badCount",
       "input 16 (n_housing) must be at least 0"},
      {"short continuation", 1, [] { return Arg::of(std::vector<double>(7)); }, 4, "period_solve_screen:tooShort",
       "input 1 (continuation) must be a real double array of at least 8 elements"},
      {"short brackets", 21, [] { return Arg::of_int({1, 1}); }, 4, "period_solve_screen:tooShort",
       "input 21 (bracket_index)"},
      {"bracket on the last node", 21, [] { return Arg::of_int({1, 1, 1, 4, 1, 1}); }, 4,
       "period_solve_screen:badIndex", "input 21 (bracket_index) element 4 is 4"},
      {"bracket of zero", 21, [] { return Arg::of_int({0, 1, 1, 1, 1, 1}); }, 4, "period_solve_screen:badIndex",
       "input 21 (bracket_index) element 1 is 0"},
      {"descending choice grid", 3, [] { return Arg::of({0, 1, 3, 2, 4, 5}); }, 4,
       "period_solve_screen:notAscending", "input 3 (choice_grid) must be ascending"},
      {"threshold above n_choice", 4, [] { return Arg::of_int({7}); }, 4, "period_solve_screen:badThreshold",
       "input 4 (threshold) is 7"},
      {"negative threshold", 4, [] { return Arg::of_int({-1}); }, 4, "period_solve_screen:badThreshold",
       "input 4 (threshold) is -1"},
      {"complex or sparse scalar", 12, [] { return Arg{ElementClass::other, 1, nullptr, nullptr, {}}; }, 4,
       "period_solve_screen:badClass", "input 12 (sigma) must be a real double scalar"},
      {"empty scalar", 8, [] { return Arg::of({}); }, 4, "period_solve_screen:notScalar",
       "input 8 (income) must be a real double scalar"},
      {"five outputs", 0, nullptr, 5, "period_solve_screen:nlhs", "the call returns at most 4 outputs, 5 were requested"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so one row's replacement cannot leak into the next.
    Call call = screen_call(d, 3);
    // Rows with input 0 have a null replacement and leave the call valid; their breach comes from
    // the number of outputs.
    if (c.input > 0) call[c.input - 1] = c.replacement();
    std::vector<screen::Inputs> in;
    const std::optional<ContractBreach> breach = screen::bind_inputs(describe(call), c.requested_outputs, in, options);
    // ASSERT rather than EXPECT, because the next lines dereference the breach and must not run on
    // an empty optional.
    ASSERT_TRUE(breach) << c.what;
    EXPECT_EQ(breach->identifier, c.identifier) << c.what;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the message is free to vary.
    EXPECT_EQ(breach->message.rfind(c.message_start, 0), 0u) << c.what << ": " << breach->message;
  }
  Call short_call = screen_call(d, 3);
  // Leaves 21 of the 22 inputs, which is reported as a wrong number of inputs.
  short_call.pop_back();
  std::vector<screen::Inputs> in;
  EXPECT_EQ(screen::bind_inputs(describe(short_call), 4, in, options)->identifier, "period_solve_screen:nrhs");
}

TEST(SolverBinding, ThresholdsOfTheTieredSolverAreOrdered) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  std::vector<tiered::Inputs> in;
  // Both ends of the range are allowed: 0 and the 6 choice points. The calls here are temporaries
  // that die with their statement, so the views left in the slices must not be read afterwards.
  EXPECT_FALSE(tiered::bind_inputs(describe(tiered_call(d, 0, 6)), 4, in, options));
  // Equal thresholds are legal and make the band between them empty.
  EXPECT_FALSE(tiered::bind_inputs(describe(tiered_call(d, 3, 3)), 4, in, options));
  // The lower threshold is measured against the upper one, not against n_choice: 4 would fit into
  // 6 choice points but exceeds 3.
  EXPECT_EQ(tiered::bind_inputs(describe(tiered_call(d, 4, 3)), 4, in, options)->message,
            "input 4 (threshold_low) is 4; it must lie in 0 .. threshold_high = 0 .. 3");
  EXPECT_EQ(tiered::bind_inputs(describe(tiered_call(d, 0, 7)), 4, in, options)->identifier,
            "period_solve_tiered:badThreshold");
}

// Without states nothing is read, so empty arrays are accepted.
TEST(SolverBinding, ACallWithoutStatesNeedsNoArrays) {
  test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  Call call = plain_call(d);
  call[12] = Arg::of_int({0});  // n_housing
  // The double arrays: continuation, the three grids and the bracket weights. The bracket indices
  // are emptied separately below because they must stay int32.
  for (int number : {1, 2, 3, 12, 18}) call[number - 1] = Arg::of({});
  call[16] = Arg::of_int({});
  std::vector<plain::Inputs> in;
  EXPECT_FALSE(plain::bind_inputs(describe(call), 3, in, options));
  // Accepted, yet with no slices at all, so code that uses in[0] after a successful bind must
  // check for emptiness first.
  EXPECT_TRUE(in.empty());
}

// With 'Slices', K slice k views block k of input 1 and takes value k of every per-call scalar
// given K values, the one value of every scalar given once; grids and counts are shared.
TEST(SolverBinding, SlicesGiveEachSliceItsBlockAndItsOwnScalars) {
  test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  // Both thresholds are placeholders, replaced below by one value per slice.
  Call call = tiered_call(d, 0, 0);
  // Three blocks of 10 for a problem of 4 * 2 = 8 states, so the distance between blocks differs
  // from the number of elements a slice views. Blocks of 8 could not tell the two apart.
  std::vector<double> continuation(3 * 10);
  for (std::size_t i = 0; i < continuation.size(); ++i) continuation[i] = double(i);
  call[0] = Arg::of(continuation);  // blocks of 10, of which the first 8 are read
  call[3] = Arg::of_int({0, 1, 2});  // threshold_low
  call[4] = Arg::of_int({3, 4, 6});  // threshold_high
  const int shared = 14;             // sigma: one value for every slice
  // Quarter steps are exact in binary floating point, so the comparisons below can use plain
  // equality.
  for (int number : {9, 10, 11, 12, 13, 15, 16, 19, 20, 21, 22})
    call[number - 1] = Arg::of({number + 0.0, number + 0.25, number + 0.5});
  call[shared - 1] = Arg::of({14.0});
  // Taken before the call is moved. Moving the vector or growing it moves the owning pointers but
  // not the arrays they own, so this address still identifies input 1 inside batch.
  const double* input_1 = call[0].doubles.get();
  const Call batch = with_slices(std::move(call), 3);
  std::vector<tiered::Inputs> slices;
  const std::optional<ContractBreach> breach = tiered::bind_inputs(describe(batch), 4, slices, options);
  ASSERT_FALSE(breach) << breach->message;
  EXPECT_EQ(options.slices, 3);
  ASSERT_EQ(slices.size(), 3u);
  using Field = double (*)(const tiered::Inputs&);
  // Pairs each per-call scalar's input number with the field it must reach, so that one loop can
  // check them all for each slice.
  const std::pair<int, Field> fields[] = {
      {9, [](const tiered::Inputs& in) { return in.problem.income; }},
      {10, [](const tiered::Inputs& in) { return in.problem.log_consumption_scale; }},
      {11, [](const tiered::Inputs& in) { return in.problem.gross_return; }},
      {12, [](const tiered::Inputs& in) { return in.transfer; }},
      {13, [](const tiered::Inputs& in) { return in.band_transfer; }},
      {14, [](const tiered::Inputs& in) { return in.problem.sigma; }},
      {15, [](const tiered::Inputs& in) { return in.problem.outlay; }},
      {16, [](const tiered::Inputs& in) { return in.problem.utility_scale; }},
      {19, [](const tiered::Inputs& in) { return in.problem.alpha; }},
      {20, [](const tiered::Inputs& in) { return in.problem.housing_shift; }},
      {21, [](const tiered::Inputs& in) { return in.problem.moving_cost; }},
      {22, [](const tiered::Inputs& in) { return in.log_transfer_factor; }},
  };
  for (std::size_t k = 0; k < slices.size(); ++k) {
    const tiered::Inputs& in = slices[k];
    // Block k starts at element 10 * k, from 30 elements over 3 slices: slice 2 starts at element
    // 20 and views elements 20 to 27.
    EXPECT_EQ(in.problem.continuation.data(), input_1 + 10 * k);
    EXPECT_EQ(in.problem.continuation.size(), 8u);
    EXPECT_EQ(in.threshold_low, std::int32_t(k));
    EXPECT_EQ(in.threshold_high, std::vector<std::int32_t>({3, 4, 6})[k]);
    // Equal addresses, not just equal values: the slices share one housing grid.
    EXPECT_EQ(in.problem.housing_grid.data(), slices[0].problem.housing_grid.data());
    EXPECT_EQ(in.problem.n_choice, 6);
    // For example, transfer is input 12 and must read 12.0, 12.25 and 12.5 in slices 0, 1 and 2,
    // while sigma reads 14.0 in all three.
    for (const auto& [number, field] : fields)
      EXPECT_EQ(field(in), number == shared ? 14.0 : number + 0.25 * k) << "input " << number << ", slice " << k;
  }
}

// Input 1 of n elements, each 0.5.
Arg continuation_of(std::size_t n) { return Arg::of(std::vector<double>(n, 0.5)); }

TEST(SolverBinding, ReportsEachBreachOfTheSlicesContract) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);  // 8 states, 6 choice points
  struct Case {
    const char* what;
    // Changes the call in place, which lets a row alter several inputs, such as a valid input 1
    // together with the one under test.
    void (*change)(Call&);      // of the screened solver's call with 'Slices', 3 as inputs 23 and 24
    const char* identifier;     // nullptr: accepted
    const char* message_start;
  };
  // With K = 3 and 8 states, input 1 needs a length divisible by 3 and at least 24. A length of 23
  // does not divide, 21 divides into blocks of 7 and is too short, and 27 gives blocks of 9, which
  // is allowed.
  const Case cases[] = {
      {"K blocks of exactly n_asset * n_housing", [](Call& c) { c[0] = continuation_of(24); }, nullptr, ""},
      {"longer blocks, K incomes and thresholds up to n_choice",
       [](Call& c) {
         c[0] = continuation_of(27);
         c[7] = Arg::of({1.0, 2.0, 3.0});
         // Holds both limits, 0 and 6, and both are accepted.
         c[3] = Arg::of_int({0, 6, 2});
       },
       nullptr, ""},
      {"K as int32",
       [](Call& c) {
         c[0] = continuation_of(24);
         c[23] = Arg::of_int({3});
       },
       nullptr, ""},
      {"input 1 one element short", [](Call& c) { c[0] = continuation_of(23); }, "period_solve_screen:badSize",
       "input 1 (continuation) must hold K = 3 slices of equal length, it has 23 elements"},
      {"blocks one element short", [](Call& c) { c[0] = continuation_of(21); }, "period_solve_screen:tooShort",
       "input 1 (continuation) must hold at least 8 elements per slice, K = 3 slices; it has 7 per slice"},
      {"income of 2 values",
       [](Call& c) {
         // Makes input 1 valid for three slices, so the breach reported is the one of the income.
         c[0] = continuation_of(24);
         c[7] = Arg::of({1.0, 2.0});
       },
       "period_solve_screen:badSize", "input 8 (income) must hold 1 or K = 3 values, it has 2"},
      {"empty log_transfer_factor",
       [](Call& c) {
         c[0] = continuation_of(24);
         c[19] = Arg::of({});
       },
       "period_solve_screen:badSize", "input 20 (log_transfer_factor) must hold 1 or K = 3 values, it has 0"},
      {"threshold of 4 values",
       [](Call& c) {
         c[0] = continuation_of(24);
         c[3] = Arg::of_int({1, 1, 1, 1});
       },
       "period_solve_screen:badSize", "input 4 (threshold) must hold 1 or K = 3 values, it has 4"},
      {"thresholds as doubles",
       [](Call& c) {
         c[0] = continuation_of(24);
         c[3] = Arg::of({1.0, 1.0, 1.0});
       },
       "period_solve_screen:badClass", "input 4 (threshold) must be a real int32 scalar or a vector of K values"},
      {"threshold of slice 2 above n_choice",
       [](Call& c) {
         c[0] = continuation_of(24);
         // Only the second value is out of range; messages count slices from 1, so it is slice 2.
         c[3] = Arg::of_int({1, 7, 2});
       },
       "period_solve_screen:badThreshold", "input 4 (threshold) of slice 2 is 7; it must lie in 0 .. n_choice = 0 .. 6"},
      {"shared threshold below 0",
       [](Call& c) {
         c[0] = continuation_of(24);
         // A single value serves all slices, and its breach is reported for slice 1.
         c[3] = Arg::of_int({-1});
       },
       "period_solve_screen:badThreshold", "input 4 (threshold) of slice 1 is -1"},
      {"K of 0, reported before the inputs whose lengths depend on it",
       [](Call& c) {
         // Two incomes would be a breach of their own. The row expects the option's breach
         // instead, which fixes the order: K is checked before any length that is measured against
         // it.
         c[7] = Arg::of({1.0, 2.0});
         c[23] = Arg::of({0.0});
       },
       "period_solve_screen:badOption",
       "the value of option 'Slices' (input 24) must be a whole number from 1 to 2147483647"},
      {"negative K", [](Call& c) { c[23] = Arg::of({-2.0}); }, "period_solve_screen:badOption", "the value of option 'Slices'"},
      {"fractional K", [](Call& c) { c[23] = Arg::of({2.5}); }, "period_solve_screen:badOption", "the value of option 'Slices'"},
      {"K of 2^31", [](Call& c) { c[23] = Arg::of({2147483648.0}); }, "period_solve_screen:badOption",
       "the value of option 'Slices'"},
      {"K as text", [](Call& c) { c[23] = Arg::text("3"); }, "period_solve_screen:badOption", "the value of option 'Slices'"},
  };
  for (const Case& c : cases) {
    Call call = with_slices(screen_call(d, 3), 3);
    c.change(call);
    std::vector<screen::Inputs> slices;
    const std::optional<ContractBreach> breach = screen::bind_inputs(describe(call), 4, slices, options);
    if (!c.identifier) {
      // The text after the check is evaluated only if the check fails, which is when a breach
      // exists to be read.
      EXPECT_FALSE(breach) << c.what << ": " << breach->message;
      EXPECT_EQ(slices.size(), 3u) << c.what;
      continue;
    }
    ASSERT_TRUE(breach) << c.what;
    EXPECT_EQ(breach->identifier, c.identifier) << c.what;
    EXPECT_EQ(breach->message.rfind(c.message_start, 0), 0u) << c.what << ": " << breach->message;
  }
  // Without the option a vector is no scalar, and input 1 is one slice whatever its length.
  Call single = screen_call(d, 3);
  // The same three incomes that are accepted with K = 3 are refused here.
  single[7] = Arg::of({1.0, 2.0, 3.0});
  std::vector<screen::Inputs> slices;
  EXPECT_EQ(screen::bind_inputs(describe(single), 4, slices, options)->message,
            "input 8 (income) must be a real double scalar");
  single = screen_call(d, 3);
  // 21 elements are too short for three slices of 8 but more than enough for one.
  single[0] = continuation_of(21);
  EXPECT_FALSE(screen::bind_inputs(describe(single), 4, slices, options));
  EXPECT_EQ(slices.size(), 1u);
}

// Random corruptions of valid calls, of one slice and of several: whatever the binder accepts must
// be solvable within the arrays given (the storage is exactly sized, so the sanitizer build
// catches any stray read or write).
TEST(SolverBinding, AcceptedCallsStayInsideTheirArrays) {
  // The fixed seed repeats the same trials on a given standard library, so a failure can be
  // reproduced.
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  int accepted = 0;
  for (int trial = 0; trial < 8000; ++trial) {
    test_support::ProblemData d = test_support::random_problem(rng);
    const auto n_choice = static_cast<std::int32_t>(d.choice_grid.size());
    // Integer division keeps 0 <= n_choice / 3 <= n_choice / 2 <= n_choice, so the thresholds are
    // valid before the corruption; 10 choice points give 3 and 5.
    Call call = tiered_call(d, n_choice / 3, n_choice / 2);
    // The first 4000 trials have one slice and no option, the others 2 to 4 slices.
    const int n_slices = trial < 4000 ? 1 : 2 + pick(rng) % 3;
    if (n_slices > 1) {
      // K blocks of input 1, and K values for some per-call scalars.
      const std::size_t block = d.continuation.size() + pick(rng) % 2;
      std::vector<double> blocks(n_slices * block, 1.0);
      call[0] = Arg::of(blocks);
      for (int number : {4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22}) {
        // About half of the scalars keep their single value, so shared and per-slice inputs are
        // mixed in one call.
        if (pick(rng) % 2) continue;
        Arg& a = call[number - 1];
        if (a.element == ElementClass::real_int32) {
          // The new argument is complete before the assignment releases the old storage, so
          // reading a.ints[0] on the right is valid.
          a = Arg::of_int(std::vector<std::int32_t>(n_slices, a.ints[0]));
        } else {
          a = Arg::of(std::vector<double>(n_slices, a.doubles[0]));
        }
      }
      call = with_slices(std::move(call), n_slices);
    }
    // One of the 24 inputs of the tiered solver. The option pair behind them is not corrupted, so
    // K stays correct.
    const int victim = pick(rng) % 24;
    Arg& a = call[victim];
    switch (pick(rng) % 4) {
      case 0:  // shorten
        // Removes between 1 and count elements: from 8 there remain 0 to 7. The guard also keeps
        // the modulo from dividing by zero.
        if (a.count > 0) a.count -= 1 + pick(rng) % a.count;
        break;
      case 1:  // change an int32 value
        // Shifts the value by -4 to 4, which can push a count, threshold or bracket just past its
        // limit or leave it valid.
        if (a.element == ElementClass::real_int32 && a.count > 0) a.ints[pick(rng) % a.count] += pick(rng) % 9 - 4;
        break;
      case 2:  // change the class
        // Only the label changes. The array of the new class was never filled, so the descriptor
        // carries a null pointer with the old count.
        a.element = a.element == ElementClass::real_int32 ? ElementClass::real_double : ElementClass::real_int32;
        break;
      default:  // change a double value
        // The factor -3 changes sign and size, which can break the ascending order of a grid or
        // turn a scalar negative.
        if (a.element == ElementClass::real_double && a.count > 0) a.doubles[pick(rng) % a.count] *= -3.0;
    }
    std::vector<tiered::Inputs> in;
    // A returned breach means the call was refused, and there is nothing to solve.
    if (tiered::bind_inputs(describe(call), 4, in, options)) continue;
    ++accepted;
    // A count shifted to zero can leave a valid call without states, for which in[0] below does
    // not exist.
    if (in.empty()) continue;
    // Outputs of input 1's length, block k for slice k, as the gateway lays them out.
    const std::int64_t block = call[0].count / options.slices;
    // Slice 0 stands for all of them, since the counts are shared.
    const std::int64_t cells = in[0].problem.n_asset * in[0].problem.n_housing;
    test_support::SolutionData out(call[0].count);
    std::vector<PeriodSolution> solutions;
    for (std::size_t k = 0; k < in.size(); ++k) {
      // Views only the first cells elements of block k, so the slices' outputs do not overlap and
      // a longer block keeps its tail.
      const auto part = [&](std::vector<double>& v) { return std::span<double>(v).subspan(k * block, cells); };
      solutions.push_back({part(out.value), part(out.asset_choice), part(out.housing_choice), part(out.decline_flag)});
    }
    // The results are not compared. The check is that the solver runs without touching memory
    // outside the inputs and outputs.
    tiered::solve_periods(solutions, in);
  }
  // Guards against an empty success: if the binder refused nearly everything, the loop would pass
  // without solving. More than a tenth of the 8000 trials must be accepted, those without states
  // included.
  EXPECT_GT(accepted, 800);
}

}  // namespace
}  // namespace lifecycle
