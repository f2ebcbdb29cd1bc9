// The C interface (include/lifecycle_core.h) over the host-free interface layer: each call binds
// its inputs through the module's binder, as the MEX gateways do, allocates the outputs, runs the
// computation with the caller's interrupt hook, and turns every failure into a result. No C++
// exception leaves this file.
#include "lifecycle_core.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface/call_failure.hpp"
#include "interface/cohort_binding.hpp"
#include "interface/cohort_outputs.hpp"
#include "interface/solver_modules.hpp"
#include "interface/solver_outputs.hpp"
#include "kernels/exact_exp.hpp"
#include "simulator/cohort_run.hpp"
#include "simulator/panel.hpp"
#include "threads/parked_threads.hpp"
#include "threads/worker_team.hpp"

namespace lifecycle::capi {
namespace {

// An output in storage of std::malloc, so that a caller who takes it frees it with lifecycle_free.
struct Output {
  // Owned by the lifecycle_result that holds this Output, and null once
  // lifecycle_result_take_output has handed the storage to the caller. The struct has no
  // destructor, so copying or moving it frees nothing.
  double* data = nullptr;
  // The product of dims, in doubles rather than bytes. It keeps its value after the data is taken.
  std::int64_t count = 0;
  std::vector<std::int64_t> dims;
};

}  // namespace
}  // namespace lifecycle::capi

// One call's outcome, handed out only by pointer: it is the sole owner of its outputs' storage, so
// a copy would free the same blocks a second time.
struct lifecycle_result {
  // Stays false until call_module has seen run_module return without a breach, so a result
  // abandoned at an earlier point reads as a failure.
  bool ok = false;
  // Its identifier and message are fixed-size buffers inside the result, which lets
  // out_of_memory_result fill them without allocating.
  lifecycle::CallFailure failure;
  std::vector<lifecycle::capi::Output> outputs;
  std::vector<lifecycle::ContractBreach> warnings;

  ~lifecycle_result() {
    // An output already taken has null data here, and std::free ignores null, so the caller's
    // block survives the result.
    for (lifecycle::capi::Output& o : outputs) std::free(o.data);
  }
};

