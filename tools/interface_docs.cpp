// interface_docs: writes or checks the files drawn from the four modules' interface tables, so
// that what a user reads (help beside the modules, the reference in docs/) and the front door of
// cohort_run cannot drift from what the binders check.
//
//   interface_docs --write ROOT   rewrites every generated file under ROOT that differs
//   interface_docs --check ROOT   names every generated file under ROOT that differs; exit 1 if any
//
// Generated: matlab/<module>.m (help only); the front doors matlab/cohort_run_inputs.m,
// matlab/period_solve_inputs.m, matlab/cohort_run_defaults.m and matlab/panel_variables.m (the
// last from cohort_run's panel variables, interface/panel_variables.hpp); and in docs/<module>.md
// the blocks between "<!-- generated: <block> -->" and
// "<!-- end generated -->" for the inputs, outputs, options and errors; everything else in a
// page is written by hand and kept as it is.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "interface/cohort_interface.hpp"
#include "interface/interface_table.hpp"
#include "interface/panel_variables.hpp"
#include "interface/solver_interface.hpp"

namespace {

namespace fs = std::filesystem;
using lifecycle::host_interface::ErrorRow;
using lifecycle::host_interface::OptionRow;
using lifecycle::host_interface::ValueClass;

// Help text is wrapped to this width so that it reads well in a terminal and an editor.
constexpr std::size_t line_width = 100;

// One input as the documents show it: the table's entry with its rule spelt out.
struct InputRow {
  // The input's position in the call, counted from 1 because the generated MATLAB code uses it
  // directly as the index in `in{k}`.
  int number;
  // Owned copies of the table's texts. `value_class` is "int32" or "double", or "any" for an input
  // the module does not read. `reads` may be empty, and described() then adds nothing to the
  // meaning.
  std::string name, value_class, shape, reads, group, meaning;
  bool read;
};

// One output of a module. Numbers must start at 1, because call_lines puts a comma before each
// output whose number is above 1.
struct OutputRow {
  int number;
  std::string name, shape, meaning;
};

// A module's table without its rule type, so that one set of writers serves all four modules.
struct ModuleView {
  // The order of these fields matters: view_of fills them by position in one braced initialiser,
  // so a field added or moved here must be added or moved there too.
  std::string name, summary, example;
  std::vector<InputRow> inputs;
  std::vector<OutputRow> outputs;
  std::vector<OptionRow> options;
  std::vector<ErrorRow> errors;
  std::vector<std::string> groups;  // headings in the order help and reference list them
};

using lifecycle::host_interface::unread_group;

// The MATLAB class name shown to users. Anything other than int32 reads as "double". The
// generators of the front doors compare this text with "int32" to decide which inputs are
// converted.
std::string class_name(ValueClass c) { return c == ValueClass::int32 ? "int32" : "double"; }

// The headings of a table without a fixed order: in order of first appearance, the unread
// inputs last.
std::vector<std::string> groups_by_appearance(const std::vector<InputRow>& inputs) {
  // A linear search keeps the order of first appearance, which a set would lose. Inputs with
  // headings B, A, B give the list B, A.
  std::vector<std::string> groups;
  for (const InputRow& in : inputs)
    if (in.group != unread_group && std::find(groups.begin(), groups.end(), in.group) == groups.end())
      groups.push_back(in.group);
  // The unread heading is held back in the loop above and added once here, so it comes last even
  // if an unread input stands early in the call.
  if (std::any_of(inputs.begin(), inputs.end(), [](const InputRow& in) { return in.group == unread_group; }))
    groups.emplace_back(unread_group);
  return groups;
}

// Copies one module's table into the common view. The rule type differs between tables, so
// shape_text and reads_text are chosen here by the type of in.rule, and from then on the rule is
// plain text. Without a group_order the headings come from the inputs themselves.
template <class Table>
ModuleView view_of(const Table& table, std::span<const std::string_view> group_order = {}) {
  // The two empty braces are the inputs and outputs, filled by the loops below. The last one is
  // the list of headings, which has to wait until the inputs are there.
  ModuleView v{std::string(table.name), std::string(table.summary), std::string(table.example),
               {}, {}, {table.options.begin(), table.options.end()},
               {table.errors.begin(), table.errors.end()}, {}};
  for (const auto& in : table.inputs)
    v.inputs.push_back({in.number, std::string(in.name), in.read ? class_name(in.value_class) : "any",
                        std::string(shape_text(in.rule)), std::string(reads_text(in.rule)),
                        std::string(in.group), std::string(in.meaning), in.read});
  for (const auto& out : table.outputs)
    v.outputs.push_back({out.number, std::string(out.name), std::string(out.shape), std::string(out.meaning)});
  // groups_by_appearance reads v.inputs, so this must follow the loop that fills them. A given
  // order is taken as it is, even where it lacks a heading that some input uses; table_faults
  // finds that case.
  if (group_order.empty())
    v.groups = groups_by_appearance(v.inputs);
  else
    v.groups.assign(group_order.begin(), group_order.end());
  return v;
}

// The order is relied on: main takes the first three views as the period solvers and hands them to
// solver_front_door_file, so the cohort table must stay last.
std::vector<ModuleView> modules() {
  return {view_of(lifecycle::plain::interface_table), view_of(lifecycle::screen::interface_table),
          view_of(lifecycle::tiered::interface_table),
          view_of(lifecycle::cohort::interface_table, lifecycle::cohort::table_text::input_groups)};
}

// An input whose heading is not among its module's headings would be left out of the help and
// the reference; that is a fault of the table, reported before anything is written.
std::vector<std::string> table_faults(const ModuleView& m) {
  // Headings gathered by groups_by_appearance cover every input by construction, so only a module
  // with a fixed group_order can produce an entry here.
  std::vector<std::string> faults;
  for (const InputRow& in : m.inputs)
    if (std::find(m.groups.begin(), m.groups.end(), in.group) == m.groups.end())
      faults.push_back(m.name + " input " + std::to_string(in.number) + " (" + in.name +
                       ") has the heading \"" + in.group + "\", which is not one of the module's");
  return faults;
}

std::string upper(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char outside ASCII may have.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Fills up with spaces on the right to the given width. A longer text comes back uncut, so a
// column that is too narrow loses its alignment but no characters.
std::string padded(std::string_view s, std::size_t width) {
  std::string p(s);
  if (p.size() < width) p.append(width - p.size(), ' ');
  return p;
}

// Items laid out in lines of at most line_width characters, separated by spaces, each line
// starting with `first` (the first line) or `rest` (the others) and every line but the last
// ending in `line_end`. An item longer than a line stands alone.
std::string laid_out(const std::vector<std::string>& items, const std::string& first,
                     const std::string& rest, std::string_view line_end = "") {
  std::string out, line = first;
  // Tells a line that holds only its prefix from one with an item. Without it, an item too long
  // for any line would first push out a line made of the bare prefix.
  bool line_has_item = false;
  for (const std::string& item : items) {
    // The sum counts the separating space and the line ending as well. A line of 60 characters
    // takes an item of 39 when line_end is empty (60 + 1 + 39 = 100), but with " ..." the total is
    // 104 and the item moves to the next line.
    if (line_has_item && line.size() + 1 + item.size() + line_end.size() > line_width) {
      out += line + std::string(line_end) + "\n";
      line = rest;
      line_has_item = false;
    }
    // The space goes between items only. The first item follows the prefix directly, so a prefix
    // must carry the spacing it wants.
    if (line_has_item) line += ' ';
    line += item;
    line_has_item = true;
  }
  // The last line gets no line_end, since a continuation mark there would join it to whatever
  // follows. An empty item list still gives one line with the prefix `first`.
  return out + line + "\n";
}

// Text wrapped into lines as laid_out does.
std::string wrapped(std::string_view text, const std::string& first, const std::string& rest) {
  // Splitting at whitespace turns line breaks and runs of spaces in the source text into single
  // spaces, so a table's text may be laid out in any way without changing the result.
  std::istringstream words{std::string(text)};
  return laid_out({std::istream_iterator<std::string>(words), {}}, first, rest);
}

// "[a, b] = module(x, y, ...)" laid out over lines with MATLAB's continuation marks.
std::string call_lines(const ModuleView& m) {
  // Builds the left side, such as "[v, a_next, h_next" for three outputs. The closing bracket is
  // added in the return statement.
  std::string outputs = "[";
  for (const OutputRow& out : m.outputs) outputs += (out.number > 1 ? ", " : "") + out.name;
  // Each name carries its own comma, and the last one the closing parenthesis. A line can
  // therefore break only after a comma, which is where the continuation mark " ..." belongs.
  std::vector<std::string> items;
  for (std::size_t k = 0; k < m.inputs.size(); ++k)
    items.push_back(m.inputs[k].name + (k + 1 < m.inputs.size() ? "," : ")"));
  return laid_out(items, "%   " + outputs + "] = " + m.name + "(", "%       ", " ...");
}

// The call form with options, such as "[...] = module(..., 'Threads', value)". It is a single line
// and is not wrapped, however many options the table has.
std::string option_call(const ModuleView& m) {
  std::string line = "%   [...] = " + m.name + "(...";
  for (const OptionRow& o : m.options) line += ", '" + std::string(o.name) + "', value";
  return line + ")\n";
}

// The meaning of an input with how far a call reads it.
std::string described(const InputRow& in) {
  std::string text = in.meaning;
  // A full stop is added only when the meaning has none. "Asset grid" read as "n_assets" becomes
  // "Asset grid. Read: n_assets.", and "Asset grid." gives the same text. For unread inputs the
  // meaning stands alone.
  if (in.read && !in.reads.empty()) text += (text.ends_with('.') ? " Read: " : ". Read: ") + in.reads + ".";
  return text;
}

// What a module's help says of the front door that builds its call from named inputs.
std::string front_door_note(const ModuleView& m) {
  // The module is recognised by its name in the cohort table. Any other module is taken to be a
  // period solver, which the next statement relies on.
  const bool simulator = m.name == lifecycle::cohort::interface_table.name;
  // For a solver the first 13 characters, "period_solve_", are cut off and the rest is the kind. A
  // solver's name must start with that prefix; substr throws std::out_of_range for a name shorter
  // than 13 characters.
  const std::string door = simulator ? m.name + "_inputs(s)"
                                     : "period_solve_inputs('" + m.name.substr(std::string_view("period_solve_").size()) +
                                           "', s)";
  std::string note = "in = " + door + " returns the inputs in call order from a struct s with one field per read "
                     "input, named as below; then call " + m.name + "(in{:}).";
  if (simulator)
    note += " cohort_run_defaults(sizes) gives every read input at neutral values, so that a model sets only what "
            "it has, and panel_variables(panel, N, T) the panel's variables by name.";
  return note + " Money is in currency units (docs/glossary.md, \"Money\").";
}

// The help-only file of a module: one comment block, which MATLAB and Octave print on `help`.
std::string help_file(const ModuleView& m) {
  // The first comment line carries the name in capitals and the summary, the form MATLAB expects
  // at the top of a help text. It is not wrapped, so the summary has to be short enough for one
  // line.
  std::string h = "% " + upper(m.name) + "  " + m.summary + "\n";
  h += call_lines(m);
  if (!m.options.empty()) h += option_call(m);
  h += "%\n" + wrapped(front_door_note(m), "%   ", "%   ");
  h += "%\n%   Inputs under their headings, each with its position in the call, its class and shape:\n";
  // The width is taken over all inputs and not per heading, so the columns line up down the whole
  // list.
  std::size_t name_width = 0;
  for (const InputRow& in : m.inputs) name_width = std::max(name_width, in.name.size());
  // Goes through the inputs once per heading, so the headings come in the module's order and the
  // inputs within each in call order. An input whose heading is not listed would not be printed,
  // which is why main runs table_faults first.
  for (const std::string& group : m.groups) {
    h += "%\n%   " + group + "\n";
    for (const InputRow& in : m.inputs) {
      if (in.group != group) continue;
      std::string number = std::to_string(in.number);
      // Right-aligns the number in four columns: 7 gets three spaces before it, 42 two and 128
      // one. Capping the digit count at 3 keeps at least one space and stops the unsigned
      // subtraction from wrapping round.
      std::string head = "%   " + std::string(4 - std::min<std::size_t>(number.size(), 3), ' ') + number + "  " +
                         padded(in.name, name_width) + "  " + padded(in.value_class, 6) + "  ";
      // A row that would pass line_width gives up its column padding and keeps two spaces between
      // its parts. The shape text itself is not shortened, so a very long one can still run over.
      if (head.size() + in.shape.size() > line_width) head = "%   " + number + "  " + in.name + "  " + in.value_class + "  ";
      h += head + in.shape + "\n";
      h += wrapped(described(in), "%         ", "%         ");
    }
  }
  h += "%\n%   Outputs:\n";
  std::size_t output_width = 0;
  for (const OutputRow& out : m.outputs) output_width = std::max(output_width, out.name.size());
  for (const OutputRow& out : m.outputs) {
    h += "%     " + std::to_string(out.number) + "  " + padded(out.name, output_width) + "  " + out.shape + "\n";
    h += wrapped(out.meaning, "%        ", "%        ");
  }
  if (!m.options.empty()) {
    h += "%\n%   Options, name-value pairs after the inputs:\n";
    for (const OptionRow& o : m.options) {
      // The name and its accepted values stand on one unwrapped line; only the meaning below it is
      // wrapped.
      h += "%     '" + std::string(o.name) + "', " + std::string(o.values) + "\n";
      h += wrapped(o.meaning, "%        ", "%        ");
    }
  }
  if (!m.errors.empty()) {
    h += "%\n%   Errors, raised before anything is computed:\n";
    std::size_t width = 0;
    // The identifier is the module's name, a colon and the reason, hence the + 1.
    for (const ErrorRow& e : m.errors) width = std::max(width, m.name.size() + 1 + e.reason.size());
    // The first line's prefix is 6 characters, the padded identifier and 2 spaces; the
    // continuation prefix is 8 characters and `width` spaces. Both come to width + 8, so the
    // meaning forms a straight column.
    for (const ErrorRow& e : m.errors)
      h += wrapped(e.meaning, "%     " + padded(m.name + ":" + std::string(e.reason), width) + "  ",
                   "%       " + std::string(width, ' '));
  }
  if (!m.example.empty()) {
    h += "%\n%   Example:\n";
    // The example is code, so its lines are copied one by one with their own indentation; wrapping
    // would join statements.
    std::istringstream lines(m.example);
    for (std::string line; std::getline(lines, line);) h += "%     " + line + "\n";
  }
  h += "%\n%   Reference: docs/" + m.name + ".md\n";
  // The empty line before this note ends the comment block that `help` prints, so the note stays
  // in the file without showing up in the help.
  h += "\n% Generated by interface_docs from the module's interface table (scripts/regenerate-interface).\n";
  return h;
}

// For names and identifiers, which must contain no quote, as nothing is doubled here. Free text
// goes through quoted_lines.
std::string in_quotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// Text as a MATLAB character vector laid out over lines: ['first words ' ... 'more words'],
// with its quotes doubled; continuation lines start with `indent`.
std::string quoted_lines(std::string_view text, const std::string& indent) {
  std::istringstream words{std::string(text)};
  std::vector<std::string> items;
  for (std::string word; words >> word;) {
    std::string quoted;
    // Inside a MATLAB character vector a quote is written twice, so "module's" becomes
    // "module''s". Doubling before the layout means that the widths below are measured on the text
    // as it appears in the file.
    for (char c : word) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    items.push_back(quoted);
  }
  // Each line is one quoted piece; the pieces keep the spaces between words.
  std::string out = "[", line = "'";
  // The 6 characters kept back are the " ' ..." that closes a broken line. With an indent of 9 a
  // piece may reach 85 characters, and 9 + 85 + 6 = 100. The indent must stay below 94, because
  // the subtraction is unsigned.
  const std::size_t width = line_width - indent.size() - 6;
  for (const std::string& item : items) {
    // A size above 1 means that the line holds more than its opening quote. A word wider than the
    // limit is thus placed on a line of its own and does not leave an empty piece before it.
    if (line.size() > 1 && line.size() + 1 + item.size() > width) {
      // The space before the closing quote is part of the string. MATLAB joins the pieces with
      // nothing between them, so without it the last word of one line would run into the first
      // word of the next.
      out += line + " ' ...\n" + indent;
      line = "'";
    } else if (line.size() > 1) {
      line += ' ';
    }
    line += item;
  }
  return out + line + "']";
}

// Length in bytes of the longest line, used by raised() to test a finished layout. A last line
// without a newline counts too, and empty text gives 0.
std::size_t longest_line(const std::string& text) {
  std::size_t longest = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
  return longest;
}

// A MATLAB statement error(id, message, args...) (or warning) laid out within the line width,
// at the indentation `indent`; `args` are MATLAB expressions, "" for none.
std::string raised(const std::string& indent, std::string_view what, const std::string& id, std::string_view message,
                   const std::string& args = "") {
  const std::string head = indent + std::string(what) + "('" + id + "', ";
  // Puts continuation lines under the first argument: the indent, the length of "error" or
  // "warning", and one column for the parenthesis. For "error" at two spaces that is 8 columns.
  const std::string next = indent + std::string(what.size() + 1, ' ');
  const std::string tail = (args.empty() ? "" : ", " + args) + ");\n";
  // The extra space moves the later pieces one column to the right, past the opening bracket, so
  // that the quotes stand under one another.
  std::string quoted = quoted_lines(message, next + " ");
  // A message of one piece needs no concatenation, so the outer brackets are dropped: ['text']
  // becomes 'text'.
  if (quoted.find('\n') == std::string::npos) quoted = quoted.substr(1, quoted.size() - 2);  // one piece
  // Tries the shortest layout first: everything after the identifier on the same line, then the
  // message on a line of its own. The first form in which no line passes line_width is taken.
  for (const std::string& form : {head + quoted + tail, head + "...\n" + next + quoted + tail})
    if (longest_line(form) <= line_width)
      return form;
  // Neither form fitted, so the arguments also get their own line. This form is returned without
  // being measured.
  return head + "...\n" + next + quoted + (args.empty() ? "" : ", ...\n" + next + args) + ");\n";
}

// The help's list of a front door's errors (or warnings) under `heading`, identifiers aligned.
std::string raised_list(const std::string& fn, std::string_view heading,
                        const std::vector<std::pair<std::string, std::string>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  // The errors come first and need an empty comment line to set them off from the text above; a
  // list of warnings follows directly under the errors.
  std::string list = std::string(heading == "Errors" ? "%\n" : "") + "%   " + std::string(heading) + ":\n";
  for (const auto& [reason, meaning] : rows)
    list += "%     " + padded(fn + ":" + reason, fn.size() + 1 + width) + "  " + meaning + "\n";
  return list;
}

// A front door called with fewer than n arguments: an error with its identifier and the usage,
// rather than MATLAB's own about an undefined argument.
std::string usage_check(const std::string& fn, int n, const std::string& usage) {
  // The check has to be the first statement of the generated function, before any line touches an
  // argument that may not have been passed.
  return "if nargin < " + std::to_string(n) + "\n" +
         raised("  ", "error", fn + ":usage", "usage: " + usage + "; see help " + fn) + "end\n";
}

// The lines "  'name', number, is_int32" of a front door's table of read inputs.
std::string input_rows(const std::vector<InputRow>& inputs) {
  // The generated table has one row per read input. Unread inputs get no row, so struct_checks
  // refuses a field with such a name as unknown, and the position stays [] in the call.
  std::size_t name_width = 0;
  for (const InputRow& in : inputs) name_width = std::max(name_width, in.name.size());
  std::string rows;
  for (const InputRow& in : inputs)
    if (in.read)
      rows += "  " + padded(in_quotes(in.name) + ",", name_width + 3) + " " +
              padded(std::to_string(in.number) + ",", 4) + " " + (in.value_class == "int32" ? "true" : "false") +
              "\n";
  return rows;
}

// The checks of a front door's struct: one scalar struct, no field that is no read input, no read
// input missing. `inputs` is the name of the table's variable, `module_expression` the MATLAB
// expression of the module's name.
std::string struct_checks(const std::string& fn, const std::string& module_expression, const std::string& inputs) {
  std::string f;
  // The struct check comes first because fieldnames in the next step needs a struct. The scalar
  // test rules out struct arrays, for which s.(name) would give a list of values instead of one.
  f += "if ~isstruct(s) || ~isscalar(s)\n";
  f += raised("  ", "error", fn + ":notStruct", fn + " takes one scalar struct of named inputs, not %s",
              "described(s)");
  f += "end\n";
  f += "given = fieldnames(s);\n";
  // Unknown fields are looked for before missing ones. A misspelt name is both at once, and
  // reporting it as unknown shows the user the spelling that has to change.
  f += "unknown = given(~ismember(given, " + inputs + "(:, 1)));\n";
  f += "if ~isempty(unknown)\n";
  // The message is a format string for MATLAB's error, filled by two arguments: the module
  // expression and the joined names. The transpose turns the column from fieldnames into the row
  // that strjoin takes.
  f += raised("  ", "error", fn + ":unknownField", "%s reads no input named %s",
              module_expression + ", strjoin(unknown', ', ')");
  f += "end\n";
  // isfield with a cell array answers for each name, so the logical index picks all absent names
  // and one error lists them together.
  f += "missing = " + inputs + "(~isfield(s, " + inputs + "(:, 1)), 1);\n";
  f += "if ~isempty(missing)\n";
  f += raised("  ", "error", fn + ":missingField", "s lacks the field(s) %s", "strjoin(missing', ', ')");
  f += "end\n";
  return f;
}

// The local functions of a front door: an int32 input as int32, refused with `id` unless its
// elements are real whole numbers that int32 holds (int32() would round 2.5 to 3, saturate 1e12
// and turn NaN into 0, each another valid call), and the description of a value in a message.
std::string whole_numbers_function(const std::string& id, bool scalar) {
  std::string f = "\nfunction value = whole_numbers(name, value)\n";
  f += scalar ? "% One real whole number that int32 holds, as int32; anything else is refused, not rounded.\n"
              : "% Real whole numbers that int32 holds, as int32; anything else is refused, not rounded.\n";
  // isnumeric is false for logicals and characters, so true is refused although int32(true) would
  // work. isreal keeps out complex values, whose comparison below would look at the real part
  // only.
  f += "if ~(isnumeric(value) && isreal(value)" + std::string(scalar ? " && isscalar(value)" : "") + ")\n";
  f += raised("  ", "error", id,
              std::string("%s must be ") + (scalar ? "one real whole number" : "real whole numbers") + ", it is %s",
              "name, described(value)");
  f += "end\n";
  // The column of doubles is used for testing only. It lets one comparison serve every numeric
  // class and array shape.
  f += "v = double(value(:));\n";
  // The test is a negated "is good", so NaN counts as bad, since all its comparisons are false.
  // 2.5 fails because round gives 3, and 1e12 fails on the upper limit. `find(..., 1)` keeps the
  // first bad element for the message.
  f += "bad = find(~(v == round(v) & v >= -2147483648 & v <= 2147483647), 1);\n";
  f += "if ~isempty(bad)\n";
  // %.17g prints enough digits to tell any two doubles apart, so a value just beside a whole
  // number is not shown as that number.
  f += raised("  ", "error", id,
              std::string("%s must be ") + (scalar ? "a whole number" : "whole numbers") +
                  " from -2147483648 to 2147483647, it is %s",
              std::string("name, ") + (scalar ? "sprintf('%.17g', v(bad))" : "element(bad, sprintf('%.17g', v(bad)))"));
  f += "end\n";
  // Converts the original value and not the column v, so an array keeps its shape. After the
  // checks above the conversion changes no number.
  f += "value = int32(value);\n";
  f += "end\n";
  // The helper `element` is written only into files whose whole_numbers accepts arrays. With a
  // scalar there is no index to report and nothing would call it.
  if (!scalar) {
    f += "\nfunction text = element(k, value)\n";
    f += "text = sprintf('%s at element %d', value, k);\n";
    f += "end\n";
  }
  // The text starts with a line break, which leaves an empty line before the function. In the last
  // branch sprintf repeats its format for each dimension, so a 2 by 3 value gives "2 x 3 x ", and
  // cutting three characters leaves "2 x 3".
  f += R"(
function text = described(value)
% A value as a message shows it: a scalar number or logical with its class, a row of characters
% in quotes, else size and class.
if ischar(value) && size(value, 1) == 1
  text = ['''' value ''''];
elseif isscalar(value) && (isnumeric(value) || islogical(value))
  if islogical(value)
    text = sprintf('logical %s', mat2str(value));
  elseif ~isreal(value)
    text = sprintf('complex %s', num2str(value));
  else
    text = sprintf('%s %.17g', class(value), double(value));
  end
else
  dims = sprintf('%d x ', size(value));
  text = sprintf('a %s %s', dims(1:end - 3), class(value));
end
end
)";
  return f;
}

using lifecycle::cohort::interface_table;

// The starting weights the front door checks, each with the count of categories it is read for.
struct WeightInput {
  // Both are input names, used by the generated code as field names of s: the weights array and
  // the count that says how many of its elements are read.
  std::string_view weights, count;
};
// The names are taken from the interface table when the tool is compiled, so the checks in the
// front door refer to inputs by the table's own spelling.
constexpr WeightInput start_weights[] = {
    {interface_table.input("start_asset_weights_working").name, interface_table.input("n_assets").name},
    {interface_table.input("start_asset_weights_other").name, interface_table.input("n_assets").name},
    {interface_table.input("start_housing_weights_working").name, interface_table.input("n_housing").name},
    {interface_table.input("start_housing_weights_other").name, interface_table.input("n_housing").name},
};
constexpr std::string_view earnings_grid = interface_table.input("log_earnings_grid_shock0").name;
constexpr std::string_view agents_count = interface_table.input("n_agents").name;

// The money amounts the simulator holds fixed (docs/glossary.md, "Money"), as the moneyScale
// warning and the front door's help name them.
constexpr std::string_view fixed_amounts =
    "a house is placed on the housing grid up to 1.0 below a housing value, a housing choice must land within 10.0 "
    "of a housing value, "
    "the tier limits have a margin of 10.0, asset choices up to 1000 above the tier-1 asset limit are read again "
    "at the nodes, and average earnings start at 100";

// cohort_run's front door: a struct with one field per read input to the positional list, with
// the counts, the starting weights and the money scale checked on the way.
std::string front_door_file(const ModuleView& m) {
  const std::string fn = m.name + "_inputs";
  std::vector<int> unread;
  for (const InputRow& in : m.inputs)
    if (!in.read) unread.push_back(in.number);
  // Joins the numbers as prose: 4, 9 and 12 become "4, 9 and 12", and a single number stands
  // alone.
  std::string unread_list;
  for (std::size_t k = 0; k < unread.size(); ++k)
    unread_list += (k == 0 ? "" : k + 1 == unread.size() ? " and " : ", ") + std::to_string(unread[k]);
  const std::string n = std::to_string(m.inputs.size());

  std::string f = "function [in, position] = " + fn + "(s)\n";
  f += "% " + upper(fn) + "  The " + n + " inputs of " + m.name + " in call order, from a struct of named inputs\n";
  f += "%   in = " + fn + "(s);  [panel, summary] = " + m.name + "(in{:}, 'Panel', 'packed');\n";
  f += "%   [in, position] = " + fn + "(s) also returns each read input's position in the call:\n";
  // The help shows one position as an example and takes the first input that is not a scalar. The
  // result is dereferenced at once, so the table must have at least one such input.
  const InputRow& first_array = *std::find_if(m.inputs.begin(), m.inputs.end(),
                                               [](const InputRow& in) { return in.shape != "scalar"; });
  f += "%   position." + std::string(first_array.name) + " is " + std::to_string(first_array.number) + ".\n%\n";
  f += wrapped("s holds one field per input that " + m.name + " reads, named as in \"help " + m.name +
               "\"; cohort_run_defaults(sizes) gives every one of them with neutral values, so that a model "
               "sets only what it has. in{k} is input k: the value as given, as int32 for the counts, and [] "
               "for the inputs " + m.name + " never reads (" + unread_list + "). panel_variables(panel, N, T) "
               "then gives the panel's variables by name.",
               "%   ", "%   ");
  f += "%\n";
  f += wrapped("A count must be a real whole number that int32 holds: 1000.5, 1e12, NaN or true are refused, "
               "not rounded. The starting weights (" + std::string(start_weights[0].weights) + ", ...) must be "
               "at least 0 and add up to 1 within 1e-6 over the categories read: " + m.name + " compares their "
               "running sum with a uniform draw as it is, so weights adding up to 2 leave the upper categories "
               "empty; divide them by their sum.",
               "%   ", "%   ");
  f += "%\n";
  f += wrapped("Money is in currency units (docs/glossary.md, \"Money\"): " + std::string(fixed_amounts) +
               ". When the earnings of " + std::string(earnings_grid) + " average below 1000 the model "
               "looks like thousands, and " + fn + " warns.",
               "%   ", "%   ");
  // This list is written by hand, while the identifiers are raised further down and in the helpers
  // for usage, struct and whole numbers. A reason added or renamed in one place needs the same
  // change here.
  f += raised_list(fn, "Errors", {
                                   {"usage", "called without the struct"},
                                   {"notStruct", "s is not a scalar struct"},
                                   {"unknownField", "names every field of s that is no read input"},
                                   {"missingField", "names every read input that s lacks"},
                                   {"badCount", "a count that is not one real whole number int32 holds"},
                                   {"badWeights", "starting weights below 0 or not adding up to 1 within 1e-6"}});
  f += raised_list(fn, "Warning", {
                                   {"moneyScale", "earnings averaging below 1000: money looks like thousands"}});
  f += "\n% Generated by interface_docs from " + m.name +
       "'s interface table (scripts/regenerate-interface).\n";
  f += usage_check(fn, 1, "in = " + fn + "(s), s a struct with one field per input " + m.name +
                              " reads (cohort_run_defaults gives them all)");
  f += "% Field, position in the call, passed as int32.\n";
  // The rows carry name, position and the int32 flag. The struct checks, the loop that fills `in`
  // and the `position` output all work from this one table.
  f += "inputs = {\n" + input_rows(m.inputs) + "};\n";
  f += struct_checks(fn, in_quotes(m.name), "inputs");
  // cell(1, n) starts with [] in every position, and the loop fills the read inputs only. That is
  // how unread inputs come out as [].
  f += "in = cell(1, " + n + ");\n";
  f += "for k = 1:size(inputs, 1)\n";
  f += "  value = s.(inputs{k, 1});\n";
  f += "  if inputs{k, 3}\n";
  f += "    value = whole_numbers(inputs{k, 1}, value);\n";
  f += "  end\n";
  // The position comes from the table and not from the loop index k, since the rows skip the
  // unread inputs and the two drift apart after the first of them.
  f += "  in{inputs{k, 2}} = value;\n";
  f += "end\n";
  f += "% Starting weights and the count of categories they are read for.\n";
  f += "weights = {\n";
  // 32 columns hold the longest name here, start_housing_weights_working with 29 characters, plus
  // two quotes and a comma.
  for (const WeightInput& w : start_weights)
    f += "  " + padded(in_quotes(w.weights) + ",", 32) + " " + in_quotes(w.count) + "\n";
  f += "};\n";
  // Must come after the loop above: by then the counts are known to be scalar whole numbers, so
  // check_weights can use them as an index limit. double() makes the count an ordinary number
  // whatever class the user gave.
  f += "for k = 1:size(weights, 1)\n";
  f += "  check_weights(weights{k, 1}, s.(weights{k, 1}), double(s.(weights{k, 2})));\n";
  f += "end\n";
  // Without agents there are no earnings to simulate, so the scale of the grid is not judged.
  f += "if s." + std::string(agents_count) + " >= 1\n";
  f += "  check_money_scale(s." + std::string(earnings_grid) + ");\n";
  f += "end\n";
  // Turns the table's two columns into a scalar struct: the names become the fields and the
  // numbers their values.
  f += "position = cell2struct(inputs(:, 2), inputs(:, 1), 1);\n";
  f += "end\n";
  // Only the first n weights are summed, so with n = 2 the array [0.5; 0.5; 1] passes. The negated
  // comparison also catches a NaN sum. The error and warning identifiers are spelt out in this
  // text and do not follow `fn`. The text stops inside check_money_scale's `if`, because the
  // warning is laid out separately.
  f += R"(
function check_weights(name, weights, n)
% Weights of the n categories read: at least 0, adding up to 1. Arrays the module refuses anyway
% (another class, too short) are left to its own error.
if ~(isa(weights, 'double') && isreal(weights) && numel(weights) >= n && n >= 1)
  return;
end
w = weights(1:n);
total = sum(w);
if any(w < 0) || ~(abs(total - 1) <= 1e-6)
  error('cohort_run_inputs:badWeights', ['%s must be weights of at least 0 that add up to 1 ' ...
        '(within 1e-6) over its %d categories; they add up to %.15g and the smallest is %.15g: ' ...
        'divide them by their sum'], name, n, total, min(w));
end
end

function check_money_scale(log_earnings_grid)
if ~(isa(log_earnings_grid, 'double') && isreal(log_earnings_grid) && ~isempty(log_earnings_grid))
  return;
end
average = mean(exp(log_earnings_grid(:)));
if average < 1000
)";
  // The message is a format string whose %.6g takes the average, so the inserted amounts must
  // contain no percent sign. Ten spaces put the text under the first argument of `warning(`, and
  // the eleventh skips the bracket.
  f += "  warning('cohort_run_inputs:moneyScale', ...\n          " +
       quoted_lines("the earnings of " + std::string(earnings_grid) + " average %.6g: the model looks like "
                    "thousands, but cohort_run's money is in currency units: " + std::string(fixed_amounts) +
                    "; in thousands each of these counts 1000 times as much (docs/glossary.md, Money)",
                    "           ") +
       ", average);\n";
  // Closes the `if average < 1000` opened at the end of the literal text; the next line closes the
  // function. A NaN average fails that comparison and gives no warning.
  f += "end\n";
  f += "end\n";
  // Here the int32 inputs are all single counts, so the scalar form is written and an array is
  // refused as badCount.
  f += whole_numbers_function(fn + ":badCount", true);
  return f;
}

// The solvers' front door: one of the three solvers' inputs in call order from a struct.
std::string solver_front_door_file(const std::vector<ModuleView>& solvers) {
  const std::string fn = "period_solve_inputs";
  std::vector<std::string> kinds;
  // The kind is the module's name without its 13-character prefix. It becomes the first argument
  // of the generated function and the label of each switch case.
  for (const ModuleView& m : solvers) kinds.push_back(m.name.substr(std::string_view("period_solve_").size()));
  std::string kind_list;
  for (std::size_t k = 0; k < kinds.size(); ++k)
    kind_list += (k == 0 ? "" : k + 1 == kinds.size() ? " or " : ", ") + in_quotes(kinds[k]);
  std::string f = "function in = " + fn + "(kind, s)\n";
  f += "% " + upper(fn) + "  A period solver's inputs in call order, from a struct of named inputs\n";
  // The example call uses the first solver, and the options example below uses the second, so the
  // list must hold at least two.
  f += "%   in = " + fn + "('" + kinds[0] + "', s);  [v, a_next, h_next] = " + solvers[0].name + "(in{:});\n%\n";
  f += wrapped("kind is " + kind_list + ": the solver period_solve_<kind>. s holds one field per input that "
               "solver reads, named as in \"help period_solve_<kind>\". in{k} is input k: the value as given, "
               "as int32 for the int32 inputs (counts, thresholds, bracket_index), and [] for the spare slot a "
               "solver never reads. Options follow in the call: period_solve_" + kinds[1] +
               "(in{:}, 'Threads', 4). An int32 input must hold real whole numbers that int32 holds: 2.5 or NaN "
               "is refused, not rounded. Money is in currency units (docs/glossary.md, \"Money\").",
               "%   ", "%   ");
  f += "%\n%   Fields of each kind, in call order:\n";
  for (std::size_t k = 0; k < solvers.size(); ++k) {
    std::vector<std::string> names;
    for (const InputRow& in : solvers[k].inputs)
      if (in.read) names.push_back(in.name + (&in == &solvers[k].inputs.back() ? "" : ","));
    // The kind is padded to 7 columns, which with the 6 before it and one space makes 14, the
    // width of the continuation prefix. Field names line up for kinds of up to 7 characters.
    f += laid_out(names, "%     " + padded(kinds[k], 7) + " ", "%             ");
  }
  f += raised_list(fn, "Errors", {
                                   {"usage", "called without a kind and a struct"},
                                   {"badKind", "kind is not " + kind_list},
                                   {"notStruct", "s is not a scalar struct"},
                                   {"unknownField", "names every field of s that is no input the solver reads"},
                                   {"missingField", "names every input the solver reads that s lacks"},
                                   {"badInteger", "an int32 input not made of real whole numbers int32 holds"}});
  f += "\n% Generated by interface_docs from the solvers' interface tables (scripts/regenerate-interface).\n";
  f += usage_check(fn, 2, "in = " + fn + "(kind, s), kind " + kind_list);
  std::string kind_cell = "{";
  for (std::size_t k = 0; k < kinds.size(); ++k) kind_cell += (k == 0 ? "" : ", ") + in_quotes(kinds[k]);
  kind_cell += "}";
  // A string scalar is turned into characters because ['period_solve_' kind] further down must
  // join two texts; with a string it would make an array of two elements.
  f += "if isa(kind, 'string') && isscalar(kind)\n";
  f += "  kind = char(kind);\n";
  f += "end\n";
  // The valid kinds are settled here, so the switch that follows needs no `otherwise` branch, and
  // `n` and `inputs` are set whenever it is passed.
  f += "if ~(ischar(kind) && any(strcmp(kind, " + kind_cell + ")))\n";
  f += raised("  ", "error", fn + ":badKind", "kind must be " + kind_list + ", not %s", "described(kind)");
  f += "end\n";
  f += "% Field, position in the call, passed as int32.\n";
  f += "switch kind\n";
  for (std::size_t k = 0; k < solvers.size(); ++k) {
    f += "  case " + in_quotes(kinds[k]) + "\n";
    // Counts all inputs, the unread ones included, because `in` needs a cell for each position of
    // the call.
    f += "    n = " + std::to_string(solvers[k].inputs.size()) + ";\n";
    f += "    inputs = {\n";
    // input_rows indents for the top level of a function; these rows stand inside a case, so each
    // gets four more spaces.
    std::istringstream rows(input_rows(solvers[k].inputs));
    for (std::string row; std::getline(rows, row);) f += "    " + row + "\n";
    f += "    };\n";
  }
  f += "end\n";
  // The module's name is known only when the generated function runs, so the message gets an
  // expression that joins the prefix and the kind instead of a fixed name.
  f += struct_checks(fn, "['period_solve_' kind]", "inputs");
  f += "in = cell(1, n);\n";
  f += "for k = 1:size(inputs, 1)\n";
  f += "  value = s.(inputs{k, 1});\n";
  f += "  if inputs{k, 3}\n";
  f += "    value = whole_numbers(inputs{k, 1}, value);\n";
  f += "  end\n";
  f += "  in{inputs{k, 2}} = value;\n";
  f += "end\n";
  f += "end\n";
  // The solvers also take int32 arrays, so the array form is written, and its message names the
  // element that was refused.
  f += whole_numbers_function(fn + ":badInteger", false);
  return f;
}

// A count of cohort_run as cohort_run_defaults takes it: its symbol and, for an optional count,
// the MATLAB expression of its default.
struct DefaultCount {
  // An empty `fallback` marks a count the caller must give. `symbol` is the variable that holds
  // the count in the generated function, `fallback` is MATLAB code, and `why` goes into the help
  // only.
  std::string_view input, symbol, fallback, why;
};
// The order matters, since defaults_file writes one assignment per row in this order. The default
// of final_column uses T and L, so their rows must come first. With T = 60 and L = 45 it gives 15;
// with T = L it gives 1.
constexpr DefaultCount default_counts[] = {
    {interface_table.input("n_agents").name, "N", "", ""},
    {interface_table.input("n_periods").name, "T", "", ""},
    {interface_table.input("retirement_period").name, "L", "", ""},
    {interface_table.input("final_column").name, "q", "max(1, T - L)", "one retired column per period after L"},
    {interface_table.input("window_length").name, "W", "1", "no period runs the window's rules"},
    {interface_table.input("late_drift_periods").name, "S", "0", "one drift throughout"},
    {interface_table.input("n_log_earnings").name, "nL", "", ""},
    {interface_table.input("n_assets").name, "nA", "", ""},
    {interface_table.input("n_average_earnings").name, "nE", "", ""},
    {interface_table.input("n_housing").name, "nH", "1", "one housing value"},
};

// The dimensions cohort_run_defaults gives an input of the rule: the elements the call reads
// (docs/cohort_run.md, the read column), in the symbols of default_counts and the period counts
// `before` = min(L - 1, T - 1), `to` = min(L, T - 1), `loop` = T - 1 and `retired` = max(T - 1 - L, q).
std::string default_dims(lifecycle::cohort::Rule rule) {
  using lifecycle::cohort::Rule;
  // The result is pasted between brackets in MATLAB code, so each word must be a variable that
  // defaults_file assigns before it uses the dimensions. With T = 60, L = 45 and q = 15, before is
  // 44, to is 45, loop is 59 and retired is max(14, 15) = 15.
  switch (rule) {
    case Rule::count:
    case Rule::scalar: return "1 1";
    case Rule::asset_grid:
    case Rule::asset_weights: return "nA 1";
    case Rule::average_earnings_grid: return "nE 1";
    case Rule::log_earnings_grid: return "nL 1";
    case Rule::housing_grid:
    case Rule::housing_weights: return "nH 1";
    case Rule::per_agent: return "N 1";
    case Rule::periods_before_retirement: return "before 1";
    case Rule::periods_to_retirement: return "to 1";
    case Rule::loop_periods: return "loop 1";
    case Rule::all_periods: return "T 1";
    case Rule::draws_before_retirement:
    case Rule::draws_award_periods: return "N before";
    case Rule::draws_to_retirement: return "N to";
    case Rule::draws_loop_periods: return "N loop";
    case Rule::full_before_retirement: return "nA nE nL nH before";
    case Rule::full_to_retirement: return "nA nE nL nH to";
    case Rule::full_window:
    case Rule::full_newly_non_working_window:
    case Rule::full_window_and_retirement: return "nA nE nL nH W";
    case Rule::reduced_early_retired: return "nA nE nH W";
    case Rule::reduced_retired: return "nA nE nH retired";
    case Rule::earnings_schedule: return "nL to";
    case Rule::early_retiree_schedule: return "nE W";
    case Rule::retired_schedule: return "nE retired";
    case Rule::non_labour_income: return "L 2";
    // Unread inputs are skipped by the callers before the dimensions matter, so an empty text is
    // enough.
    case Rule::unread: return "";
  }
  // Reached only for a value outside the enumerators listed above. The switch has no default
  // label, so a compiler that warns about unhandled enumerators can point out a new rule.
  return "";
}

// The neutral value of every read input that is no count: a number repeated over the input's
// dimensions or, for the grids and weights, the whole array. Under these values nobody is out of
// work, nobody enters shock state 1, no window rule is in effect, nobody dies and nobody passes
// an income test or claims a transfer; every draw is 0.5, so an event of probability 0 never
// happens and one of probability 1 always does.
struct NeutralValue {
  // `value` is MATLAB code. With whole_array set it is used as it stands and must produce the full
  // array itself; otherwise it is one number that defaults_file repeats over default_dims.
  std::string_view input, value;
  bool whole_array = false;
};
// Rows are found by name, so their order is free. The start weights [1; zeros(n - 1, 1)] put
// everything on the first category and add up to 1, and the earnings grids run from 1e4 to 1e5, so
// untouched defaults meet both the weights check and the money check of cohort_run_inputs.
constexpr NeutralValue neutral_values[] = {
    {"asset_upper_bound", "Inf"}, {"gross_return", "1"}, {"asset_lower_bound", "-Inf"},
    {"forced_exit_probability_shock0", "0"}, {"return_probability_shock0", "1"},
    {"forced_exit_probability_shock1", "0"}, {"return_probability_shock1", "1"},
    {"start_non_working_share", "0"}, {"start_shock_probability", "0"},
    {"asset_grid", "linspace(0, 1e5, nA)'", true}, {"average_earnings_grid", "linspace(100, 1e5, nE)'", true},
    {"start_asset_weights_working", "[1; zeros(nA - 1, 1)]", true},
    {"start_asset_weights_other", "[1; zeros(nA - 1, 1)]", true},
    {"log_earnings_grid_shock0", "log(linspace(1e4, 1e5, nL))'", true},
    {"log_earnings_grid_shock1", "log(linspace(1e4, 1e5, nL))'", true},
    {"asset_policy_working_shock0", "0"}, {"asset_policy_non_working_shock0", "0"},
    {"asset_policy_window_shock0", "0"}, {"asset_policy_early_retired", "0"}, {"asset_policy_retired", "0"},
    {"asset_policy_working_shock1", "0"}, {"asset_policy_non_working_shock1", "0"},
    {"asset_policy_window_shock1", "0"},
    {"continuation_choice_shock0", "1"}, {"stay_out_choice_shock0", "1"}, {"continuation_choice_shock1", "1"},
    {"stay_out_choice_shock1", "1"}, {"exit_choice_shock0", "1"}, {"exit_choice_shock1", "1"},
    {"application_choice_shock0", "0"}, {"application_choice_shock1", "0"},
    {"tier1_amount_working_shock0", "0"}, {"tier1_amount_non_working", "0"},
    {"transfer_amount_early_retired", "0"}, {"transfer_amount_retired", "0"},
    {"tier1_amount_working_shock1", "0"}, {"net_earnings_shock0", "0"}, {"net_pension_early_retired", "0"},
    {"net_pension_retired", "0"}, {"net_earnings_shock1", "0"}, {"gross_pension_retired", "0"},
    {"gross_pension_early_retired", "0"}, {"tier1_asset_limit", "0"}, {"survival_probability", "1"},
    {"non_labour_income", "0"}, {"outlay", "0"}, {"transfer_eligibility", "0"},
    {"award_probability_shock0", "0"}, {"award_probability_shock1", "0"}, {"early_drift_working", "0"},
    {"late_drift_working", "0"}, {"early_drift_other", "0"}, {"late_drift_other", "0"}, {"shock_shift", "0"},
    {"log_earnings_lower_bound", "-Inf"}, {"log_earnings_upper_bound", "Inf"}, {"log_earnings_innovation", "0"},
    {"housing_grid", "1e5 * (0:nH - 1)'", true},
    {"housing_policy_working_shock0", "0"}, {"housing_policy_non_working_shock0", "0"},
    {"housing_policy_window_shock0", "0"}, {"housing_policy_early_retired", "0"}, {"housing_policy_retired", "0"},
    {"housing_policy_working_shock1", "0"}, {"housing_policy_non_working_shock1", "0"},
    {"housing_policy_window_shock1", "0"},
    {"start_asset_draw", "0.5"}, {"start_log_earnings", "log(30000)"}, {"start_status_draw", "0.5"},
    {"forced_exit_draw", "0.5"}, {"return_draw", "0.5"}, {"survival_draw", "0.5"}, {"award_draw", "0.5"},
    {"shock_draw", "0.5"}, {"moving_cost", "0"}, {"earnings_change_threshold", "-Inf"},
    {"start_housing_weights_working", "[1; zeros(nH - 1, 1)]", true},
    {"start_housing_weights_other", "[1; zeros(nH - 1, 1)]", true},
    {"start_housing_draw", "0.5"}, {"start_shock_draw", "0.5"},
    {"shock_exit_probability", "1"}, {"shock_entry_probability", "0"},
    {"take_up_working_shock0", "1"}, {"take_up_non_working_shock0", "1"}, {"take_up_window_shock0", "1"},
    {"take_up_early_retired", "1"}, {"take_up_retired", "1"}, {"take_up_working_shock1", "1"},
    {"take_up_non_working_shock1", "1"}, {"take_up_window_shock1", "1"},
    {"working_income_limit", "-Inf"}, {"pension_income_limit", "-Inf"},
    {"tier2_amount_working_shock0", "0"}, {"tier2_amount_working_shock1", "0"}, {"tier2_amount_non_working", "0"},
    {"tier2_asset_limit", "0"},
};

// A read input of cohort_run without a neutral value, a neutral value of no read input, or a count
// that cohort_run_defaults does not know would leave the defaults short of a valid call.
std::vector<std::string> defaults_faults() {
  std::vector<std::string> faults;
  for (const auto& in : interface_table.inputs) {
    if (!in.read) continue;
    // Counts and other inputs are looked up in different lists, so an int32 input must have a row
    // in default_counts and any other read input one in neutral_values.
    const bool is_count = in.value_class == lifecycle::host_interface::ValueClass::int32;
    const bool counted = std::any_of(std::begin(default_counts), std::end(default_counts),
                                     [&](const DefaultCount& c) { return c.input == in.name; });
    const bool valued = std::any_of(std::begin(neutral_values), std::end(neutral_values),
                                    [&](const NeutralValue& v) { return v.input == in.name; });
    if (is_count ? !counted : !valued)
      faults.push_back("cohort_run input " + std::to_string(in.number) + " (" + std::string(in.name) +
                       ") has no neutral value in cohort_run_defaults");
  }
  // The opposite direction: a row left behind after an input was renamed or is no longer read
  // would otherwise go unnoticed, because nothing would look it up.
  for (const NeutralValue& v : neutral_values)
    if (std::none_of(interface_table.inputs.begin(), interface_table.inputs.end(),
                     [&](const auto& in) { return in.read && in.name == v.input; }))
      faults.push_back("cohort_run_defaults has a neutral value for " + std::string(v.input) +
                       ", which cohort_run does not read");
  return faults;
}

// Dereferences the search result without a test. The name must be a read input that is no count,
// and defaults_faults must have come back empty, which main makes sure of before it generates any
// file.
const NeutralValue& neutral_value(std::string_view name) {
  return *std::find_if(std::begin(neutral_values), std::end(neutral_values),
                       [&](const NeutralValue& v) { return v.input == name; });
}

// "[nA nE nL nH to]" as the help shows a size: "nA x nE x nL x nH x to".
std::string dims_text(const std::string& dims) {
  std::string text;
  for (char c : dims) text += c == ' ' ? std::string(" x ") : std::string(1, c);
  return text;
}

std::string defaults_file() {
  const std::string fn = "cohort_run_defaults";
  std::string f = "function s = " + fn + "(sizes)\n";
  f += "% " + upper(fn) + "  Every input cohort_run reads, with neutral values, for a model to fill in\n";
  f += "%   s = " + fn + "(sizes);  s.asset_grid = ...;  (only what the model has)\n";
  f += "%   in = cohort_run_inputs(s);  panel = cohort_run(in{:}, 'Panel', 'packed');\n%\n";
  std::vector<std::string> required, optional;
  for (const DefaultCount& c : default_counts) {
    // Splits the counts for the help sentence: those without a default go in the first list, the
    // others in the second with their default and its reason.
    if (c.fallback.empty())
      required.push_back(std::string(c.input) + " (" + std::string(c.symbol) + ")");
    else
      optional.push_back(std::string(c.input) + " (" + std::string(c.symbol) + ", default " + std::string(c.fallback) +
                         ": " + std::string(c.why) + ")");
  }
  auto listed = [](const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size(); ++k)
      text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
    return text;
  };
  f += wrapped("sizes holds the counts " + listed(required) + ", and may hold " + listed(optional) + ".",
               "%   ", "%   ");
  f += "%\n";
  f += wrapped("s holds these counts as int32 and every other input cohort_run reads, each with as many elements "
               "as the call reads, at values under which nobody is out of work, nobody enters shock state 1, no "
               "window rule is in effect, nobody dies and nobody passes an income test or receives a transfer. The "
               "grids are ascending placeholders in currency units (docs/glossary.md, \"Money\"); every draw is "
               "0.5, so an event of probability 0 never happens and one of probability 1 always does. A model sets "
               "the fields it has and keeps each field's size, or gives it as many elements as the call reads "
               "(help cohort_run).",
               "%   ", "%   ");
  f += "%\n";
  f += wrapped("Fields, their size and neutral value; periods: before = min(L - 1, T - 1), to = min(L, T - 1), "
               "loop = T - 1, retired = max(T - 1 - L, q):",
               "%   ", "%   ");
  // Widths are measured over the read inputs only, since the list below leaves out the others.
  std::size_t name_width = 0, dims_width = 0;
  for (const auto& in : interface_table.inputs) {
    if (!in.read) continue;
    name_width = std::max(name_width, in.name.size());
    dims_width = std::max(dims_width, dims_text(default_dims(in.rule)).size());
  }
  for (const auto& in : interface_table.inputs) {
    if (!in.read) continue;
    std::string value;
    // For a count the value column shows its symbol, which is the one used in the size column of
    // the other fields. The search cannot fail once defaults_faults has found nothing.
    if (in.value_class == lifecycle::host_interface::ValueClass::int32)
      value = std::string(std::find_if(std::begin(default_counts), std::end(default_counts),
                                       [&](const DefaultCount& c) { return c.input == in.name; })->symbol);
    else
      value = std::string(neutral_value(in.name).value);
    f += "%     " + padded(in.name, name_width) + "  " + padded(dims_text(default_dims(in.rule)), dims_width) + "  " +
         value + "\n";
  }
  f += raised_list(fn, "Errors", {
                                   {"usage", "called without the struct of sizes"},
                                   {"notStruct", "sizes is not a scalar struct"},
                                   {"unknownField", "names every field of sizes that is no count"},
                                   {"missingField", "names every count without a default that sizes lacks"},
                                   {"badCount", "a count that is not one real whole number int32 holds"}});
  f += "\n% Generated by interface_docs from cohort_run's interface table (scripts/regenerate-interface).\n";
  f += usage_check(fn, 1, "s = " + fn + "(sizes), sizes a struct of counts");
  f += "% Count, its default ('' when sizes must give it).\n";
  // The default is stored here as text and is used only to see whether there is one. The
  // expression itself is written as code in the assignments below.
  f += "counts = {\n";
  for (const DefaultCount& c : default_counts)
    f += "  " + padded(in_quotes(c.input) + ",", 22) + " " + in_quotes(c.fallback) + "\n";
  f += "};\n";
  f += "if ~isstruct(sizes) || ~isscalar(sizes)\n";
  f += raised("  ", "error", fn + ":notStruct", fn + " takes one scalar struct of counts, not %s", "described(sizes)");
  f += "end\n";
  f += "given = fieldnames(sizes);\n";
  f += "unknown = given(~ismember(given, counts(:, 1)));\n";
  f += "if ~isempty(unknown)\n";
  f += raised("  ", "error", fn + ":unknownField", "cohort_run has no count named %s", "strjoin(unknown', ', ')");
  f += "end\n";
  // A count is missing only if sizes lacks it and its default is empty, so leaving out n_housing
  // is accepted while leaving out n_agents is an error.
  f += "missing = counts(~isfield(sizes, counts(:, 1)) & cellfun(@isempty, counts(:, 2)), 1);\n";
  f += "if ~isempty(missing)\n";
  f += raised("  ", "error", fn + ":missingField", "sizes lacks the count(s) %s", "strjoin(missing', ', ')");
  f += "end\n";
  // Writes lines such as "N = count(sizes, 'n_agents');" and "q = count(sizes, 'final_column',
  // max(1, T - L));". MATLAB works out the third argument even when sizes has the field, so the
  // symbols in it must already be set.
  for (const DefaultCount& c : default_counts) {
    const std::string name(c.input), symbol(c.symbol);
    if (c.fallback.empty())
      f += symbol + " = count(sizes, '" + name + "');\n";
    else
      f += symbol + " = count(sizes, '" + name + "', " + std::string(c.fallback) + ");\n";
  }
  // The help gives these formulas without the lower limit. The limit matters for very short runs:
  // with T = 0, T - 1 is -1 and the size becomes 0, giving empty arrays.
  f += "before = max(0, min(L - 1, T - 1));\n";
  f += "to = max(0, min(L, T - 1));\n";
  f += "loop = max(0, T - 1);\n";
  f += "retired = max(0, max(T - 1 - L, q));\n";
  for (const auto& in : interface_table.inputs) {
    if (!in.read) continue;
    const std::string name(in.name);
    if (in.value_class == lifecycle::host_interface::ValueClass::int32) {
      // The symbol holds a double, and the field is turned back into int32 to match the class of
      // the input.
      f += "s." + name + " = int32(" +
           std::string(std::find_if(std::begin(default_counts), std::end(default_counts),
                                    [&](const DefaultCount& c) { return c.input == in.name; })->symbol) +
           ");\n";
      continue;
    }
    const NeutralValue& v = neutral_value(in.name);
    const std::string dims = default_dims(in.rule);
    // Chooses the plainest MATLAB form. A whole array or a single number is assigned directly, 0
    // and 1 become zeros or ones over the dimensions, and anything else is repeated: 0.5 over "N
    // before" gives repmat(0.5, [N before]).
    if (v.whole_array)
      f += "s." + name + " = " + std::string(v.value) + ";\n";
    else if (dims == "1 1")
      f += "s." + name + " = " + std::string(v.value) + ";\n";
    else if (v.value == "0" || v.value == "1")
      f += "s." + name + " = " + (v.value == "0" ? "zeros" : "ones") + "([" + dims + "]);\n";
    else
      f += "s." + name + " = repmat(" + std::string(v.value) + ", [" + dims + "]);\n";
  }
  f += "end\n";
  // The value is checked by whole_numbers and then made double again, so that the size formulas
  // are computed in ordinary arithmetic. A required count is called without `fallback`; that
  // branch is not reached for it, because the missingField check has already run.
  f += R"(
function value = count(sizes, name, fallback)
% The count of that name as a double, its default when sizes lacks it.
if isfield(sizes, name)
  value = double(whole_numbers(name, sizes.(name)));
else
  value = fallback;
end
end
)";
  f += whole_numbers_function(fn + ":badCount", true);
  return f;
}

