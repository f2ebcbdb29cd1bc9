/*
 * Turns a flat list of array descriptors into scalars and spans while checking each one against
 * what the caller expects. Scalar and array reads go through input(), which hands back null once a
 * breach is recorded, so later reads fall through with zeros or empty spans and a binder needs no
 * test after each line. The spans point straight into the host's data, so that data and the
 * descriptor list must outlive them. Option pairs are walked twice: slices_option() takes out the
 * slice count that sizes the table inputs, and options() checks the names and collects the values.
 * finish() then yields either the breach or the warnings.
 */
#include "interface/argument_reader.hpp"

#include <cctype>
#include <charconv>
#include <cmath>

namespace lifecycle {

std::string ArgumentReader::label(int number, std::string_view name) {
  return "input " + std::to_string(number) + " (" + std::string(name) + ")";
}

// The separator is skipped while the text is still empty, that is before the first dimension: {5,
// 2} gives "5 x 2", and an empty size vector gives "".
std::string ArgumentReader::size_text(std::span<const std::int64_t> dims) {
  std::string text;
  for (const std::int64_t d : dims) text += (text.empty() ? "" : " x ") + std::to_string(d);
  return text;
}

std::string ArgumentReader::value_text(double value) {
  // NaN and the infinities are handled first because std::to_chars would spell them in lower case,
  // as "nan" and "inf".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // The shortest round-trip form of a double takes at most 24 characters, as in
  // "-2.2250738585072014e-308", so 32 are enough. std::to_chars writes no terminating null, which
  // is why the string is built from the end pointer.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

std::span<const std::int64_t> ArgumentReader::dims(int number) const {
  if (number < 1 || number > static_cast<int>(inputs_.size())) return {};
  return inputs_[number - 1].dims;
}

void ArgumentReader::fail(std::string_view reason, std::string message) {
  // The first breach stands and later ones are dropped, so the order of the checks decides which
  // message the caller sees.
  if (!breach_) breach_ = ContractBreach{std::string(module_) + ":" + std::string(reason), std::move(message)};
}

void ArgumentReader::warn(std::string_view reason, std::string message) {
  warnings_.push_back({std::string(module_) + ":" + std::string(reason), std::move(message)});
}

std::optional<ContractBreach> ArgumentReader::finish(std::vector<ContractBreach>* warnings) const {
  // The caller's vector is replaced, not appended to, and is left untouched when there is a
  // breach.
  if (!breach_ && warnings != nullptr) *warnings = warnings_;
  return breach_;
}

bool ArgumentReader::require(bool condition, std::string_view reason, std::string message) {
  if (!condition) fail(reason, std::move(message));
  return condition;
}

void ArgumentReader::expect_arity(std::int64_t n_inputs, std::int64_t max_outputs,
                                  std::int64_t requested_outputs) {
  const auto given = static_cast<std::int64_t>(inputs_.size());
  // With 3 table inputs, a 4th that is the text 'Threads' lands here, since one input is left over
  // after the table. This has to run before the general count check below, which fails for the
  // same call but is then ignored because a breach is already recorded.
  if (given > n_inputs && (given - n_inputs) % 2 == 1 && inputs_.back().element == ElementClass::text) {
    fail("nrhs", "'" + inputs_.back().text + "' (input " + std::to_string(given) + ") needs a value: inputs after the " +
                     std::to_string(n_inputs) + " of the table are name-value pairs");
  }
  require(given >= n_inputs && (given - n_inputs) % 2 == 0, "nrhs",
          "the call takes " + std::to_string(n_inputs) + " inputs, optionally followed by name-value pairs; " +
              std::to_string(given) + (given == 1 ? " was given" : " were given"));
  require(requested_outputs <= max_outputs, "nlhs",
          "the call returns at most " + std::to_string(max_outputs) + " outputs, " +
              std::to_string(requested_outputs) + (requested_outputs == 1 ? " was requested" : " were requested"));
}

const ArrayDescriptor* ArgumentReader::input(int number, std::string_view name, ElementClass expected,
                                             const char* what) {
  // Every typed read depends on this test: after a breach no further descriptor is looked at, so
  // data of the wrong class or length is never dereferenced.
  if (breach_) return nullptr;
  if (number < 1 || number > static_cast<int>(inputs_.size())) {
    require(false, "nrhs", label(number, name) + " is missing");
    return nullptr;
  }
  const ArrayDescriptor& d = inputs_[number - 1];
  // Classes must match exactly and nothing is converted: a double given for an int32 input is a
  // breach even when its value is whole.
  if (d.element != expected) {
    fail("badClass", label(number, name) + " must be " + what);
    return nullptr;
  }
  return &d;
}

namespace {
// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for characters outside ASCII.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A whole number read from a real double or int32 scalar; NaN when it is neither.
double whole_number(const ArrayDescriptor& d) {
  // The count is tested before the pointer is read, since an empty array may come with null data.
  if (d.count != 1) return std::nan("");
  double v = std::nan("");
  if (d.element == ElementClass::real_double) v = *static_cast<const double*>(d.data);
  if (d.element == ElementClass::real_int32) v = *static_cast<const std::int32_t*>(d.data);
  // 2.5 differs from its floor and becomes NaN, and a NaN differs from itself and stays NaN. An
  // infinity equals its floor and passes, so the caller's range check has to reject it.
  return v == std::floor(v) ? v : std::nan("");
}

}  // namespace

bool is_text(const ArrayDescriptor& d, std::string_view text) {
  return d.element == ElementClass::text && same_name(d.text, text);
}

// k is the 0-based index of the name, so the value is inputs_[k + 1] and its number in messages is
// k + 2. The caller must make sure that k + 1 is within the list; both loops over the pairs do so
// in their condition.
std::optional<std::int64_t> ArgumentReader::whole_option(int k, const char* option, std::int64_t max) {
  const double n = whole_number(inputs_[k + 1]);
  // NaN fails both comparisons and so ends in the breach. The range is tested before the cast
  // because converting a double that does not fit in int64 is undefined.
  if (n >= 1 && n <= static_cast<double>(max)) return static_cast<std::int64_t>(n);
  fail("badOption", "the value of option '" + std::string(option) + "' (input " + std::to_string(k + 2) +
                        ") must be a whole number from 1 to " + std::to_string(max));
  return std::nullopt;
}

CallOptions ArgumentReader::options(int n_inputs, bool slices_option, const ModuleOption* module_option) {
  CallOptions options;
  // With n_inputs 3 and 5 inputs, k is 3: the name is input 4 and its value input 5. A last name
  // without a value is not visited, as expect_arity() reports it. When a name is repeated, the
  // last value wins.
  for (int k = n_inputs; k + 1 < static_cast<int>(inputs_.size()) && ok(); k += 2) {
    const ArrayDescriptor& name = inputs_[k];
    const std::string where = "input " + std::to_string(k + 1);
    if (is_text(name, "Threads")) {
      if (const std::optional<std::int64_t> n = whole_option(k, "Threads", max_threads)) options.threads = *n;
    } else if (slices_option && is_text(name, "Slices")) {
      if (const std::optional<std::int64_t> n = whole_option(k, "Slices", max_slices)) options.slices = *n;
    } else if (module_option && is_text(name, module_option->name)) {
      // The routine returns nothing; a value it rejects becomes a breach in this reader, and ok()
      // in the loop condition then ends the walk.
      module_option->read(*this, inputs_[k + 1], k + 2);
    } else {
      const std::string accepted = std::string("'Threads'") +
                                   (module_option ? " or '" + std::string(module_option->name) + "'" : "") +
                                   (slices_option ? " or 'Slices'" : "");
      fail("badOption", where + " must name an option: " + accepted + " (inputs after the " +
                            std::to_string(n_inputs) + " of the table are name-value pairs)");
    }
  }
  return options;
}

// Names other than 'Slices' are passed over without complaint, since options() is the one that
// judges them. A bad value leaves the result at 1 with the breach recorded, so the reads that
// follow are skipped.
std::int64_t ArgumentReader::slices_option(int n_inputs) {
  std::int64_t slices = 1;
  for (int k = n_inputs; k + 1 < static_cast<int>(inputs_.size()) && ok(); k += 2)
    if (is_text(inputs_[k], "Slices"))
      if (const std::optional<std::int64_t> n = whole_option(k, "Slices", max_slices)) slices = *n;
  return slices;
}

std::int32_t ArgumentReader::int32_scalar(int number, std::string_view name) {
  const ArrayDescriptor* d = input(number, name, ElementClass::real_int32, "a real int32 scalar");
  // The 0 is only a placeholder after a breach. A binder that computes with it, for example a
  // length, must still check the breach before using the result.
  if (!d) return 0;
  if (d->count != 1) {
    fail("notScalar", label(number, name) + " must be a real int32 scalar");
    return 0;
  }
  return *static_cast<const std::int32_t*>(d->data);
}

double ArgumentReader::double_scalar(int number, std::string_view name) {
  const ArrayDescriptor* d = input(number, name, ElementClass::real_double, "a real double scalar");
  if (!d) return 0.0;
  if (d->count != 1) {
    fail("notScalar", label(number, name) + " must be a real double scalar");
    return 0.0;
  }
  return *static_cast<const double*>(d->data);
}

namespace {
std::string length_message(const std::string& label, const char* what, std::int64_t min_count,
                           std::int64_t count) {
  return label + " must be a " + what + " array of at least " + std::to_string(min_count) +
         " elements, it has " + std::to_string(count);
}
}  // namespace

std::span<const double> ArgumentReader::doubles(int number, std::string_view name, std::int64_t min_count) {
  const ArrayDescriptor* d = input(number, name, ElementClass::real_double, "a real double array");
  if (!d) return {};
  if (d->count < min_count) {
    fail("tooShort", length_message(label(number, name), "real double", min_count, d->count));
    return {};
  }
  // Elements beyond min_count are accepted but left out of the view: 12 elements with a minimum of
  // 10 give a view of 10. min_count must not be negative, because the cast would turn it into a
  // huge size.
  return {static_cast<const double*>(d->data), static_cast<std::size_t>(min_count)};
}

std::span<const std::int32_t> ArgumentReader::int32s(int number, std::string_view name,
                                                     std::int64_t min_count) {
  const ArrayDescriptor* d = input(number, name, ElementClass::real_int32, "a real int32 array");
  if (!d) return {};
  if (d->count < min_count) {
    fail("tooShort", length_message(label(number, name), "real int32", min_count, d->count));
    return {};
  }
  return {static_cast<const std::int32_t*>(d->data), static_cast<std::size_t>(min_count)};
}

template <class T>
std::span<const T> ArgumentReader::values_per_slice(int number, std::string_view name, std::int64_t slices,
                                                    ElementClass element, const char* scalar_what,
                                                    const char* array_what) {
  const ArrayDescriptor* d = input(number, name, element, slices == 1 ? scalar_what : array_what);
  if (!d) return {};
  // Five values without 'Slices' get the hint "give 'Slices', 5", while an empty array gets the
  // plain message. Past this block a single slice always has one value, so the size check below
  // only matters for K above 1.
  if (slices == 1 && d->count != 1) {
    const std::string k = std::to_string(d->count);
    fail("notScalar", label(number, name) + " must be " + scalar_what +
                          (d->count > 1 ? "; it has " + k + " values: give 'Slices', " + k + " to solve " + k + " slices"
                                        : std::string()));
    return {};
  }
  if (d->count != 1 && d->count != slices) {
    fail("badSize", label(number, name) + " must hold 1 or K = " + std::to_string(slices) + " values, it has " +
                        std::to_string(d->count));
    return {};
  }
  // The view has 1 or K elements, so the caller must look at its size before indexing by slice.
  return {static_cast<const T*>(d->data), static_cast<std::size_t>(d->count)};
}

std::span<const double> ArgumentReader::doubles_per_slice(int number, std::string_view name, std::int64_t slices) {
  return values_per_slice<double>(number, name, slices, ElementClass::real_double, "a real double scalar",
                                  "a real double scalar or a vector of K values");
}

std::span<const std::int32_t> ArgumentReader::int32s_per_slice(int number, std::string_view name,
                                                               std::int64_t slices) {
  return values_per_slice<std::int32_t>(number, name, slices, ElementClass::real_int32, "a real int32 scalar",
                                        "a real int32 scalar or a vector of K values");
}

std::span<const double> ArgumentReader::doubles_in_slices(int number, std::string_view name, std::int64_t slices,
                                                          std::int64_t min_per_slice) {
  if (slices == 1) return doubles(number, name, min_per_slice);
  const ArrayDescriptor* d = input(number, name, ElementClass::real_double, "a real double array");
  if (!d) return {};
  const std::string k = std::to_string(slices);
  // Divisibility comes first so that the division below is exact: 10 elements for K = 3 leave a
  // remainder of 1 and are refused. An empty array divides evenly and is caught by the minimum
  // instead, if that is above 0.
  if (d->count % slices != 0) {
    fail("badSize", label(number, name) + " must hold K = " + k + " slices of equal length, it has " +
                        std::to_string(d->count) + " elements");
    return {};
  }
  if (d->count / slices < min_per_slice) {
    fail("tooShort", label(number, name) + " must hold at least " + std::to_string(min_per_slice) +
                         " elements per slice, K = " + k + " slices; it has " + std::to_string(d->count / slices) +
                         " per slice");
    return {};
  }
  // Surplus elements stay in the view, so a slice's stride is size / slices and not min_per_slice:
  // 12 elements for K = 3 with a minimum of 3 put slice s at 4 * s.
  return {static_cast<const double*>(d->data), static_cast<std::size_t>(d->count)};
}

// The text in why follows the minimum directly, so it has to bring its own leading space or
// punctuation.
void ArgumentReader::require_at_least(int number, std::string_view name, std::int64_t value, std::int64_t minimum,
                                      std::string_view why) {
  if (value < minimum)
    fail("badCount", label(number, name) + " must be at least " + std::to_string(minimum) + std::string(why) +
                         ", it is " + std::to_string(value));
}

void ArgumentReader::require_ascending(int number, std::string_view name, std::span<const double> grid) {
  for (std::size_t i = 1; i < grid.size(); ++i) {
    // The negated comparison also catches a NaN on either side, which grid[i - 1] > grid[i] would
    // let through. For {1, 3, 2} it fails at i = 2 and names elements 3 and 2, counted from 1. A
    // grid of fewer than two elements, such as the empty view after a breach, is not compared at
    // all.
    if (!(grid[i - 1] <= grid[i])) {
      fail("notAscending", label(number, name) + " must be ascending; element " + std::to_string(i + 1) +
                               " is not at or above element " + std::to_string(i));
      return;
    }
  }
}

}  // namespace lifecycle