namespace lifecycle::capi {
namespace {

// Results for the failures that leave no memory to describe themselves, one per module and one
// for an unknown name; lifecycle_result_free knows them and leaves them alone.
constexpr std::array<const char*, 5> module_names = {plain::module_name, screen::module_name, tiered::module_name,
                                                      cohort::module_name, "lifecycle"};
// Same order as module_names: entry k carries the identifier of module k, and the last entry
// serves names that match no module. These objects have static storage, so they must never reach
// delete.
lifecycle_result out_of_memory_results[module_names.size()];

// Returns a shared, preallocated failure. The texts are written once, under the thread-safe
// initialisation of a function-local static, so concurrent callers that both run out of memory
// cannot write the buffers at the same time.
lifecycle_result* out_of_memory_result(std::size_t module) {
  static const bool filled = [] {
    for (std::size_t k = 0; k < module_names.size(); ++k) {
      CallFailure& f = out_of_memory_results[k].failure;
      std::snprintf(f.identifier, sizeof f.identifier, "%s:outOfMemory", module_names[k]);
      std::snprintf(f.message, sizeof f.message, "%s", "not enough memory for the result of this call");
    }
    return true;
  }();
  (void)filled;
  return &out_of_memory_results[module];
}

// Recognises the preallocated results by address, which needs no marker in the struct itself.
bool is_static_result(const lifecycle_result* r) {
  return r >= std::begin(out_of_memory_results) && r < std::end(out_of_memory_results);
}

// A double output of the given dimensions, zero-filled or left as it is.
Output allocate_output(std::vector<std::int64_t> dims, bool zeroed) {
  // Dimensions {100, 8} give 800 elements. An empty list gives 1, the empty product, and a zero
  // dimension gives 0.
  std::int64_t count = 1;
  for (const std::int64_t d : dims) count *= d;
  Output o{nullptr, count, std::move(dims)};
  // An empty output still asks for one element: malloc(0) and calloc(0, n) may return null, which
  // the test below would take for a lack of memory. Dimensions {0, 5} thus have a count of 0 and
  // storage for one double.
  const auto bytes = static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(double);
  o.data = static_cast<double*>(zeroed ? std::calloc(bytes / sizeof(double), sizeof(double)) : std::malloc(bytes));
  if (o.data == nullptr) throw OutOfMemory(static_cast<double>(count) * sizeof(double));
  return o;
}

std::span<double> view_of(Output& o) { return {o.data, static_cast<std::size_t>(o.count)}; }

// Translates the caller's array without copying its elements: the descriptor borrows a.data, so
// the caller's storage must stay alive for the whole call. Only the dimensions and short texts are
// copied.
ArrayDescriptor describe(const lifecycle_array& a) {
  ArrayDescriptor d;
  // A negative count is read as an empty array, which also keeps the cast to an unsigned size
  // below from turning it into a huge length.
  d.count = a.count < 0 ? 0 : a.count;
  d.data = a.data;
  // With null dims or no dimensions the list stays empty, and solve then treats the array as a
  // column of count elements.
  if (a.dims != nullptr && a.ndims > 0) d.dims.assign(a.dims, a.dims + a.ndims);
  // An element class matched by none of these tests leaves d.element at the descriptor's default.
  if (a.element_class == LIFECYCLE_DOUBLE) d.element = ElementClass::real_double;
  if (a.element_class == LIFECYCLE_INT32) d.element = ElementClass::real_int32;
  // As the MEX gateways read option texts: short texts only; longer ones cannot name an option.
  if (a.element_class == LIFECYCLE_TEXT && a.data != nullptr && d.count < 64) {
    d.element = ElementClass::text;
    d.text.assign(static_cast<const char*>(a.data), static_cast<std::size_t>(d.count));
  }
  return d;
}

// The caller's inputs, then the options it set as the name-value pairs they stand for.
struct DescribedCall {
  std::vector<ArrayDescriptor> inputs;
  std::vector<double> option_values;  // stable storage for the option values' data
};

// Builds the descriptor of an option's name or text value, shaped as a 1 x n row.
ArrayDescriptor text_descriptor(std::string text) {
  ArrayDescriptor d;
  d.element = ElementClass::text;
  d.count = static_cast<std::int64_t>(text.size());
  d.dims = {1, d.count};
  d.text = std::move(text);
  d.data = d.text.data();
  return d;
}

// Puts the options after the n_inputs positional inputs, two descriptors per option set, so that
// the binder sees one flat argument list. With 10 inputs, threads = 4 and slices = 2, a period
// solver's call has 14 descriptors. The slices and panel flags say which options the module takes;
// one it does not take is dropped without a word.
DescribedCall describe_call(int n_inputs, const lifecycle_array* inputs, const lifecycle_options* options,
                            bool slices, bool panel) {
  DescribedCall call;
  // The descriptors point into this vector, so it must not reallocate. Two is the most that can be
  // added, Threads and Slices; another numeric option needs a larger reservation.
  call.option_values.reserve(2);
  for (int k = 0; k < n_inputs; ++k) call.inputs.push_back(describe(inputs[k]));
  if (options == nullptr) return call;
  const auto add_number = [&](const char* name, std::int64_t value) {
    call.option_values.push_back(static_cast<double>(value));
    call.inputs.push_back(text_descriptor(name));
    ArrayDescriptor v;
    v.element = ElementClass::real_double;
    v.count = 1;
    v.dims = {1, 1};
    v.data = &call.option_values.back();
    call.inputs.push_back(std::move(v));
  };
  // Zero means the option was not set, so no pair is added for it. A negative number is passed on
  // like any other value.
  if (options->threads != 0) add_number("Threads", options->threads);
  if (slices && options->slices != 0) add_number("Slices", options->slices);
  if (panel && options->panel != LIFECYCLE_PANEL_DEFAULT) {
    call.inputs.push_back(text_descriptor("Panel"));
    // Any value other than the default and packed is passed as "full".
    call.inputs.push_back(text_descriptor(options->panel == LIFECYCLE_PANEL_PACKED ? "packed" : "full"));
  }
  return call;
}

// The caller's interrupt flag, which another thread may be writing: read atomically (the C
// library of a host has no std::atomic_ref to offer, nor does every C++ library yet).
int read_flag(const int* flag) {
#if defined(__GNUC__) || defined(__clang__)
  // Relaxed order is enough because only the flag's own value matters: no other data is read on
  // the strength of it.
  return __atomic_load_n(flag, __ATOMIC_RELAXED);
#else
  return *static_cast<const volatile int*>(flag);  // aligned int reads are atomic on MSVC's targets
#endif
}

// The caller's interrupt hook as the computation asks for it, on the calling thread.
bool interrupt_requested(const void* context) {
  // The context is the options struct itself, as set by stop_request, so the struct must stay
  // valid and in place until the call returns.
  const auto* o = static_cast<const lifecycle_options*>(context);
  // The flag is looked at first, so once it is set the callback is no longer invoked.
  if (o->interrupt_flag != nullptr && read_flag(o->interrupt_flag) != 0) return true;
  return o->interrupt_callback != nullptr && o->interrupt_callback(o->interrupt_context) != 0;
}

// Without a flag or a callback the request stays empty, rather than pointing at a hook that could
// only ever answer no.
StopRequest stop_request(const lifecycle_options* options) {
  if (options == nullptr || (options->interrupt_flag == nullptr && options->interrupt_callback == nullptr)) return {};
  return {&interrupt_requested, options};
}

// A period solver's call, as the MEX gateway runs it: outputs with input 1's dimensions.
template <class Traits>
std::optional<ContractBreach> solve(lifecycle_result& result, const DescribedCall& call, int requested,
                                    const lifecycle_options* options) {
  // The lambda is the output allocator that run_solver_call is given. It ignores the output
  // number, since every output has the same shape, and appends to result.outputs, so the order of
  // the calls is the order in which the caller finds them.
  return run_solver_call<Traits>(call.inputs, requested, result.warnings, stop_request(options), [&](int) {
    const ArrayDescriptor& first = call.inputs[0];
    // A list of one dimension is padded to two: {75} becomes {75, 1}, as does an input of 75
    // elements without dimensions.
    std::vector<std::int64_t> dims = first.dims.empty() ? std::vector<std::int64_t>{first.count, 1} : first.dims;
    if (dims.size() == 1) dims.push_back(1);
    result.outputs.push_back(allocate_output(std::move(dims), true));
    return view_of(result.outputs.back());
  });
}

// cohort_run's call, as the MEX gateway runs it: the panel left as it is (the simulation writes
// all of the packed panel, and the rest is cleared), the summary zeroed.
std::optional<ContractBreach> simulate(lifecycle_result& result, const DescribedCall& call, int requested,
                                       const lifecycle_options* options) {
  // Takes the panel's dimensions from run_cohort_call, hands the storage back through the
  // reference, and returns nullopt because creating it breaks no contract; a failed allocation
  // leaves as an exception instead.
  const auto create_panel = [&](const std::array<std::int64_t, 3>& dims, bool, const cohort::CohortInputs&,
                                std::span<double>& panel) -> std::optional<ContractBreach> {
    result.outputs.push_back(allocate_output({dims.begin(), dims.end()}, false));
    panel = view_of(result.outputs.back());
    return std::nullopt;
  };
  const auto create_summary = [&] {
    // A column of n_summary_sums elements. It is appended when run_cohort_call asks for it, so
    // that function's order of calls settles the output numbers.
    result.outputs.push_back(allocate_output({cohort::n_summary_sums, 1}, true));
    return view_of(result.outputs.back());
  };
  return cohort::run_cohort_call(call.inputs, requested, result.warnings, stop_request(options), create_panel,
                                 create_summary);
}

std::optional<std::size_t> module_number(const char* name) {
  if (name == nullptr) return std::nullopt;
  // Stops before the last entry, which only prefixes errors and is not a module: asking for
  // "lifecycle" finds nothing. The index returned is thus 0 to 3.
  for (std::size_t k = 0; k + 1 < module_names.size(); ++k)
    if (std::strcmp(name, module_names[k]) == 0) return k;
  return std::nullopt;
}

std::optional<ContractBreach> run_module(std::size_t module, lifecycle_result& result, int n_inputs,
                                         const lifecycle_array* inputs, int requested,
                                         const lifecycle_options* options) {
  // Module numbers are positions in module_names. The switch below and the rows built in
  // module_rows rely on the same order, so all three must change together.
  const bool cohort_module = module == 3;
  // Must outlive the computation, because the descriptors of numeric options point into its
  // option_values.
  const DescribedCall call = describe_call(n_inputs, inputs, options, !cohort_module, cohort_module);
  switch (module) {
    case 0: return solve<plain::Traits>(result, call, requested, options);
    case 1: return solve<screen::Traits>(result, call, requested, options);
    case 2: return solve<tiered::Traits>(result, call, requested, options);
    default: return simulate(result, call, requested, options);
  }
}

// Nothing may be thrown past this function: noexcept would end the process, so whatever the
// computation throws is caught below and recorded. It never returns null.
lifecycle_result* call_module(const char* name, int n_inputs, const lifecycle_array* inputs, int requested,
                              const lifecycle_options* options) noexcept {
  const std::optional<std::size_t> module = module_number(name);
  // Allocated before the name is judged, since even an unknown module needs a result to report in.
  // An unknown name with no memory left gets the last static result, "lifecycle:outOfMemory".
  lifecycle_result* result = new (std::nothrow) lifecycle_result;
  if (result == nullptr) return out_of_memory_result(module.value_or(module_names.size() - 1));
  if (!module) {
    record(result->failure, "lifecycle:unknownModule",
           "no module of that name: period_solve_plain, period_solve_screen, period_solve_tiered or cohort_run");
    return result;
  }
  // A negative count or a missing array becomes a call without inputs, so that describe_call never
  // indexes a null pointer.
  if (n_inputs < 0 || (n_inputs > 0 && inputs == nullptr)) n_inputs = 0;
  try {
    // A breach is an expected refusal, returned as a value and not thrown. Warnings gathered
    // before it stay in the result, and any outputs already created are freed with it.
    if (std::optional<ContractBreach> breach = run_module(*module, *result, n_inputs, inputs, requested, options)) {
      record(result->failure, breach->identifier.c_str(), breach->message.c_str());
      return result;
    }
    result->ok = true;
    return result;
  } catch (...) {
    record_current_exception(module_names[*module], result->failure);
  }
  // After an exception the outputs may be half written, so none is offered to the caller. The list
  // must be cleared once the blocks are freed, or the destructor would free them again.
  for (Output& o : result->outputs) std::free(o.data);
  result->outputs.clear();
  result->warnings.clear();
  return result;
}

}  // namespace
}  // namespace lifecycle::capi