// The panel's variables by name, from either form of the panel.
std::string panel_variables_file() {
  using lifecycle::cohort::panel_agent_capacity;
  using lifecycle::cohort::panel_period_capacity;
  using lifecycle::cohort::panel_variables;
  const std::string fn = "panel_variables";
  // The sizes in the texts and in the generated checks come from the same constants, so the help
  // and the code state the same full form.
  const std::string full = std::to_string(panel_agent_capacity) + " x " + std::to_string(panel_variables.size()) +
                           " x " + std::to_string(panel_period_capacity);
  const std::string n = std::to_string(panel_variables.size());
  std::string f = "function v = " + fn + "(panel, N, T)\n";
  f += "% " + upper(fn) + "  The " + n + " variables of cohort_run's panel as N x T arrays, by name\n";
  f += "%   v = " + fn + "(panel, N, T);  mean(v.assets(v.alive == 1))\n%\n";
  f += wrapped("panel is output 1 of cohort_run in either form: N x " + n + " x T (with 'Panel', 'packed') or the "
               "full " + full + " array, whose packed panel sits in its first N*" + n + "*T elements (so that "
               "panel(1:N, :, 1:T) of it is not the panel unless N = " + std::to_string(panel_agent_capacity) +
               "). Each field of v is the N x T array of one variable, v.name(i, t) for agent i in period t "
               "(docs/cohort_run.md, \"The panel\"):",
               "%   ", "%   ");
  std::size_t width = 0;
  for (const auto& row : panel_variables) width = std::max(width, row.name.size());
  for (std::size_t k = 0; k < panel_variables.size(); ++k) {
    // Numbers are right-aligned in three columns, so the unsigned subtraction holds for up to 999
    // variables. Both prefixes are 11 + width characters long, which keeps wrapped meanings in one
    // column.
    const std::string number = std::to_string(k + 1);
    f += wrapped(std::string(panel_variables[k].meaning),
                 "%   " + std::string(3 - number.size(), ' ') + number + "  " + padded(panel_variables[k].name, width) +
                     "  ",
                 "%" + std::string(10 + width, ' '));
  }
  f += raised_list(fn, "Errors", {
                                   {"usage", "called without panel, N and T"},
                                   {"badCount", "N or T not one real whole number of at least 0"},
                                   {"badSize", "a panel of neither form for N and T"}});
  f += "\n% Generated by interface_docs from cohort_run's panel variables (scripts/regenerate-interface).\n";
  f += usage_check(fn, 3, "v = " + fn + "(panel, N, T)");
  // whole_numbers returns int32, and MATLAB's int32 products stop at 2147483647. As doubles, N
  // times the number of variables times T keeps its true value.
  f += "N = double(whole_numbers('N', N));\n";
  f += "T = double(whole_numbers('T', T));\n";
  f += "if N < 0 || T < 0\n";
  f += raised("  ", "error", fn + ":badCount", "N and T must be at least 0, they are %d and %d", "N, T");
  f += "end\n";
  f += "full = [" + std::to_string(panel_agent_capacity) + " " + n + " " + std::to_string(panel_period_capacity) +
       "];\n";
  f += "packed = N * " + n + " * T;\n";
  // The packed form is recognised by its element count alone, because MATLAB drops trailing
  // dimensions of size 1 and a packed panel with T = 1 has only two. The full form must match in
  // all dimensions and hold at least the packed elements.
  f += "either_form = numel(panel) == packed || (isequal(size(panel), full) && numel(panel) >= packed);\n";
  f += "if ~(isnumeric(panel) && either_form)\n";
  f += raised("  ", "error", fn + ":badSize",
              "panel must be N x " + n + " x T (%d x " + n + " x %d) or the full " + full + " array, not %s",
              "N, T, described(panel)");
  f += "end\n";
  // MATLAB stores arrays by columns, so the first `packed` elements are the packed panel in either
  // form, and one reshape serves both.
  f += "p = reshape(panel(1:packed), N, " + n + ", T);\n";
  f += "names = {";
  // Five names to a line. The continuation is indented by 9 spaces, the length of "names = {".
  for (std::size_t k = 0; k < panel_variables.size(); ++k)
    f += (k == 0 ? "" : k % 5 == 0 ? ", ...\n         " : ", ") + in_quotes(panel_variables[k].name);
  f += "};\n";
  f += "for k = 1:" + n + "\n";
  // p(:, k, :) has the shape N x 1 x T. The reshape removes the middle dimension, so that
  // v.name(i, t) works with two indices.
  f += "  v.(names{k}) = reshape(p(:, k, :), N, T);\n";
  f += "end\n";
  f += "end\n";
  f += whole_numbers_function(fn + ":badCount", true);
  return f;
}

