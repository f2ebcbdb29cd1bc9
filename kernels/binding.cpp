#include "kernels/binding.hpp"

#include <cctype>
#include <cmath>

namespace lifecycle {

std::string ArgumentReader::label(int number, std::string_view name) {
  return "input " + std::to_string(number) + " (" + std::string(name) + ")";
}

void ArgumentReader::fail(std::string_view reason, std::string message) {
  if (!breach_) breach_ = ContractBreach{std::string(module_) + ":" + std::string(reason), std::move(message)};
}

bool ArgumentReader::require(bool condition, std::string_view reason, std::string message) {
  if (!condition) fail(reason, std::move(message));
  return condition;
}

void ArgumentReader::expect_arity(std::int64_t n_inputs, std::int64_t max_outputs,
                                  std::int64_t requested_outputs) {
  const auto given = static_cast<std::int64_t>(inputs_.size());
  require(given >= n_inputs && (given - n_inputs) % 2 == 0, "nrhs",
          std::string(module_) + " takes " + std::to_string(n_inputs) +
              " inputs, optionally followed by name-value pairs; " + std::to_string(given) + " were given");
  require(requested_outputs <= max_outputs, "nlhs",
          std::string(module_) + " returns at most " + std::to_string(max_outputs) + " outputs, " +
              std::to_string(requested_outputs) + " were requested");
}

const ArrayDescriptor* ArgumentReader::input(int number, std::string_view name, ElementClass expected,
                                             const char* what) {
  if (breach_) return nullptr;
  if (number < 1 || number > static_cast<int>(inputs_.size())) {
    require(false, "nrhs", label(number, name) + " is missing");
    return nullptr;
  }
  const ArrayDescriptor& d = inputs_[number - 1];
  if (d.element != expected) {
    fail("badClass", label(number, name) + " must be " + what);
    return nullptr;
  }
  return &d;
}

namespace {
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A whole number read from a real double or int32 scalar; NaN when it is neither.
double whole_number(const ArrayDescriptor& d) {
  if (d.count != 1) return std::nan("");
  double v = std::nan("");
  if (d.element == ElementClass::real_double) v = *static_cast<const double*>(d.data);
  if (d.element == ElementClass::real_int32) v = *static_cast<const std::int32_t*>(d.data);
  return v == std::floor(v) ? v : std::nan("");
}
}  // namespace

CallOptions ArgumentReader::options(int n_inputs, bool panel_option) {
  CallOptions options;
  for (int k = n_inputs; k + 1 < static_cast<int>(inputs_.size()) && ok(); k += 2) {
    const ArrayDescriptor& name = inputs_[k];
    const ArrayDescriptor& value = inputs_[k + 1];
    const std::string where = "input " + std::to_string(k + 1);
    if (name.element == ElementClass::text && same_name(name.text, "Threads")) {
      const double n = whole_number(value);
      if (n >= 1 && n <= static_cast<double>(max_threads)) {
        options.threads = static_cast<std::int64_t>(n);
      } else {
        fail("badOption", "the value of option 'Threads' (input " + std::to_string(k + 2) +
                              ") must be a whole number from 1 to " + std::to_string(max_threads));
      }
    } else if (panel_option && name.element == ElementClass::text && same_name(name.text, "Panel")) {
      if (value.element == ElementClass::text && (same_name(value.text, "packed") || same_name(value.text, "full"))) {
        options.packed_panel = same_name(value.text, "packed");
      } else {
        fail("badOption", "the value of option 'Panel' (input " + std::to_string(k + 2) +
                              ") must be 'full' or 'packed'");
      }
    } else {
      fail("badOption", where + " must name an option: " +
                            std::string(panel_option ? "'Threads' or 'Panel'" : "'Threads'") +
                            " (inputs after the " + std::to_string(n_inputs) + " of the table are name-value pairs)");
    }
  }
  return options;
}

std::int32_t ArgumentReader::int32_scalar(int number, std::string_view name) {
  const ArrayDescriptor* d = input(number, name, ElementClass::real_int32, "a real int32 scalar");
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

void ArgumentReader::require_ascending(int number, std::string_view name, std::span<const double> grid) {
  for (std::size_t i = 1; i < grid.size(); ++i) {
    if (!(grid[i - 1] <= grid[i])) {
      fail("notAscending", label(number, name) + " must be ascending; element " + std::to_string(i + 1) +
                               " is not at or above element " + std::to_string(i));
      return;
    }
  }
}

}  // namespace lifecycle