// The interface tables as C rows: every text copied once into storage that ends it with a NUL.
namespace lifecycle::capi {
namespace {

// Owns one module's table and everything it points to. The C rows hold bare pointers into texts
// and into these vectors, so the object must stay where it was filled for as long as a caller may
// read the table.
struct ModuleRows {
  // Each string sits in its own allocation because a short std::string keeps its characters inside
  // the object: if the strings were stored directly, growth of the vector would move them and
  // leave earlier c_str() pointers dangling.
  std::vector<std::unique_ptr<std::string>> texts;
  std::vector<lifecycle_input_row> inputs;
  std::vector<lifecycle_output_row> outputs;
  std::vector<lifecycle_option_row> options;
  std::vector<lifecycle_error_row> errors;
  std::vector<const char*> groups;
  lifecycle_module_interface table{};

  const char* text(std::string_view s) { return texts.emplace_back(std::make_unique<std::string>(s))->c_str(); }
};

// Fills rows in place from a module's table; group_order, when not empty, replaces the headings
// gathered from the inputs.
template <class Table>
void fill_rows(ModuleRows& rows, const Table& t, std::span<const std::string_view> group_order) {
  for (const auto& in : t.inputs) {
    rows.inputs.push_back({in.number, rows.text(in.name),
                           in.value_class == host_interface::ValueClass::int32 ? "int32" : "double",
                           rows.text(shape_text(in.rule)), rows.text(reads_text(in.rule)), rows.text(in.group),
                           rows.text(in.meaning), in.read ? 1 : 0});
    // Headings in the order of first appearance unless the module gives one; the unread last.
    if (group_order.empty() && in.group != host_interface::unread_group &&
        std::none_of(rows.groups.begin(), rows.groups.end(), [&](const char* g) { return g == in.group; }))
      rows.groups.push_back(rows.inputs.back().group);
  }
  // Inputs in groups A, B, A with one unread input give the headings A, B and then the unread
  // group; if every input is read, that last heading is left out.
  if (group_order.empty()) {
    if (std::any_of(t.inputs.begin(), t.inputs.end(), [](const auto& in) { return !in.read; }))
      rows.groups.push_back(rows.text(host_interface::unread_group));
  } else {
    for (const std::string_view g : group_order) rows.groups.push_back(rows.text(g));
  }
  for (const auto& out : t.outputs)
    rows.outputs.push_back({out.number, rows.text(out.name), rows.text(out.shape), rows.text(out.meaning)});
  for (const auto& o : t.options) rows.options.push_back({rows.text(o.name), rows.text(o.values), rows.text(o.meaning)});
  for (const auto& e : t.errors) rows.errors.push_back({rows.text(e.reason), rows.text(e.meaning)});
  // Must come last: data() of each vector is final only when no more rows will be added to it.
  rows.table = {rows.text(t.name),
                rows.text(t.summary),
                rows.text(t.example),
                static_cast<int>(rows.inputs.size()),
                rows.inputs.data(),
                static_cast<int>(rows.outputs.size()),
                rows.outputs.data(),
                static_cast<int>(rows.options.size()),
                rows.options.data(),
                static_cast<int>(rows.errors.size()),
                rows.errors.data(),
                static_cast<int>(rows.groups.size()),
                rows.groups.data()};
}

// Built on first use; null when there was no memory for it.
const std::array<ModuleRows, 4>* module_rows() noexcept {
  // Initialised once even if several threads arrive together, and kept until the process ends, so
  // table pointers stay valid between calls. A failed build is kept too: later calls return null
  // without trying again.
  static const std::unique_ptr<std::array<ModuleRows, 4>> rows = []() noexcept {
    try {
      auto r = std::make_unique<std::array<ModuleRows, 4>>();
      // The array is filled where it will stay, in the order of module_names, so that an index
      // from module_number selects the right table.
      fill_rows((*r)[0], plain::interface_table, {});
      fill_rows((*r)[1], screen::interface_table, {});
      fill_rows((*r)[2], tiered::interface_table, {});
      fill_rows((*r)[3], cohort::interface_table, cohort::table_text::input_groups);
      return r;
    } catch (...) {
      return std::unique_ptr<std::array<ModuleRows, 4>>();
    }
  }();
  return rows.get();
}

}  // namespace
}  // namespace lifecycle::capi