// Text for a Markdown table cell: a bar would end the cell.
std::string cell(std::string_view s) {
  std::string c;
  for (char ch : s) {
    // In a Markdown table a bar must be escaped even inside the text of a cell. Other characters
    // pass unchanged.
    if (ch == '|') c += '\\';
    c += ch;
  }
  return c;
}

// One table per heading, in the module's order. The empty line between heading and table is needed
// for Markdown to see a table, and a listed heading without inputs still gets its header rows.
std::string inputs_block(const ModuleView& m) {
  std::string b;
  for (const std::string& group : m.groups) {
    b += "\n**" + group + "**\n\n| # | name | class | shape | read | meaning |\n|---|---|---|---|---|---|\n";
    for (const InputRow& in : m.inputs)
      if (in.group == group)
        b += "| " + std::to_string(in.number) + " | `" + in.name + "` | " + in.value_class + " | " +
             cell(in.shape) + " | " + cell(in.reads) + " | " + cell(in.meaning) + " |\n";
  }
  return b + "\n";
}

std::string outputs_block(const ModuleView& m) {
  std::string b = "\n| # | name | shape | meaning |\n|---|---|---|---|\n";
  for (const OutputRow& out : m.outputs)
    b += "| " + std::to_string(out.number) + " | `" + out.name + "` | " + cell(out.shape) + " | " +
         cell(out.meaning) + " |\n";
  return b + "\n";
}

