/*
 * Checks how the binders of the plain, screened and tiered period solvers turn a host call into
 * solver inputs, and what they report when a call breaks the contract. A call is built from owned
 * arguments placed by the rows of a solver's interface table, then described as array descriptors
 * and handed to bind_inputs, which returns a breach or fills a vector with one Inputs per slice.
 * Tests typically start from a call that binds, alter an argument and compare the breach's
 * identifier and the start of its message. Bound inputs point into the call's storage, so the call
 * has to outlive any slice whose arrays are looked at. The last test goes one step further and
 * solves whatever the binder accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "interface/solver_binding.hpp"
#include "interface/solver_modules.hpp"
#include "solvers/period_solvers.hpp"
#include "tests/support/solver_fixtures.hpp"

namespace lifecycle {
namespace {

// Shared by all tests here and overwritten from call to call, so a test that needs a value, such
// as options.slices, reads it right after the bind that set it.
CallOptions options;  // receives the options of the calls below

// One host argument: its class and its elements, in storage of exactly its length, so that a
// read past the end is caught by AddressSanitizer.
struct Arg {
  // Selects which storage describe() hands out. It can be changed without touching the storage,
  // which the corruption test uses to present an argument under the wrong class.
  ElementClass element = ElementClass::real_double;
  // The length told to the binder, held apart from the storage: the corruption test lowers it
  // alone.
  std::int64_t count = 0;
  std::unique_ptr<double[]> doubles;
  std::unique_ptr<std::int32_t[]> ints;
  std::string characters;
  std::vector<std::int64_t> dims;  // the host's size vector; empty for none

  // Copies into an array allocated for exactly v.size() elements, because a vector may own spare
  // capacity in which a stray read would go unnoticed. An empty v gives a non-null pointer to no
  // elements. dims stays empty, so an argument has no size vector until a test sets one.
  static Arg of(std::vector<double> v) {
    Arg a;
    a.count = static_cast<std::int64_t>(v.size());
    a.doubles = std::make_unique<double[]>(v.size());
    std::copy(v.begin(), v.end(), a.doubles.get());
    return a;
  }
  // The int32 counterpart of of(), used for counts, thresholds and bracket indices. It fills ints
  // and leaves doubles null, so the element class has to be set along with it.
  static Arg of_int(std::vector<std::int32_t> v) {
    Arg a;
    a.element = ElementClass::real_int32;
    a.count = static_cast<std::int64_t>(v.size());
    a.ints = std::make_unique<std::int32_t[]>(v.size());
    std::copy(v.begin(), v.end(), a.ints.get());
    return a;
  }
  // Keeps the characters in their own field and leaves both numeric arrays null; the count is the
  // number of characters.
  static Arg text(std::string s) {
    Arg a;
    a.element = ElementClass::text;
    a.count = static_cast<std::int64_t>(s.size());
    a.characters = std::move(s);
    return a;
  }
  // The numeric data pointer refers to this Arg's own heap array, so the Arg must live as long as
  // the descriptor is used. If element was switched after construction, the pointer for the new
  // class is null while count keeps its old value.
  ArrayDescriptor describe() const {
    const void* data = element == ElementClass::real_int32 ? static_cast<const void*>(ints.get())
                                                           : static_cast<const void*>(doubles.get());
    return {element, count, element == ElementClass::text ? nullptr : data, characters, dims};
  }
};

// A host call of a solver: its table's inputs, addressed by their rows, then any name-value pairs.
struct Call {
  // Table inputs come first, in table order, and name-value pairs follow. Arg owns its arrays
  // through unique_ptr, so a Call can be moved but not copied; tests therefore build a fresh one
  // for each variation.
  std::vector<Arg> args;
  // Rows are numbered from 1 and args from 0, hence the - 1; at() throws if the call is too short.
  // Just the number is used, so a row taken from another solver's table would address whatever
  // argument stands at that position.
  Arg& operator[](const SolverInput& input) { return args.at(input.number - 1); }
  const Arg& operator[](const SolverInput& input) const { return args.at(input.number - 1); }
  // Relies on the value being appended after its name, as with_slices does. On a call without
  // options this would be the last table input instead.
  Arg& option_value() { return args.back(); }  // of the last name-value pair
};

// The descriptors point into the arrays of `call`, which must therefore stay alive while they, or
// inputs bound from them, are in use.
std::vector<ArrayDescriptor> describe(const Call& call) {
  std::vector<ArrayDescriptor> d;
  for (const Arg& a : call.args) d.push_back(a.describe());
  return d;
}

std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(n); }

// Being consteval, the lookup runs at compile time and has to yield a reference to an object with
// static storage. That is what lets tests bind the result to a constexpr reference and compare
// rows by address.
consteval const SolverInput& screen_input(std::string_view name) { return screen::interface_table.input(name); }
consteval const SolverInput& tiered_input(std::string_view name) { return tiered::interface_table.input(name); }

template <const auto& table>
consteval bool has_input(std::string_view name) {
  // Evaluated at compile time so that call_of can drop, with if constexpr, the assignments for
  // inputs a table does not have.
  for (const SolverInput& input : table.inputs)
    if (input.name == name) return true;
  return false;
}

// A valid call of the solver of `table` for a problem, every input set by name: the shared
// scalars take the problem's values, the thresholds low and high, the transfer inputs the values
// below, and an unread input an array of no class the solvers read.
template <const auto& table>
Call call_of(const test_support::ProblemData& d, std::int32_t low = 0, std::int32_t high = 0) {
  const PeriodProblem& p = d.problem;
  // Arguments start out as empty double arrays. A read input added to a table but not set below
  // would keep that state, and the calls the tests expect to bind would be refused.
  Call c{std::vector<Arg>(table.n_inputs)};
  for (const SolverInput& input : table.inputs)
    if (!input.read) c[input] = Arg{ElementClass::other, 0, nullptr, nullptr, {}, {}};
  c[table.input("continuation")] = Arg::of(d.continuation);
  c[table.input("asset_grid")] = Arg::of(d.asset_grid);
  c[table.input("choice_grid")] = Arg::of(d.choice_grid);
  c[table.input("housing_grid")] = Arg::of(d.housing_grid);
  c[table.input("n_asset")] = Arg::of_int({count_of(d.asset_grid.size())});
  c[table.input("n_choice")] = Arg::of_int({count_of(d.choice_grid.size())});
  c[table.input("n_housing")] = Arg::of_int({count_of(d.housing_grid.size())});
  c[table.input("income")] = Arg::of({p.income});
  c[table.input("gross_return")] = Arg::of({p.gross_return});
  c[table.input("outlay")] = Arg::of({p.outlay});
  c[table.input("moving_cost")] = Arg::of({p.moving_cost});
  c[table.input("sigma")] = Arg::of({p.sigma});
  c[table.input("log_consumption_scale")] = Arg::of({p.log_consumption_scale});
  c[table.input("utility_scale")] = Arg::of({p.utility_scale});
  c[table.input("alpha")] = Arg::of({p.alpha});
  c[table.input("housing_shift")] = Arg::of({p.housing_shift});
  // Bracket indices count from 1: with 4 asset nodes the accepted ones are 1 to 3. There is one
  // index and one weight per choice point.
  c[table.input("bracket_index")] = Arg::of_int(d.bracket_index);
  c[table.input("bracket_weight")] = Arg::of(d.bracket_weight);
  // The screened solver has a single threshold and takes `low` for it; `high` matters to the
  // tiered solver alone, and the plain solver has no row for either.
  if constexpr (has_input<table>("threshold")) c[table.input("threshold")] = Arg::of_int({low});
  if constexpr (has_input<table>("threshold_low")) {
    c[table.input("threshold_low")] = Arg::of_int({low});
    c[table.input("threshold_high")] = Arg::of_int({high});
  }
  if constexpr (has_input<table>("transfer")) {
    c[table.input("transfer")] = Arg::of({0.5});
    c[table.input("log_transfer_factor")] = Arg::of({-0.1});
  }
  if constexpr (has_input<table>("band_transfer")) c[table.input("band_transfer")] = Arg::of({0.25});
  return c;
}

Call screen_call(const test_support::ProblemData& d, std::int32_t threshold) {
  return call_of<screen::interface_table>(d, threshold);
}
Call tiered_call(const test_support::ProblemData& d, std::int32_t low, std::int32_t high) {
  return call_of<tiered::interface_table>(d, low, high);
}

// Input 1 of n elements, each 0.5.
Arg continuation_of(std::size_t n) { return Arg::of(std::vector<double>(n, 0.5)); }
// Takes a double because the case tables below keep their slice count as one: 8 * 3.0 gives 24
// elements, 8 for each of 3 slices.
Arg continuation_block(double n) { return continuation_of(static_cast<std::size_t>(n)); }

// Appends the option 'Slices', k.
Call with_slices(Call call, double k) {
  // The name has to go in before its value, and both after the table's inputs. Appending may move
  // the Arg objects, which invalidates references to them, but their heap arrays keep their
  // addresses, so a data pointer taken earlier still holds.
  call.args.push_back(Arg::text("Slices"));
  call.args.push_back(Arg::of({k}));
  return call;
}

// A solver's table, its Inputs and its binder.
struct PlainSolver {
  // Bundles what the shared templates need from a solver. `bind` is a function pointer, and a
  // pointer does not carry default arguments, so calls through it must spell out the warnings
  // argument that direct calls may leave off.
  static constexpr const auto& table = plain::interface_table;
  using Inputs = plain::Inputs;
  static constexpr auto bind = plain::bind_inputs;
};
struct ScreenSolver {
  static constexpr const auto& table = screen::interface_table;
  using Inputs = screen::Inputs;
  static constexpr auto bind = screen::bind_inputs;
};
struct TieredSolver {
  static constexpr const auto& table = tiered::interface_table;
  using Inputs = tiered::Inputs;
  static constexpr auto bind = tiered::bind_inputs;
};

template <class Solver>
std::optional<ContractBreach> bind_call(const Call& call, std::vector<typename Solver::Inputs>& slices) {
  // An empty optional means the call was accepted. The null last argument stands for the list of
  // warnings, which these callers do not ask for.
  return Solver::bind(describe(call), Solver::table.n_outputs, slices, options, nullptr);
}

// Every per-slice scalar carries its own input number as its value.
template <const auto& table>
Call numbered_scalars(const test_support::ProblemData& d, std::int32_t low, std::int32_t high) {
  // Starts from an ordinary call, so that arrays, counts and thresholds remain acceptable, then
  // gives each scalar a value no other scalar has. Two fields swapped in a binder would thus show
  // up, which equal or similar values could hide. Input 1 is the continuation, so sigma's number
  // cannot be 1, the value its domain rule excludes.
  Call call = call_of<table>(d, low, high);
  for (const SolverInput& input : table.inputs)
    if (input.rule == SolverRule::slice_scalar) call[input] = Arg::of({double(input.number)});
  return call;
}

template <const auto& table>
void expect_numbered_problem(const PeriodProblem& p) {
  // Input numbers are small whole numbers, which a double holds exactly, so plain equality is
  // enough. The extents at the end are those of standard_problem(4, 6, 2): a caller using another
  // problem would have to change them.
  EXPECT_EQ(p.income, table.input("income").number);
  EXPECT_EQ(p.gross_return, table.input("gross_return").number);
  EXPECT_EQ(p.outlay, table.input("outlay").number);
  EXPECT_EQ(p.moving_cost, table.input("moving_cost").number);
  EXPECT_EQ(p.sigma, table.input("sigma").number);
  EXPECT_EQ(p.log_consumption_scale, table.input("log_consumption_scale").number);
  EXPECT_EQ(p.utility_scale, table.input("utility_scale").number);
  EXPECT_EQ(p.alpha, table.input("alpha").number);
  EXPECT_EQ(p.housing_shift, table.input("housing_shift").number);
  EXPECT_EQ(p.n_asset, 4);
  EXPECT_EQ(p.n_choice, 6);
  EXPECT_EQ(p.n_housing, 2);
}

// Every scalar lands in the field of its name.
TEST(SolverBinding, EveryScalarLandsInTheFieldOfItsName) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  std::vector<plain::Inputs> plain_slices;
  // The plain solver's Inputs is itself passed on as the problem, whereas the other two hold
  // theirs in a member called `problem` next to their thresholds and transfers.
  ASSERT_FALSE(bind_call<PlainSolver>(numbered_scalars<plain::interface_table>(d, 0, 0), plain_slices));
  ASSERT_EQ(plain_slices.size(), 1u);
  expect_numbered_problem<plain::interface_table>(plain_slices[0]);

  std::vector<screen::Inputs> screen_slices;
  ASSERT_FALSE(bind_call<ScreenSolver>(numbered_scalars<screen::interface_table>(d, 2, 0), screen_slices));
  ASSERT_EQ(screen_slices.size(), 1u);
  expect_numbered_problem<screen::interface_table>(screen_slices[0].problem);
  EXPECT_EQ(screen_slices[0].threshold, 2);
  EXPECT_EQ(screen_slices[0].transfer, screen_input("transfer").number);
  EXPECT_EQ(screen_slices[0].log_transfer_factor, screen_input("log_transfer_factor").number);

  // Held in a variable, unlike the two calls above, because the last expectation compares the
  // bound housing grid with this call's own array. With a temporary, that array would be gone by
  // then. Equal pointers also show that the grid is viewed and not copied.
  const Call numbered = numbered_scalars<tiered::interface_table>(d, 2, 3);
  std::vector<tiered::Inputs> tiered_slices;
  ASSERT_FALSE(bind_call<TieredSolver>(numbered, tiered_slices));
  ASSERT_EQ(tiered_slices.size(), 1u);
  const tiered::Inputs& in = tiered_slices[0];
  expect_numbered_problem<tiered::interface_table>(in.problem);
  EXPECT_EQ(in.threshold_low, 2);
  EXPECT_EQ(in.threshold_high, 3);
  EXPECT_EQ(in.transfer, tiered_input("transfer").number);
  EXPECT_EQ(in.band_transfer, tiered_input("band_transfer").number);
  EXPECT_EQ(in.log_transfer_factor, tiered_input("log_transfer_factor").number);
  EXPECT_EQ(in.problem.housing_grid.data(), numbered[tiered_input("housing_grid")].doubles.get());
}

// An array of n elements of the class, each 1.
Arg array_of(ElementClass element, std::int64_t n) {
  // n must not be negative, since it becomes a vector size. The value 1 is accepted as a bracket
  // index as well as a plain number.
  return element == ElementClass::real_int32 ? Arg::of_int(std::vector<std::int32_t>(n, 1))
                                             : Arg::of(std::vector<double>(n, 1.0));
}

ElementClass element_of(host_interface::ValueClass value_class) {
  return value_class == host_interface::ValueClass::int32 ? ElementClass::real_int32 : ElementClass::real_double;
}

bool is_array(SolverRule rule) {
  // Lists the rules that are not arrays, so any rule added later counts as one. A new scalar-like
  // rule has to be named here, or the agreement test would expect tooShort for it where the binder
  // says notScalar.
  return rule != SolverRule::count && rule != SolverRule::slice_scalar && rule != SolverRule::slice_threshold &&
         rule != SolverRule::unread;
}

// The table and the binder agree on every input: an unread one may be anything; a read one of the
// other class is refused as badClass, and one element short of what its rule demands as
// notScalar or tooShort, both with a message that starts with its number and name; without
// states to solve no array is read, so every array may be empty.
template <class Solver>
void expect_table_agrees_with_binder() {
  constexpr const auto& table = Solver::table;
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  // Must repeat the sizes given to standard_problem, since the demanded lengths are worked out
  // from these while the binder reads the counts in the call.
  const CallExtents extents{.n_asset = 4, .n_choice = 6, .n_housing = 2};
  std::vector<typename Solver::Inputs> slices;
  // The unaltered call has to bind first; otherwise a refusal further down could come from
  // something other than the altered input.
  ASSERT_FALSE(bind_call<Solver>(call_of<table>(d, 2, 3), slices)) << table.name;
  // Replaces one input of a fresh call and expects the breach to be about that input. rfind(label,
  // 0) == 0 tests for a prefix. A failed ASSERT leaves just this lambda, so the loop goes on to
  // the next input.
  const auto refused = [&](const SolverInput& input, Arg arg, const std::string& reason) {
    Call call = call_of<table>(d, 2, 3);
    call[input] = std::move(arg);
    const std::optional<ContractBreach> breach = bind_call<Solver>(call, slices);
    ASSERT_TRUE(breach) << table.name << " " << input.name << " " << reason;
    EXPECT_EQ(breach->identifier, std::string(table.name) + ":" + reason) << input.name;
    EXPECT_EQ(breach->message.rfind(ArgumentReader::label(input.number, input.name), 0), 0u) << breach->message;
  };
  for (const SolverInput& input : table.inputs) {
    if (!input.read) {
      for (Arg (*anything)() : {+[] { return array_of(ElementClass::real_double, 0); },
                                +[] { return array_of(ElementClass::real_int32, 3); }, +[] { return Arg::text("Slices"); },
                                +[] { return Arg{ElementClass::other, 1, nullptr, nullptr, {}, {}}; }}) {
        Call call = call_of<table>(d, 2, 3);
        call[input] = anything();
        EXPECT_FALSE(bind_call<Solver>(call, slices)) << table.name << " " << input.name;
      }
      continue;
    }
    const ElementClass element = element_of(input.value_class);
    const ElementClass other =
        element == ElementClass::real_int32 ? ElementClass::real_double : ElementClass::real_int32;
    // The wrong-class argument has the full length, so its class is its one error. For the length
    // check one element is taken away: the continuation needs 4 * 2 = 8 and is given 7, while a
    // scalar becomes empty. This needs a demanded length of at least 1, which the non-zero extents
    // provide.
    const std::int64_t length = demanded_length(input.rule, extents);
    refused(input, array_of(other, length), "badClass");
    refused(input, array_of(element, length - 1), is_array(input.rule) ? "tooShort" : "notScalar");
  }

  Call no_states = call_of<table>(d, 0, 0);
  // Zero housing values make 4 * 0 = 0 states. The arrays are then emptied while the other counts
  // stay at 4 and 6, and the call must still bind, yielding no slice. `slices` is reused from the
  // calls above, so finding it empty also shows that nothing from them is left in it.
  no_states[table.input("n_housing")] = Arg::of_int({0});
  for (const SolverInput& input : table.inputs)
    if (is_array(input.rule)) no_states[input] = array_of(element_of(input.value_class), 0);
  EXPECT_FALSE(bind_call<Solver>(no_states, slices)) << table.name;
  EXPECT_TRUE(slices.empty());
}

TEST(SolverBinding, TablesAgreeWithTheBinders) {
  expect_table_agrees_with_binder<PlainSolver>();
  expect_table_agrees_with_binder<ScreenSolver>();
  expect_table_agrees_with_binder<TieredSolver>();
}

TEST(SolverBinding, ReportsEachBreachOfTheContract) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  struct Case {
    const char* what;
    const SolverInput* input;  // of the screened solver, to replace; null for none
    // A function rather than an Arg, since an Arg cannot be copied out of a constant table; it
    // makes a new argument when the case runs.
    Arg (*replacement)();
    int requested_outputs;
    const char* reason;
    // Compared as a prefix, so a row may quote just the beginning of the message. An empty string
    // checks the input's label alone.
    const char* message_start;  // after the input's label
  };
  // The base call has 4 asset nodes, 6 choice points, 2 housing values and threshold 3. So the
  // continuation needs 8 elements and is refused with 7, bracket index 4 exceeds the limit of 3,
  // and threshold 7 exceeds 6 choice points. Rows normally break one rule; the class rows keep the
  // element count of a scalar, so that the class is what gets reported.
  const Case cases[] = {
      {"n_asset as double", &screen_input("n_asset"), [] { return Arg::of({4.0}); }, 4, "badClass",
       " must be a real int32 scalar"},
      {"n_choice of zero", &screen_input("n_choice"), [] { return Arg::of_int({0}); }, 4, "badCount",
       " must be at least 1 when there are states to solve, it is 0"},
      {"one asset node", &screen_input("n_asset"), [] { return Arg::of_int({1}); }, 4, "badCount",
       " must be at least 2"},
      {"negative housing count", &screen_input("n_housing"), [] { return Arg::of_int({-1}); }, 4, "badCount",
       " must be at least 0, it is -1"},
      {"short continuation", &screen_input("continuation"), [] { return Arg::of(std::vector<double>(7)); }, 4,
       "tooShort", " must be a real double array of at least 8 elements, it has 7"},
      {"short brackets", &screen_input("bracket_index"), [] { return Arg::of_int({1, 1}); }, 4, "tooShort", ""},
      {"bracket on the last node", &screen_input("bracket_index"), [] { return Arg::of_int({1, 1, 1, 4, 1, 1}); },
       4, "badIndex", " element 4 is 4; it must lie in 1 .. n_asset - 1 = 3"},
      {"bracket of zero", &screen_input("bracket_index"), [] { return Arg::of_int({0, 1, 1, 1, 1, 1}); }, 4,
       "badIndex", " element 1 is 0"},
      {"descending choice grid", &screen_input("choice_grid"), [] { return Arg::of({0, 1, 3, 2, 4, 5}); }, 4,
       "notAscending", " must be ascending"},
      {"threshold above n_choice", &screen_input("threshold"), [] { return Arg::of_int({7}); }, 4, "badThreshold",
       " is 7; it must lie in 0 .. n_choice = 0 .. 6"},
      {"negative threshold", &screen_input("threshold"), [] { return Arg::of_int({-1}); }, 4, "badThreshold",
       " is -1"},
      {"complex or sparse scalar", &screen_input("sigma"), [] { return Arg{ElementClass::other, 1, nullptr, nullptr, {}, {}}; },
       4, "badClass", " must be a real double scalar"},
      {"empty scalar", &screen_input("income"), [] { return Arg::of({}); }, 4, "notScalar",
       " must be a real double scalar"},
      {"five outputs", nullptr, nullptr, 5, "nlhs", "the call returns at most 4 outputs, 5 were requested"},
  };
  for (const Case& c : cases) {
    Call call = screen_call(d, 3);
    if (c.input) call[*c.input] = c.replacement();
    std::vector<screen::Inputs> in;
    const std::optional<ContractBreach> breach = screen::bind_inputs(describe(call), c.requested_outputs, in, options);
    ASSERT_TRUE(breach) << c.what;
    EXPECT_EQ(breach->identifier, std::string(screen::module_name) + ":" + c.reason) << c.what;
    // A breach that belongs to no input, such as too many outputs, has no label in front, so its
    // message must begin with message_start itself.
    const std::string start = (c.input ? ArgumentReader::label(c.input->number, c.input->name) : "") + c.message_start;
    EXPECT_EQ(breach->message.rfind(start, 0), 0u) << c.what << ": " << breach->message;
  }
  // Dropping the last argument leaves one fewer than the table has. The binder must report the
  // count itself, not complain about the input that is absent.
  Call short_call = screen_call(d, 3);
  short_call.args.pop_back();
  std::vector<screen::Inputs> in;
  const std::optional<ContractBreach> breach = screen::bind_inputs(describe(short_call), 4, in, options);
  EXPECT_EQ(breach->identifier, "period_solve_screen:nrhs");
  EXPECT_EQ(breach->message, "the call takes " + std::to_string(screen::n_inputs) +
                                 " inputs, optionally followed by name-value pairs; " +
                                 std::to_string(screen::n_inputs - 1) + " were given");
}

TEST(SolverBinding, ThresholdsOfTheTieredSolverAreOrdered) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  std::vector<tiered::Inputs> in;
  // The accepted thresholds satisfy 0 <= low <= high <= n_choice = 6. Here both ends of the range
  // are allowed, and next an equal pair. After that, 4 over 3 is charged to threshold_low, whose
  // upper limit is the other threshold, and 7 breaks the limit set by the choice points.
  EXPECT_FALSE(tiered::bind_inputs(describe(tiered_call(d, 0, 6)), 4, in, options));
  EXPECT_FALSE(tiered::bind_inputs(describe(tiered_call(d, 3, 3)), 4, in, options));
  constexpr const SolverInput& low = tiered_input("threshold_low");
  EXPECT_EQ(tiered::bind_inputs(describe(tiered_call(d, 4, 3)), 4, in, options)->message,
            ArgumentReader::label(low.number, low.name) + " is 4; it must lie in 0 .. threshold_high = 0 .. 3");
  EXPECT_EQ(tiered::bind_inputs(describe(tiered_call(d, 0, 7)), 4, in, options)->identifier,
            "period_solve_tiered:badThreshold");
}

// With 'Slices', K slice k views block k of input 1 and takes value k of every per-call scalar
// given K values, the one value of every scalar given once; grids and counts are shared.
TEST(SolverBinding, SlicesGiveEachSliceItsBlockAndItsOwnScalars) {
  test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  Call call = tiered_call(d, 0, 0);
  // Three blocks of 10 where the 4 * 2 states need 8. The surplus tells the two possible strides
  // apart: slice 1 has to start at element 10, the block length, and not at element 8, the number
  // of states.
  std::vector<double> continuation(3 * 10);
  for (std::size_t i = 0; i < continuation.size(); ++i) continuation[i] = double(i);
  call[tiered_input("continuation")] = Arg::of(continuation);  // blocks of 10, of which the first 8 are read
  // Read together with the next line as pairs per slice, (0, 3), (1, 4) and (2, 6), which all keep
  // low <= high <= 6.
  call[tiered_input("threshold_low")] = Arg::of_int({0, 1, 2});
  call[tiered_input("threshold_high")] = Arg::of_int({3, 4, 6});
  // Slice k's value of a per-slice scalar is its input number + 0.25 k; sigma has one value for all.
  constexpr const SolverInput& shared = tiered_input("sigma");
  // Offsets are quarters, which a double represents exactly, so the results can be compared with
  // plain equality. They stay below 1, so values of different inputs cannot coincide in any slice.
  for (const SolverInput& input : tiered::interface_table.inputs)
    if (input.rule == SolverRule::slice_scalar)
      call[input] = Arg::of({input.number + 0.0, input.number + 0.25, input.number + 0.5});
  // Has to come after the loop, which also gave sigma three values; this puts it back to a single
  // one that the three slices must share.
  call[shared] = Arg::of({14.0});
  // Taken before the call is moved into `batch`. The move passes on ownership of the array without
  // relocating it, so the address still serves for the comparisons below. `batch` in turn keeps
  // the array alive while the slices view it.
  const double* input_1 = call[tiered_input("continuation")].doubles.get();
  const Call batch = with_slices(std::move(call), 3);
  std::vector<tiered::Inputs> slices;
  const std::optional<ContractBreach> breach = tiered::bind_inputs(describe(batch), 4, slices, options);
  ASSERT_FALSE(breach) << breach->message;
  EXPECT_EQ(options.slices, 3);
  ASSERT_EQ(slices.size(), 3u);
  using Field = double (*)(const tiered::Inputs&);
  // Pairs a table row with a reader for the field it should reach. The list is written by hand, so
  // a scalar added to the tiered table goes unchecked here until it gets an entry.
  const std::pair<const SolverInput&, Field> fields[] = {
      {tiered_input("income"), [](const tiered::Inputs& in) { return in.problem.income; }},
      {tiered_input("log_consumption_scale"), [](const tiered::Inputs& in) { return in.problem.log_consumption_scale; }},
      {tiered_input("gross_return"), [](const tiered::Inputs& in) { return in.problem.gross_return; }},
      {tiered_input("transfer"), [](const tiered::Inputs& in) { return in.transfer; }},
      {tiered_input("band_transfer"), [](const tiered::Inputs& in) { return in.band_transfer; }},
      {tiered_input("sigma"), [](const tiered::Inputs& in) { return in.problem.sigma; }},
      {tiered_input("outlay"), [](const tiered::Inputs& in) { return in.problem.outlay; }},
      {tiered_input("utility_scale"), [](const tiered::Inputs& in) { return in.problem.utility_scale; }},
      {tiered_input("alpha"), [](const tiered::Inputs& in) { return in.problem.alpha; }},
      {tiered_input("housing_shift"), [](const tiered::Inputs& in) { return in.problem.housing_shift; }},
      {tiered_input("moving_cost"), [](const tiered::Inputs& in) { return in.problem.moving_cost; }},
      {tiered_input("log_transfer_factor"), [](const tiered::Inputs& in) { return in.log_transfer_factor; }},
  };
  for (std::size_t k = 0; k < slices.size(); ++k) {
    const tiered::Inputs& in = slices[k];
    // Pointer equality shows that a slice views the caller's array in place. The size checked next
    // is 8, the states, although the blocks are 10 long.
    EXPECT_EQ(in.problem.continuation.data(), input_1 + 10 * k);
    EXPECT_EQ(in.problem.continuation.size(), 8u);
    EXPECT_EQ(in.threshold_low, std::int32_t(k));
    EXPECT_EQ(in.threshold_high, std::vector<std::int32_t>({3, 4, 6})[k]);
    EXPECT_EQ(in.problem.housing_grid.data(), slices[0].problem.housing_grid.data());
    EXPECT_EQ(in.problem.n_choice, 6);
    // Rows are compared by address: `input` and `shared` refer to the same table entry just for
    // sigma. For the others slice 2, for example, expects the input number plus 0.5.
    for (const auto& [input, field] : fields)
      EXPECT_EQ(field(in), &input == &shared ? 14.0 : input.number + 0.25 * k) << input.name << ", slice " << k;
  }
}


TEST(SolverBinding, ReportsEachBreachOfTheSlicesContract) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);  // 8 states, 6 choice points
  constexpr const SolverInput& continuation = screen_input("continuation");
  constexpr const SolverInput& income = screen_input("income");
  constexpr const SolverInput& threshold = screen_input("threshold");
  constexpr const SolverInput& log_transfer_factor = screen_input("log_transfer_factor");
  struct Case {
    const char* what;
    // Runs after 'Slices', 3 has been appended, so option_value() refers to K here.
    void (*change)(Call&);      // of the screened solver's call with 'Slices', 3
    const char* reason;         // nullptr: accepted
    const SolverInput* input;   // the input the message starts with; null for the option
    std::string message_start;  // after the input's label
  };
  const std::string bad_k = "the value of option 'Slices'";
  // The base call's continuation has 8 elements, enough for one slice but not divisible by 3, so
  // rows about other inputs first enlarge it to 24. The size rows work by division: 27 / 3 = 9 per
  // slice is accepted, 23 does not divide and is badSize, 21 / 3 = 7 is below 8 and is tooShort.
  // The rows with a bad K leave the 8 elements alone, which shows that the option is judged before
  // any length that depends on it.
  const Case cases[] = {
      {"K blocks of exactly n_asset * n_housing", [](Call& c) { c[continuation] = continuation_of(24); }, nullptr,
       nullptr, ""},
      {"longer blocks, K incomes and thresholds up to n_choice",
       [](Call& c) {
         c[continuation] = continuation_of(27);
         c[income] = Arg::of({1.0, 2.0, 3.0});
         c[threshold] = Arg::of_int({0, 6, 2});
       },
       nullptr, nullptr, ""},
      {"K as int32",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c.option_value() = Arg::of_int({3});
       },
       nullptr, nullptr, ""},
      {"input 1 one element short", [](Call& c) { c[continuation] = continuation_of(23); }, "badSize", &continuation,
       " must hold K = 3 slices of equal length, it has 23 elements"},
      {"blocks one element short", [](Call& c) { c[continuation] = continuation_of(21); }, "tooShort", &continuation,
       " must hold at least 8 elements per slice, K = 3 slices; it has 7 per slice"},
      {"income of 2 values",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c[income] = Arg::of({1.0, 2.0});
       },
       "badSize", &income, " must hold 1 or K = 3 values, it has 2"},
      {"empty log_transfer_factor",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c[log_transfer_factor] = Arg::of({});
       },
       "badSize", &log_transfer_factor, " must hold 1 or K = 3 values, it has 0"},
      {"threshold of 4 values",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c[threshold] = Arg::of_int({1, 1, 1, 1});
       },
       "badSize", &threshold, " must hold 1 or K = 3 values, it has 4"},
      {"thresholds as doubles",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c[threshold] = Arg::of({1.0, 1.0, 1.0});
       },
       "badClass", &threshold, " must be a real int32 scalar or a vector of K values"},
      {"threshold of slice 2 above n_choice",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c[threshold] = Arg::of_int({1, 7, 2});
       },
       "badThreshold", &threshold, " of slice 2 is 7; it must lie in 0 .. n_choice = 0 .. 6"},
      {"shared threshold below 0",
       [](Call& c) {
         c[continuation] = continuation_of(24);
         c[threshold] = Arg::of_int({-1});
       },
       "badThreshold", &threshold, " of slice 1 is -1"},
      {"K of 0, reported before the inputs whose lengths depend on it",
       [](Call& c) {
         c[income] = Arg::of({1.0, 2.0});
         c.option_value() = Arg::of({0.0});
       },
       "badOption", nullptr,
       bad_k + " (input " + std::to_string(screen::n_inputs + 2) + ") must be a whole number from 1 to 2147483647"},
      {"negative K", [](Call& c) { c.option_value() = Arg::of({-2.0}); }, "badOption", nullptr, bad_k},
      {"fractional K", [](Call& c) { c.option_value() = Arg::of({2.5}); }, "badOption", nullptr, bad_k},
      {"K of 2^31", [](Call& c) { c.option_value() = Arg::of({2147483648.0}); }, "badOption", nullptr, bad_k},
      {"K as text", [](Call& c) { c.option_value() = Arg::text("3"); }, "badOption", nullptr, bad_k},
  };
  for (const Case& c : cases) {
    Call call = with_slices(screen_call(d, 3), 3);
    c.change(call);
    std::vector<screen::Inputs> slices;
    const std::optional<ContractBreach> breach = screen::bind_inputs(describe(call), 4, slices, options);
    // A row without a reason is an accepted call, which must yield as many slices as K, even where
    // K was given as int32.
    if (!c.reason) {
      EXPECT_FALSE(breach) << c.what << ": " << breach->message;
      EXPECT_EQ(slices.size(), 3u) << c.what;
      continue;
    }
    ASSERT_TRUE(breach) << c.what;
    EXPECT_EQ(breach->identifier, std::string(screen::module_name) + ":" + c.reason) << c.what;
    // Breaches of the option have no input row, so their expected text starts with bad_k instead
    // of a label.
    const std::string start = (c.input ? ArgumentReader::label(c.input->number, c.input->name) : "") + c.message_start;
    EXPECT_EQ(breach->message.rfind(start, 0), 0u) << c.what << ": " << breach->message;
  }
  // Without the option a vector is no scalar, and the message names the option; input 1 is one
  // slice whatever its length.
  Call single = screen_call(d, 3);
  // Three incomes are fine with K = 3 but not without the option, where the message has to suggest
  // it with the number of values found. An empty income, tried next, gets the plain message, since
  // no K would fit it.
  single[income] = Arg::of({1.0, 2.0, 3.0});
  std::vector<screen::Inputs> slices;
  EXPECT_EQ(screen::bind_inputs(describe(single), 4, slices, options)->message,
            ArgumentReader::label(income.number, income.name) +
                " must be a real double scalar; it has 3 values: give 'Slices', 3 to solve 3 slices");
  single[income] = Arg::of({});
  EXPECT_EQ(screen::bind_inputs(describe(single), 4, slices, options)->message,
            ArgumentReader::label(income.number, income.name) + " must be a real double scalar");
  single = screen_call(d, 3);
  // The same 21 elements are refused above as three slices of 7. Taken as one slice they exceed
  // the 8 needed, so the call binds.
  single[continuation] = continuation_of(21);
  EXPECT_FALSE(screen::bind_inputs(describe(single), 4, slices, options));
  EXPECT_EQ(slices.size(), 1u);
}

// The tiered solver's input of that name, found at run time.
const SolverInput& tiered_input_named(std::string_view name) {
  // The case tables hold their names as run-time strings, which the consteval lookups cannot take.
  // A misspelt name throws and so fails the test, rather than leaving a row silently skipped.
  for (const SolverInput& row : tiered::interface_table.inputs)
    if (row.name == name) return row;
  throw std::logic_error(std::string(name));
}

// Sets a double input to the given values.
void set_values(Call& call, const SolverInput& input, std::vector<double> values) { call[input] = Arg::of(values); }

// Every domain rule from both sides, on the tiered solver (which takes every input): a value for
// which the model's formulas have none is badValue naming the input (and the element or slice),
// the value and the rule; the value just inside is accepted. Housing values are 1 and 3.
TEST(SolverBinding, ReportsValuesOutsideTheModelsDomain) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  const double nan = std::nan(""), inf = INFINITY;
  struct Case {
    const char* input;
    std::vector<double> values;
    const char* message;  // after the input's label; null: accepted
    // Held as a double because it is handed on as the option's value. With 1 the option is left
    // out altogether.
    double slices = 1;
  };
  const std::vector<double> choices{0, 10, 20, 30, 40, 50};
  // The limits follow from the problem's data: the smallest housing value is 1, so a shift of -1
  // gives 0 and is refused, while -0.999 leaves 0.001 and is accepted. For slices, a single bad
  // value must be reported with its 1-based position, as with sigma 2, 1, 3, where slice 2 is
  // named. The asset grid 0, 10, Inf, 50 is also out of order, yet badValue is what has to be
  // reported.
  const Case cases[] = {
      {"sigma", {1.0}, " is 1; it must be finite and other than 1: the utility divides by 1 - sigma"},
      {"sigma", {nan}, " is NaN; it must be finite and other than 1"},
      {"sigma", {-inf}, " is -Inf; it must be finite"},
      {"sigma", {0.999}, nullptr},
      {"sigma", {0.0}, nullptr},
      {"sigma", {-2.0}, nullptr},
      {"sigma", {2.0, 1.0, 3.0}, " of slice 2 is 1; it must be finite and other than 1", 3},
      {"housing_shift", {-1.0},
       " is -1; it must be finite, and h + housing_shift above 0 for every housing value h: the utility takes the "
       "power 1 - alpha of it (housing_grid element 1 is 1, so h + housing_shift is 0)"},
      {"housing_shift", {-0.999}, nullptr},
      {"housing_shift", {0.0}, nullptr},
      {"housing_shift", {inf}, " is Inf; it must be finite"},
      {"housing_shift", {0.5, -2.0}, " of slice 2 is -2; it must be finite", 2},
      {"utility_scale", {0.0}, " is 0; it must be finite and above 0"},
      {"utility_scale", {-1.2}, " is -1.2; it must be finite and above 0"},
      {"utility_scale", {inf}, " is Inf; it must be finite and above 0"},
      {"utility_scale", {1e-300}, nullptr},
      {"gross_return", {-0.01}, " is -0.01; a gross factor on assets must be finite and at least 0"},
      {"gross_return", {nan}, " is NaN; a gross factor"},
      {"gross_return", {0.0}, nullptr},
      {"income", {-5.0}, nullptr},
      {"income", {nan}, " is NaN; it must be finite"},
      {"outlay", {-2.0}, nullptr},
      {"outlay", {inf}, " is Inf; it must be finite"},
      {"moving_cost", {-1.0}, nullptr},
      {"moving_cost", {nan}, " is NaN; it must be finite"},
      {"log_consumption_scale", {-3.0}, nullptr},
      {"log_consumption_scale", {-inf}, " is -Inf; it must be finite"},
      {"alpha", {1.0}, nullptr},
      {"alpha", {nan}, " is NaN; it must be finite"},
      {"transfer", {-1.0}, nullptr},
      {"transfer", {inf}, " is Inf; it must be finite"},
      {"band_transfer", {-0.5}, nullptr},
      {"band_transfer", {nan}, " is NaN; it must be finite"},
      {"log_transfer_factor", {0.0}, nullptr},
      {"log_transfer_factor", {1.0, nan}, " of slice 2 is NaN; it must be finite", 2},
      {"asset_grid", {0, 10, inf, 50}, " element 3 is Inf; every asset node must be finite"},
      {"asset_grid", {-20, -10, 0, 10}, nullptr},
      {"housing_grid", {1, nan}, " element 2 is NaN; every housing value must be finite"},
      {"choice_grid", {0, 10, 20, 30, 40, inf}, " element 6 is Inf; every choice point must be finite"},
      {"bracket_weight", {0, 0.5, nan, 0, 0, 0}, " element 3 is NaN; every bracket weight must be finite"},
      {"bracket_weight", {-0.5, 1.5, 2, 0, 0, 0}, nullptr},  // extrapolation is allowed
      {"continuation", {-inf, 0, 0, 0, 0, 0, 0, nan}, nullptr},  // not checked: -Inf marks a ruled-out state
  };
  for (const Case& c : cases) {
    const SolverInput& input = tiered_input_named(c.input);
    Call call = tiered_call(d, 2, 4);
    // Three slices need 3 * 8 = 24 elements; with the 8 of the base call the binder would report
    // the continuation's size and not the value under test.
    if (c.slices > 1) call[tiered_input("continuation")] = continuation_block(8 * c.slices);
    set_values(call, input, c.values);
    if (c.slices > 1) call = with_slices(std::move(call), c.slices);
    std::vector<tiered::Inputs> slices;
    const std::optional<ContractBreach> breach = tiered::bind_inputs(describe(call), 4, slices, options);
    const std::string what = std::string(c.input) + " = " + ArgumentReader::value_text(c.values.back());
    if (c.message == nullptr) {
      EXPECT_FALSE(breach) << what << ": " << breach->message;
      continue;
    }
    ASSERT_TRUE(breach) << what;
    EXPECT_EQ(breach->identifier, "period_solve_tiered:badValue") << what;
    const std::string start = ArgumentReader::label(input.number, input.name) + c.message;
    EXPECT_EQ(breach->message.rfind(start, 0), 0u) << what << ": " << breach->message;
  }
  // Without states to solve no value is used, so none is checked.
  Call no_states = tiered_call(d, 0, 0);
  // Sigma is 1 here, which is refused above when there are states; with no housing values the same
  // call has to bind.
  no_states[tiered_input("n_housing")] = Arg::of_int({0});
  set_values(no_states, tiered_input("sigma"), {1.0});
  std::vector<tiered::Inputs> slices;
  EXPECT_FALSE(tiered::bind_inputs(describe(no_states), 4, slices, options));
}

// Size vectors that contradict the counts warn (shapeMismatch, naming the input, its size and the
// expected one) and bind as before; flat vectors and the documented shapes are silent, and so is a
// host that gives no size vector.
TEST(SolverBinding, WarnsOfShapesThatContradictTheCounts) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);  // n_asset 4, n_housing 2
  struct Case {
    const char* input;
    std::vector<std::int64_t> dims;
    const char* warning;  // after the input's label; null: silent
    double slices = 1;
  };
  // In rows with a size vector, the product of the sizes equals the number of elements, so just
  // the arrangement can be at odds with the counts. It matters because the data is read with
  // leading dimension 4: in a column-major 2 x 4 array the third element heads the second column,
  // but it is read as the third asset node of the first housing value. With K = 3, a leading size
  // of 4 or 8 is silent, and 6 x 4 warns although it also holds 24 elements.
  const Case cases[] = {
      {"continuation", {2, 4}, " is 2 x 4, not n_asset x n_housing = 4 x 2 or a vector; it is read with leading "
                               "dimension n_asset = 4"},
      {"continuation", {8, 1}, nullptr},
      {"continuation", {1, 8}, nullptr},
      {"continuation", {4, 2}, nullptr},
      {"continuation", {4, 2, 1, 1}, nullptr},
      {"continuation", {4, 1, 2}, nullptr},
      {"continuation", {}, nullptr},
      {"continuation", {4, 2, 3}, nullptr, 3},
      {"continuation", {4, 6}, nullptr, 3},
      {"continuation", {8, 3}, nullptr, 3},  // a column per slice
      {"continuation", {24}, nullptr, 3},
      {"continuation", {2, 4, 3}, " is 2 x 4 x 3, not n_asset x n_housing x K = 4 x 2 x 3", 3},
      {"continuation", {6, 4}, " is 6 x 4, not n_asset x n_housing x K", 3},
      {"asset_grid", {2, 2}, " is 2 x 2, not a vector of n_asset = 4 elements"},
      {"asset_grid", {1, 4}, nullptr},
      {"choice_grid", {3, 2}, " is 3 x 2, not a vector of n_choice = 6 elements"},
      {"housing_grid", {1, 2, 1}, nullptr},
      {"bracket_index", {2, 3}, " is 2 x 3, not a vector of n_choice = 6 elements"},
      {"bracket_weight", {6, 1}, nullptr},
      {"income", {1, 3}, nullptr, 3},
      {"transfer", {3, 1}, nullptr, 3},
  };
  for (const Case& c : cases) {
    const SolverInput& input = tiered_input_named(c.input);
    Call call = tiered_call(d, 2, 4);
    if (c.slices > 1) {
      call[tiered_input("continuation")] = continuation_block(8 * c.slices);
      // The size vectors 1 x 3 and 3 x 1 describe three values, so a per-slice scalar needs as
      // many here; the call_of value would be one.
      if (input.rule == SolverRule::slice_scalar) set_values(call, input, std::vector<double>(c.slices, 0.5));
      call = with_slices(std::move(call), c.slices);
    }
    // Set last, because assigning a new Arg, as the lines above may do, would reset the size
    // vector to empty.
    call[input].dims = c.dims;
    std::vector<tiered::Inputs> slices;
    std::vector<ContractBreach> warnings;
    const std::optional<ContractBreach> breach = tiered::bind_inputs(describe(call), 4, slices, options, &warnings);
    const std::string what = std::string(c.input) + " " + ArgumentReader::size_text(c.dims);
    ASSERT_FALSE(breach) << what << ": " << breach->message;
    // A warning does not stop the binding: the slices have to be there whether or not the shape
    // was questioned.
    EXPECT_EQ(slices.size(), static_cast<std::size_t>(c.slices)) << what;
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << what << ": " << warnings[0].message;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << what;
    EXPECT_EQ(warnings[0].identifier, "period_solve_tiered:shapeMismatch") << what;
    const std::string start = ArgumentReader::label(input.number, input.name) + c.warning;
    EXPECT_EQ(warnings[0].message.rfind(start, 0), 0u) << what << ": " << warnings[0].message;
  }
  // A call that fails hands on no warning.
  Call failing = tiered_call(d, 2, 4);
  // This shape alone gives a warning, as the first row above shows. Together with the sigma that
  // is refused, the breach has to come back and the list has to stay empty.
  failing[tiered_input("continuation")].dims = {2, 4};
  failing[tiered_input("sigma")] = Arg::of({1.0});
  std::vector<tiered::Inputs> slices;
  std::vector<ContractBreach> warnings;
  EXPECT_TRUE(tiered::bind_inputs(describe(failing), 4, slices, options, &warnings));
  EXPECT_TRUE(warnings.empty());
}

// An option name at the end of the call without its value says so, in every solver.
TEST(SolverBinding, AnOptionWithoutItsValueSaysSo) {
  const test_support::ProblemData d = test_support::standard_problem(4, 6, 2);
  Call call = screen_call(d, 3);
  // The screened table has 22 inputs, so a lone name is input 23. Further down the complete
  // 'Slices' pair takes 23 and 24, which puts the second name at 25. These numbers are written out
  // in the expected texts and have to follow any change in the table's length.
  call.args.push_back(Arg::text("Threads"));
  std::vector<screen::Inputs> slices;
  const std::optional<ContractBreach> breach = screen::bind_inputs(describe(call), 4, slices, options);
  ASSERT_TRUE(breach);
  EXPECT_EQ(breach->identifier, "period_solve_screen:nrhs");
  EXPECT_EQ(breach->message, "'Threads' (input 23) needs a value: inputs after the 22 of the table are name-value "
                             "pairs");
  call = with_slices(screen_call(d, 3), 1);
  call.args.push_back(Arg::text("Slices"));
  EXPECT_EQ(screen::bind_inputs(describe(call), 4, slices, options)->message.rfind("'Slices' (input 25) needs a value", 0),
            0u);
}

// Random corruptions of valid calls, of one slice and of several: whatever the binder accepts must
// be solvable within the arrays given (the storage is exactly sized, so the sanitizer build
// catches any stray read or write).
TEST(SolverBinding, AcceptedCallsStayInsideTheirArrays) {
  // The fixed seed makes a failure repeatable with a given standard library. The values drawn
  // through uniform_int_distribution may differ between libraries, so no exact count of accepted
  // calls can be relied on.
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  int accepted = 0;
  for (int trial = 0; trial < 8000; ++trial) {
    test_support::ProblemData d = test_support::random_problem(rng);
    const auto n_choice = static_cast<std::int32_t>(d.choice_grid.size());
    // Thirds and halves of n_choice keep low <= high <= n_choice for any size, for instance 2 and
    // 3 of 6, so the call is in order before it is corrupted.
    Call call = tiered_call(d, n_choice / 3, n_choice / 2);
    // The first 4000 trials solve one slice without the option, the rest 2 to 4 slices with it.
    const int n_slices = trial < 4000 ? 1 : 2 + pick(rng) % 3;
    if (n_slices > 1) {
      // K blocks of input 1, and K values for some per-call scalars.
      const std::size_t block = d.continuation.size() + pick(rng) % 2;
      // A block is either exactly as long as the states or one element longer, so that strides
      // with and without surplus are both exercised.
      std::vector<double> blocks(n_slices * block, 1.0);
      call[tiered_input("continuation")] = Arg::of(blocks);
      for (const SolverInput& input : tiered::interface_table.inputs) {
        if (input.rule != SolverRule::slice_scalar && input.rule != SolverRule::slice_threshold) continue;
        // About half of the per-slice inputs keep their single value, which mixes shared and
        // per-slice scalars within one call.
        if (pick(rng) % 2) continue;
        Arg& a = call[input];
        if (a.element == ElementClass::real_int32) {
          a = Arg::of_int(std::vector<std::int32_t>(n_slices, a.ints[0]));
        } else {
          a = Arg::of(std::vector<double>(n_slices, a.doubles[0]));
        }
      }
      call = with_slices(std::move(call), n_slices);
    }
    // Picked among the table's inputs, so the 'Slices' pair itself stays intact. The reference is
    // taken after with_slices, whose appending may have moved the arguments.
    Arg& a = call.args[pick(rng) % tiered::n_inputs];
    switch (pick(rng) % 4) {
      case 0:  // shorten
        // Takes away 1 up to all of the elements: a count of 8 ends between 0 and 7. Just the
        // reported length changes; the storage stays as it was.
        if (a.count > 0) a.count -= 1 + pick(rng) % a.count;
        break;
      case 1:  // change an int32 value
        // The change lies between -4 and 4 and can be 0. It may hit a count, a threshold or a
        // bracket index, the values that steer where the solver reads.
        if (a.element == ElementClass::real_int32 && a.count > 0) a.ints[pick(rng) % a.count] += pick(rng) % 9 - 4;
        break;
      case 2:  // change the class
        // No storage exists for the new class, so describe() passes a null pointer with the old
        // count. If the input is one the solver reads, the binder has to refuse it by class.
        a.element = a.element == ElementClass::real_int32 ? ElementClass::real_double : ElementClass::real_int32;
        break;
      default:  // change a double value
        if (a.element == ElementClass::real_double && a.count > 0) a.doubles[pick(rng) % a.count] *= -3.0;
    }
    std::vector<tiered::Inputs> in;
    // A refusal is a fine result here and ends the trial; what follows concerns calls that were
    // let through.
    if (tiered::bind_inputs(describe(call), 4, in, options)) continue;
    ++accepted;
    // Accepted calls can have no states, for instance when a count was lowered to 0. There is then
    // no in[0] to take sizes from.
    if (in.empty()) continue;
    // Outputs of input 1's length, block k for slice k, as the gateway lays them out.
    const std::int64_t block = call[tiered_input("continuation")].count / options.slices;
    // Taken from the bound problem and not from `d`, since a corrupted count may have been
    // accepted with another value. The first slice speaks for all, as the counts are shared.
    const std::int64_t cells = in[0].problem.n_asset * in[0].problem.n_housing;
    test_support::SolutionData out(call[tiered_input("continuation")].count);
    std::vector<PeriodSolution> solutions;
    for (std::size_t k = 0; k < in.size(); ++k) {
      // A slice's span starts at its block but covers just its states: with blocks of 9 and 8
      // states, slice 2 gets elements 18 to 25. The spans view `out`, which has to outlive the
      // solve.
      const auto part = [&](std::vector<double>& v) { return std::span<double>(v).subspan(k * block, cells); };
      solutions.push_back({part(out.value), part(out.asset_choice), part(out.housing_choice), part(out.decline_flag)});
    }
    tiered::solve_periods(solutions, in);
  }
  // More than a tenth of the 8000 trials must get through, or the test would say little about
  // accepted calls.
  EXPECT_GT(accepted, 800);
}

}  // namespace
}  // namespace lifecycle
