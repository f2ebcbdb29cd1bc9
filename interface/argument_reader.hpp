// Host-independent side of the gateways: a host array is described by a small descriptor, and an
// ArgumentReader binds a module's input list to typed views while checking the caller's contract.
// The first breach is recorded and every later read returns an empty value, so a module's binder
// reads straight through and the gateway reports the breach before anything is computed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lifecycle {

enum class ElementClass { real_double, real_int32, text, other };

// What the checks need to know about one host array.
struct ArrayDescriptor {
  ElementClass element = ElementClass::other;
  std::int64_t count = 0;          // number of elements
  const void* data = nullptr;      // first element (may be null when count is 0)
  std::string text;                // the characters of a short text array (element == text)
  std::vector<std::int64_t> dims;  // the host's size vector; empty when the host gives none
};

// Name-value options that may follow a module's table inputs, MATLAB style:
// 'Threads', n runs the call on n threads (results are identical for every n);
// 'Slices', K makes a period solver solve K continuation slices in one call.
// A module may read one option of its own through a ModuleOption.
struct CallOptions {
  std::int64_t threads = 1;
  std::int64_t slices = 1;
};
inline constexpr std::int64_t max_threads = 1024;
inline constexpr std::int64_t max_slices = 2147483647;

// A breach of a module's calling contract: identifier "module:reason" and a message that names
// the input by number and name and says what was expected. The message leaves the module's name
// out and reads on its own: Octave puts the name in front of it, and the identifier carries it
// in either host. A warning (a mistake the checks can see but the contract allows) has the same
// form; the hosts issue it through their own warning machinery, so it can be turned off by its
// identifier.
struct ContractBreach {
  std::string identifier;
  std::string message;
};

class ArgumentReader;

// An option only one module reads: its name, matched like the shared ones, and the routine that
// reads its value (input `number`), recording a breach through the reader when it is not accepted.
struct ModuleOption {
  std::string_view name;
  std::function<void(ArgumentReader& reader, const ArrayDescriptor& value, int number)> read;
};

// Whether d is a text equal to `text` without regard to case.
bool is_text(const ArrayDescriptor& d, std::string_view text);

class ArgumentReader {
 public:
  ArgumentReader(std::string_view module, std::span<const ArrayDescriptor> inputs)
      : module_(module), inputs_(inputs) {}

  // Checks the number of inputs (the table's inputs, then name-value pairs) and of requested
  // outputs. An option name left without its value is reported as such: "'Threads' needs a value".
  void expect_arity(std::int64_t n_inputs, std::int64_t max_outputs, std::int64_t requested_outputs);

  // Reads the name-value pairs that follow the first n_inputs inputs. Names are matched without
  // regard to case; 'Slices' is accepted only when slices_option is set, the module's own option
  // only when one is given.
  CallOptions options(int n_inputs, bool slices_option = false, const ModuleOption* module_option = nullptr);

  // The value of option 'Slices' among those pairs, 1 when it is not given. The lengths of a
  // solver's table inputs depend on it, so it is read before them; a bad value is a breach.
  std::int64_t slices_option(int n_inputs);

  // Scalars: exactly one element of the given class. Inputs are numbered from 1.
  std::int32_t int32_scalar(int number, std::string_view name);
  double double_scalar(int number, std::string_view name);

  // Arrays of at least min_count elements of the given class; the view has min_count elements.
  std::span<const double> doubles(int number, std::string_view name, std::int64_t min_count);
  std::span<const std::int32_t> int32s(int number, std::string_view name, std::int64_t min_count);

  // A per-call scalar of a batch of `slices` slices: 1 value shared by every slice or one value
  // per slice. With one slice it is read as a scalar, with the scalar's checks; a vector of values
  // there is told that option 'Slices' solves one slice per value.
  std::span<const double> doubles_per_slice(int number, std::string_view name, std::int64_t slices);
  std::span<const std::int32_t> int32s_per_slice(int number, std::string_view name, std::int64_t slices);

  // A double array of `slices` consecutive blocks of equal length, each holding at least
  // min_per_slice elements; the view is the whole array. With one slice it is doubles().
  std::span<const double> doubles_in_slices(int number, std::string_view name, std::int64_t slices,
                                            std::int64_t min_per_slice);

  // Records a breach "module:reason" with the message unless one is recorded already.
  void fail(std::string_view reason, std::string message);
  // Records a warning "module:reason"; the call goes on.
  void warn(std::string_view reason, std::string message);
  // fail() unless the condition holds; returns the condition. Callers that build a costly
  // message test the condition themselves and call fail().
  bool require(bool condition, std::string_view reason, std::string message);

  // A count of at least `minimum`, else "badCount": "input 4 (n_asset) must be at least 2<why>, it is 1".
  void require_at_least(int number, std::string_view name, std::int64_t value, std::int64_t minimum,
                        std::string_view why = {});

  // A grid that must be ascending (equal neighbours allowed; a NaN is not ascending).
  void require_ascending(int number, std::string_view name, std::span<const double> grid);

  // The host's size vector of input `number`; empty when the host gives none or there is no such
  // input.
  std::span<const std::int64_t> dims(int number) const;

  bool ok() const { return !breach_; }
  const std::optional<ContractBreach>& breach() const { return breach_; }
  const std::vector<ContractBreach>& warnings() const { return warnings_; }
  // The end of a binder: the breach, if any; otherwise the warnings go to `warnings` (when given).
  std::optional<ContractBreach> finish(std::vector<ContractBreach>* warnings) const;

  // "input 4 (n_asset)"
  static std::string label(int number, std::string_view name);
  // "5 x 2"
  static std::string size_text(std::span<const std::int64_t> dims);
  // A value as a message shows it: shortest round-trip form, "NaN", "Inf", "-Inf".
  static std::string value_text(double value);

 private:
  const ArrayDescriptor* input(int number, std::string_view name, ElementClass expected, const char* what);
  // Option `option` with a whole-number value from 1 to max at inputs[k + 1]; nullopt and a breach otherwise.
  std::optional<std::int64_t> whole_option(int k, const char* option, std::int64_t max);
  template <class T>
  std::span<const T> values_per_slice(int number, std::string_view name, std::int64_t slices, ElementClass element,
                                      const char* scalar_what, const char* array_what);

  std::string_view module_;
  std::span<const ArrayDescriptor> inputs_;
  std::optional<ContractBreach> breach_;
  std::vector<ContractBreach> warnings_;
};

}  // namespace lifecycle