std::string options_block(const ModuleView& m) {
  // An explicit "None." shows that the module has no options and keeps the generated block from
  // looking forgotten.
  if (m.options.empty()) return "\nNone.\n\n";
  std::string b = "\n| option | values | meaning |\n|---|---|---|\n";
  for (const OptionRow& o : m.options)
    b += "| `'" + std::string(o.name) + "'` | " + cell(o.values) + " | " + cell(o.meaning) + " |\n";
  return b + "\n";
}

std::string errors_block(const ModuleView& m) {
  if (m.errors.empty()) return "\nNone.\n\n";
  std::string b = "\n| identifier | meaning |\n|---|---|\n";
  for (const ErrorRow& e : m.errors)
    b += "| `" + m.name + ":" + std::string(e.reason) + "` | " + cell(e.meaning) + " |\n";
  return b + "\n";
}

// `name` appears in the begin marker and is what ties a block to its place in a page; `body` is
// all the text between the markers.
struct Block {
  std::string name, body;
};

// Pages are searched for this exact text. If its wording changes, the markers in existing pages
// are no longer found, and each block is added a second time at the end of the page.
std::string begin_marker(std::string_view block) { return "<!-- generated: " + std::string(block) + " -->"; }
constexpr std::string_view end_marker = "<!-- end generated -->";

