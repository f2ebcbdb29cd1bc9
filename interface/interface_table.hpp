// The shape of a module's interface table: every input with its number, name, class, the rule
// that says what length a call must pass and how far the module reads it, and a line of meaning;
// every output, option and error. Each module writes its table once (interface/solver_interface.hpp,
// interface/cohort_interface.hpp); its binder reads the inputs through it, and the help text
// beside the built modules and the reference pages in docs/ are generated from it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace lifecycle::host_interface {

enum class ValueClass { int32, real_double };

// The heading under which help and reference list the inputs a module never reads, last.
inline constexpr std::string_view unread_group = "Not read";

// One input. `Rule` is the module's own enumeration of shape rules; the module also provides
// shape_text(Rule) and reads_text(Rule) (found by argument-dependent lookup) for the help and
// the reference, and its binder turns a rule into the length a call must pass.
template <class Rule>
struct InputRow {
  int number = 0;               // 1-based position in the call
  std::string_view name;        // identifier: the field of the host-language front door
  ValueClass value_class = ValueClass::real_double;
  Rule rule{};                  // shape and read extent
  std::string_view group;       // heading under which help and reference list it
  std::string_view meaning;     // one line in the library's own words
  bool read = true;             // false: passed for its place in the list, never looked at
};

struct OutputRow {
  int number = 0;
  std::string_view name;
  std::string_view shape;
  std::string_view meaning;
};

// A name-value option that may follow the table's inputs ('Threads', n).
struct OptionRow {
  std::string_view name;
  std::string_view values;
  std::string_view meaning;
};

// A contract breach the gateway reports as "<module>:<reason>".
struct ErrorRow {
  std::string_view reason;
  std::string_view meaning;
};

template <class Rule, std::size_t NIn, std::size_t NOut>
struct ModuleInterface {
  std::string_view name;
  std::string_view summary;  // the one line that `help` prints first
  std::array<InputRow<Rule>, NIn> inputs;
  std::array<OutputRow, NOut> outputs;
  std::span<const OptionRow> options;
  std::span<const ErrorRow> errors;
  std::string_view example;  // a few lines of host code

  static constexpr int n_inputs = static_cast<int>(NIn);
  static constexpr int n_outputs = static_cast<int>(NOut);

  // The input of that name. consteval: a misspelt name does not compile.
  consteval const InputRow<Rule>& input(std::string_view input_name) const {
    for (const InputRow<Rule>& row : inputs)
      if (row.name == input_name) return row;
    throw "no input of that name";
  }

  // Inputs numbered 1, 2, ... in order, and no name twice.
  constexpr bool well_formed() const {
    for (std::size_t k = 0; k < NIn; ++k) {
      if (inputs[k].number != static_cast<int>(k) + 1) return false;
      for (std::size_t j = 0; j < k; ++j)
        if (inputs[j].name == inputs[k].name) return false;
    }
    for (std::size_t k = 0; k < NOut; ++k)
      if (outputs[k].number != static_cast<int>(k) + 1) return false;
    return true;
  }
};

}  // namespace lifecycle::host_interface