using lifecycle::capi::Output;

extern "C" {

const char* lifecycle_version(void) { return LIFECYCLE_CORE_VERSION; }

lifecycle_result* lifecycle_call(const char* module, int n_inputs, const lifecycle_array* inputs,
                                 int requested_outputs, const lifecycle_options* options) {
  return lifecycle::capi::call_module(module, n_inputs, inputs, requested_outputs, options);
}

// A null result counts as a failure. The other readers below accept null as well and answer with
// an empty text, zero or null.
int lifecycle_result_ok(const lifecycle_result* r) { return r != nullptr && r->ok ? 1 : 0; }

const char* lifecycle_result_error_identifier(const lifecycle_result* r) {
  return r == nullptr ? "" : r->failure.identifier;
}

const char* lifecycle_result_error_message(const lifecycle_result* r) { return r == nullptr ? "" : r->failure.message; }

int lifecycle_result_output_count(const lifecycle_result* r) {
  return r == nullptr ? 0 : static_cast<int>(r->outputs.size());
}

// The single range check behind the output accessors; k counts from 0, and null stands for both a
// missing result and an index out of range.
static const Output* output_at(const lifecycle_result* r, int k) {
  if (r == nullptr || k < 0 || k >= static_cast<int>(r->outputs.size())) return nullptr;
  return &r->outputs[static_cast<std::size_t>(k)];
}

// The pointer is borrowed: it is valid until the result is freed, or until the caller frees the
// block after taking it. It is null for an output already taken.
const double* lifecycle_result_output_data(const lifecycle_result* r, int k) {
  const Output* o = output_at(r, k);
  return o == nullptr ? nullptr : o->data;
}

int64_t lifecycle_result_output_count_of(const lifecycle_result* r, int k) {
  const Output* o = output_at(r, k);
  return o == nullptr ? 0 : o->count;
}

int lifecycle_result_output_ndims(const lifecycle_result* r, int k) {
  const Output* o = output_at(r, k);
  return o == nullptr ? 0 : static_cast<int>(o->dims.size());
}

const int64_t* lifecycle_result_output_dims(const lifecycle_result* r, int k) {
  const Output* o = output_at(r, k);
  return o == nullptr ? nullptr : o->dims.data();
}

// Hands the block to the caller, who releases it with lifecycle_free, before or after the result
// is freed. Only the pointer leaves: count and dimensions can still be read, and a second take of
// the same output returns null.
double* lifecycle_result_take_output(lifecycle_result* r, int k) {
  if (output_at(r, k) == nullptr) return nullptr;
  Output& o = r->outputs[static_cast<std::size_t>(k)];
  double* data = o.data;
  o.data = nullptr;
  return data;
}

int lifecycle_result_warning_count(const lifecycle_result* r) {
  return r == nullptr ? 0 : static_cast<int>(r->warnings.size());
}

// The text belongs to the result and must be copied if it is needed after lifecycle_result_free.
const char* lifecycle_result_warning_identifier(const lifecycle_result* r, int k) {
  if (r == nullptr || k < 0 || k >= static_cast<int>(r->warnings.size())) return "";
  return r->warnings[static_cast<std::size_t>(k)].identifier.c_str();
}

const char* lifecycle_result_warning_message(const lifecycle_result* r, int k) {
  if (r == nullptr || k < 0 || k >= static_cast<int>(r->warnings.size())) return "";
  return r->warnings[static_cast<std::size_t>(k)].message.c_str();
}

// Null is accepted, because it is not a static result and deleting null does nothing. Outputs not
// taken are freed with the result.
void lifecycle_result_free(lifecycle_result* r) {
  if (!lifecycle::capi::is_static_result(r)) delete r;
}

// Needed because the block comes from this library's std::malloc or std::calloc, and a host linked
// to another C runtime must not free it with its own.
void lifecycle_free(double* output) { std::free(output); }

void lifecycle_shut_down_threads(void) { lifecycle::shut_down_parked_threads(); }

void lifecycle_exact_exp(const double* x, double* y, int64_t n) {
  // Each element is read before its own slot is written, so x and y may be the same array. With n
  // zero or negative nothing is touched.
  for (int64_t i = 0; i < n; ++i) y[i] = lifecycle::exact_exp(x[i]);
}

// Must equal the size of the array in module_rows and the bound in lifecycle_module_at;
// module_names has one entry more, for unknown names.
int lifecycle_module_count(void) { return 4; }

// Null means either an index outside 0 to 3 or tables that could not be built for lack of memory.
// The table belongs to the library and is not to be freed.
const lifecycle_module_interface* lifecycle_module_at(int k) {
  const auto* rows = lifecycle::capi::module_rows();
  if (rows == nullptr || k < 0 || k >= 4) return nullptr;
  return &(*rows)[static_cast<std::size_t>(k)].table;
}

// The lookup is an exact, case-sensitive match, and a null or unknown name gives null.
const lifecycle_module_interface* lifecycle_module(const char* name) {
  const std::optional<std::size_t> k = lifecycle::capi::module_number(name);
  return k ? lifecycle_module_at(static_cast<int>(*k)) : nullptr;
}

}  // extern "C"