// The page with each block's text between its markers replaced; a block the page lacks is added
// at its end, so the reference always covers the whole interface. Empty when a block's markers
// are broken (no end marker before the next block or the page's end), with the fault in `fault`.
std::optional<std::string> page_with_blocks(std::string page, const std::vector<Block>& blocks,
                                            std::string& fault) {
  // Blocks without a marker are gathered first and added after the loop, in the order of `blocks`.
  // The pointers stay valid because `blocks` is not changed here.
  std::vector<const Block*> missing;
  for (const Block& block : blocks) {
    const std::string begin = begin_marker(block.name);
    const std::size_t at = page.find(begin);
    if (at == std::string::npos) {
      missing.push_back(&block);
      continue;
    }
    const std::size_t body = at + begin.size();
    const std::size_t end = page.find(end_marker, body);
    // Another begin marker before the end marker means that this block's own end is gone;
    // replacing up to the next end marker would delete the handwritten text between the two. With
    // no later block, find gives npos, which is above any `end`.
    if (end == std::string::npos || page.find("<!-- generated: ", body) < end) {
      fault = begin + " has no " + std::string(end_marker) + " before the next block";
      return std::nullopt;
    }
    // The markers stay in place and only the text between them is exchanged, so the next run finds
    // them again.
    page.replace(body, end - body, "\n" + block.body);
  }
  for (const Block* block : missing) {
    // Ends an unfinished last line and leaves one empty line before the new block. An empty page
    // gets neither.
    if (!page.empty() && page.back() != '\n') page += '\n';
    if (!page.empty()) page += '\n';
    // This has the same layout as the replacement above, marker, line break, body, end marker, so
    // running the tool again on its own output changes nothing.
    page += begin_marker(block->name) + "\n" + block->body + std::string(end_marker) + "\n";
  }
  return page;
}

std::optional<std::string> reference_page(const ModuleView& m, const std::string& page, std::string& fault) {
  // The order decides where blocks that a page lacks are added; blocks already present stay where
  // the page has them.
  const std::vector<Block> blocks = {{"inputs", inputs_block(m)}, {"outputs", outputs_block(m)},
                                     {"options", options_block(m)}, {"errors", errors_block(m)}};
  return page_with_blocks(page, blocks, fault);
}

std::optional<std::string> file_text(const fs::path& path) {
  // Binary mode keeps line endings as they are stored, so the comparison with the generated text
  // is byte for byte on Windows too. A file that cannot be opened gives no value, which is
  // different from an empty file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_text(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  // A failure here is not reported on its own: if the directory is really missing, opening the
  // file fails and the function returns false.
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Exit status 2 stands for a run that could not do its work, as opposed to 1, which main returns
// when --check finds differences.
int usage() {
  std::fprintf(stderr, "usage: interface_docs --write ROOT | --check ROOT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string_view mode = argv[1];
  if (mode != "--write" && mode != "--check") return usage();
  const bool write = mode == "--write";
  const fs::path root = argv[2];

  const std::vector<ModuleView> all = modules();
  // Faults are collected over all tables and printed together, and the run ends before any file is
  // read or written. The generators depend on this, since they look up names without testing the
  // result.
  bool faulty = false;
  for (const ModuleView& m : all)
    for (const std::string& fault : table_faults(m)) {
      std::fprintf(stderr, "interface_docs: %s\n", fault.c_str());
      faulty = true;
    }
  for (const std::string& fault : defaults_faults()) {
    std::fprintf(stderr, "interface_docs: %s\n", fault.c_str());
    faulty = true;
  }
  if (faulty) return 2;

  // Counted in --check only. In --write a differing file is rewritten and does not affect the exit
  // status.
  int differing = 0;
  // Writes or checks one file against the text the tables give it.
  auto settle = [&](const fs::path& relative, const std::string& wanted) {
    const fs::path path = root / relative;
    // A missing file gives an empty optional, which never equals a string, so it is treated as
    // differing and created by --write.
    if (file_text(path) == wanted) return true;
    if (write) {
      if (!write_text(path, wanted)) {
        std::fprintf(stderr, "interface_docs: cannot write %s\n", path.string().c_str());
        // False means that writing failed. A difference found by --check is not a failure, so the
        // lambda returns true for it and the remaining files are still examined.
        return false;
      }
      std::printf("interface_docs: wrote %s\n", relative.generic_string().c_str());
    } else {
      std::printf("interface_docs: %s differs from the interface tables\n", relative.generic_string().c_str());
      ++differing;
    }
    return true;
  };

  for (const ModuleView& m : all) {
    const bool has_front_door = m.name == lifecycle::cohort::interface_table.name;
    bool ok = settle(fs::path("matlab") / (m.name + ".m"), help_file(m));
    // settle stands on the left of && so that it runs even when the help file could not be
    // written; both problems are then reported in one run.
    if (has_front_door) ok = settle(fs::path("matlab") / (m.name + "_inputs.m"), front_door_file(m)) && ok;
    const fs::path page = fs::path("docs") / (m.name + ".md");
    std::string fault;
    // A page that does not exist yet is treated as empty, so all four blocks are added and the
    // page starts out with the generated parts alone.
    const std::optional<std::string> wanted = reference_page(m, file_text(root / page).value_or(""), fault);
    // Broken markers end the run in both modes. The page itself is left untouched, but files
    // settled earlier in the loop have already been written under --write.
    if (!wanted) {
      std::fprintf(stderr, "interface_docs: %s: %s\n", page.generic_string().c_str(), fault.c_str());
      return 2;
    }
    ok = settle(page, *wanted) && ok;
    if (!ok) return 2;
  }
  const std::vector<ModuleView> solvers(all.begin(), all.begin() + 3);  // modules(): the solvers first
  // The || chain stops at the first file that cannot be written. Under --check settle returns true
  // each time, so all three files are compared.
  if (!settle(fs::path("matlab") / "period_solve_inputs.m", solver_front_door_file(solvers)) ||
      !settle(fs::path("matlab") / "cohort_run_defaults.m", defaults_file()) ||
      !settle(fs::path("matlab") / "panel_variables.m", panel_variables_file()))
    return 2;
  if (differing > 0)
    std::printf("interface_docs: run scripts/regenerate-interface to bring them in line\n");
  // 1 tells a calling script that some generated file is out of date, and 0 that all agree or have
  // been written.
  return differing > 0 ? 1 : 0;
}
