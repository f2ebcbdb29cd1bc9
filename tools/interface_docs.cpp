// interface_docs: writes or checks the files drawn from the four modules' interface tables, so
// that what a user reads (help beside the modules, the reference in docs/) and the front door of
// cohort_run cannot drift from what the binders check.
//
//   interface_docs --write ROOT   rewrites every generated file under ROOT that differs
//   interface_docs --check ROOT   names every generated file under ROOT that differs; exit 1 if any
//
// Generated: matlab/<module>.m (help only), matlab/cohort_run_inputs.m (the front
// door), and in docs/<module>.md the blocks between "<!-- generated: <block> -->" and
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
  int number;
  std::string name, value_class, shape, reads, group, meaning;
  bool read;
};

struct OutputRow {
  int number;
  std::string name, shape, meaning;
};

// A module's table without its rule type, so that one set of writers serves all four modules.
struct ModuleView {
  std::string name, summary, example;
  std::vector<InputRow> inputs;
  std::vector<OutputRow> outputs;
  std::vector<OptionRow> options;
  std::vector<ErrorRow> errors;
  std::vector<std::string> groups;  // headings in the order help and reference list them
};

using lifecycle::host_interface::unread_group;

std::string class_name(ValueClass c) { return c == ValueClass::int32 ? "int32" : "double"; }

// The headings of a table without a fixed order: in order of first appearance, the unread
// inputs last.
std::vector<std::string> groups_by_appearance(const std::vector<InputRow>& inputs) {
  std::vector<std::string> groups;
  for (const InputRow& in : inputs)
    if (in.group != unread_group && std::find(groups.begin(), groups.end(), in.group) == groups.end())
      groups.push_back(in.group);
  if (std::any_of(inputs.begin(), inputs.end(), [](const InputRow& in) { return in.group == unread_group; }))
    groups.emplace_back(unread_group);
  return groups;
}

template <class Table>
ModuleView view_of(const Table& table, std::span<const std::string_view> group_order = {}) {
  ModuleView v{std::string(table.name), std::string(table.summary), std::string(table.example),
               {}, {}, {table.options.begin(), table.options.end()},
               {table.errors.begin(), table.errors.end()}, {}};
  for (const auto& in : table.inputs)
    v.inputs.push_back({in.number, std::string(in.name), in.read ? class_name(in.value_class) : "any",
                        std::string(shape_text(in.rule)), std::string(reads_text(in.rule)),
                        std::string(in.group), std::string(in.meaning), in.read});
  for (const auto& out : table.outputs)
    v.outputs.push_back({out.number, std::string(out.name), std::string(out.shape), std::string(out.meaning)});
  if (group_order.empty())
    v.groups = groups_by_appearance(v.inputs);
  else
    v.groups.assign(group_order.begin(), group_order.end());
  return v;
}

std::vector<ModuleView> modules() {
  return {view_of(lifecycle::plain::interface_table), view_of(lifecycle::screen::interface_table),
          view_of(lifecycle::tiered::interface_table),
          view_of(lifecycle::cohort::interface_table, lifecycle::cohort::table_text::input_groups)};
}

// An input whose heading is not among its module's headings would be left out of the help and
// the reference; that is a fault of the table, reported before anything is written.
std::vector<std::string> table_faults(const ModuleView& m) {
  std::vector<std::string> faults;
  for (const InputRow& in : m.inputs)
    if (std::find(m.groups.begin(), m.groups.end(), in.group) == m.groups.end())
      faults.push_back(m.name + " input " + std::to_string(in.number) + " (" + in.name +
                       ") has the heading \"" + in.group + "\", which is not one of the module's");
  return faults;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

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
  bool line_has_item = false;
  for (const std::string& item : items) {
    if (line_has_item && line.size() + 1 + item.size() + line_end.size() > line_width) {
      out += line + std::string(line_end) + "\n";
      line = rest;
      line_has_item = false;
    }
    if (line_has_item) line += ' ';
    line += item;
    line_has_item = true;
  }
  return out + line + "\n";
}

// Text wrapped into lines as laid_out does.
std::string wrapped(std::string_view text, const std::string& first, const std::string& rest) {
  std::istringstream words{std::string(text)};
  return laid_out({std::istream_iterator<std::string>(words), {}}, first, rest);
}

// "[a, b] = module(x, y, ...)" laid out over lines with MATLAB's continuation marks.
std::string call_lines(const ModuleView& m) {
  std::string outputs = "[";
  for (const OutputRow& out : m.outputs) outputs += (out.number > 1 ? ", " : "") + out.name;
  std::vector<std::string> items;
  for (std::size_t k = 0; k < m.inputs.size(); ++k)
    items.push_back(m.inputs[k].name + (k + 1 < m.inputs.size() ? "," : ")"));
  return laid_out(items, "%   " + outputs + "] = " + m.name + "(", "%       ", " ...");
}

std::string option_call(const ModuleView& m) {
  std::string line = "%   [...] = " + m.name + "(...";
  for (const OptionRow& o : m.options) line += ", '" + std::string(o.name) + "', value";
  return line + ")\n";
}

// The meaning of an input with how far a call reads it.
std::string described(const InputRow& in) {
  std::string text = in.meaning;
  if (in.read && !in.reads.empty()) text += (text.ends_with('.') ? " Read: " : ". Read: ") + in.reads + ".";
  return text;
}

// The help-only file of a module: one comment block, which MATLAB and Octave print on `help`.
std::string help_file(const ModuleView& m, bool has_front_door) {
  std::string h = "% " + upper(m.name) + "  " + m.summary + "\n";
  h += call_lines(m);
  if (!m.options.empty()) h += option_call(m);
  if (has_front_door) {
    h += "%\n";
    h += wrapped("in = " + m.name + "_inputs(s) returns the inputs in call order from a struct s with one "
                 "field per read input, named as below; then call " + m.name + "(in{:}).",
                 "%   ", "%   ");
  }
  h += "%\n%   Inputs under their headings, each with its position in the call, its class and shape:\n";
  std::size_t name_width = 0;
  for (const InputRow& in : m.inputs) name_width = std::max(name_width, in.name.size());
  for (const std::string& group : m.groups) {
    h += "%\n%   " + group + "\n";
    for (const InputRow& in : m.inputs) {
      if (in.group != group) continue;
      std::string number = std::to_string(in.number);
      std::string head = "%   " + std::string(4 - std::min<std::size_t>(number.size(), 3), ' ') + number + "  " +
                         padded(in.name, name_width) + "  " + padded(in.value_class, 6) + "  ";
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
      h += "%     '" + std::string(o.name) + "', " + std::string(o.values) + "\n";
      h += wrapped(o.meaning, "%        ", "%        ");
    }
  }
  if (!m.errors.empty()) {
    h += "%\n%   Errors, raised before anything is computed:\n";
    std::size_t width = 0;
    for (const ErrorRow& e : m.errors) width = std::max(width, m.name.size() + 1 + e.reason.size());
    for (const ErrorRow& e : m.errors)
      h += wrapped(e.meaning, "%     " + padded(m.name + ":" + std::string(e.reason), width) + "  ",
                   "%       " + std::string(width, ' '));
  }
  if (!m.example.empty()) {
    h += "%\n%   Example:\n";
    std::istringstream lines(m.example);
    for (std::string line; std::getline(lines, line);) h += "%     " + line + "\n";
  }
  h += "%\n%   Reference: docs/" + m.name + ".md\n";
  h += "\n% Generated by interface_docs from the module's interface table (scripts/regenerate-interface).\n";
  return h;
}

std::string in_quotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// cohort_run's front door: a struct with one field per read input to the positional list.
std::string front_door_file(const ModuleView& m) {
  const std::string fn = m.name + "_inputs";
  std::vector<int> unread;
  std::size_t name_width = 0;
  for (const InputRow& in : m.inputs) {
    if (!in.read) unread.push_back(in.number);
    name_width = std::max(name_width, in.name.size());
  }
  std::string unread_list;
  for (std::size_t k = 0; k < unread.size(); ++k)
    unread_list += (k == 0 ? "" : k + 1 == unread.size() ? " and " : ", ") + std::to_string(unread[k]);
  const std::string n = std::to_string(m.inputs.size());

  std::string f = "function [in, position] = " + fn + "(s)\n";
  f += "% " + upper(fn) + "  The " + n + " inputs of " + m.name + " in call order, from a struct of named inputs\n";
  f += "%   in = " + fn + "(s);  [panel, summary] = " + m.name + "(in{:}, 'Panel', 'packed');\n";
  f += "%   [in, position] = " + fn + "(s) also returns each read input's position in the call:\n";
  const InputRow& first_array = *std::find_if(m.inputs.begin(), m.inputs.end(),
                                               [](const InputRow& in) { return in.shape != "scalar"; });
  f += "%   position." + std::string(first_array.name) + " is " + std::to_string(first_array.number) + ".\n%\n";
  f += wrapped("s holds one field per input that " + m.name + " reads, named as in \"help " + m.name +
               "\". in{k} is input k: int32(value) for the int32 inputs, the value as given for the others, "
               "and [] for the inputs " + m.name + " never reads (" + unread_list + ").",
               "%   ", "%   ");
  f += "%\n%   Errors:\n";
  f += "%     " + fn + ":missingField  names every read input that s lacks\n";
  f += "%     " + fn + ":unknownField  names every field of s that is no read input\n";
  f += "%     " + fn + ":notStruct     s is not a scalar struct\n";
  f += "\n% Generated by interface_docs from " + m.name +
       "'s interface table (scripts/regenerate-interface).\n";
  f += "if ~isstruct(s) || ~isscalar(s)\n";
  f += "  error('" + fn + ":notStruct', '" + fn + " takes one scalar struct of named inputs');\n";
  f += "end\n";
  f += "% Field, position in the call, passed as int32.\n";
  f += "inputs = {\n";
  for (const InputRow& in : m.inputs)
    if (in.read)
      f += "  " + padded(in_quotes(in.name) + ",", name_width + 3) + " " +
           padded(std::to_string(in.number) + ",", 4) + " " +
           (in.value_class == "int32" ? "true" : "false") + "\n";
  f += "};\n";
  f += "given = fieldnames(s);\n";
  f += "unknown = given(~ismember(given, inputs(:, 1)));\n";
  f += "if ~isempty(unknown)\n";
  f += "  error('" + fn + ":unknownField', '" + m.name + " reads no input named %s', ...\n";
  f += "        strjoin(unknown', ', '));\n";
  f += "end\n";
  f += "missing = inputs(~isfield(s, inputs(:, 1)), 1);\n";
  f += "if ~isempty(missing)\n";
  f += "  error('" + fn + ":missingField', 's lacks the field(s) %s', ...\n";
  f += "        strjoin(missing', ', '));\n";
  f += "end\n";
  f += "in = cell(1, " + n + ");\n";
  f += "for k = 1:size(inputs, 1)\n";
  f += "  value = s.(inputs{k, 1});\n";
  f += "  if inputs{k, 3}\n";
  f += "    value = int32(value);\n";
  f += "  end\n";
  f += "  in{inputs{k, 2}} = value;\n";
  f += "end\n";
  f += "position = cell2struct(inputs(:, 2), inputs(:, 1), 1);\n";
  f += "end\n";
  return f;
}

// Text for a Markdown table cell: a bar would end the cell.
std::string cell(std::string_view s) {
  std::string c;
  for (char ch : s) {
    if (ch == '|') c += '\\';
    c += ch;
  }
  return c;
}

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

struct Block {
  std::string name, body;
};

std::string begin_marker(std::string_view block) { return "<!-- generated: " + std::string(block) + " -->"; }
constexpr std::string_view end_marker = "<!-- end generated -->";

// The page with each block's text between its markers replaced; a block the page lacks is added
// at its end, so the reference always covers the whole interface. Empty when a block's markers
// are broken (no end marker before the next block or the page's end), with the fault in `fault`.
std::optional<std::string> page_with_blocks(std::string page, const std::vector<Block>& blocks,
                                            std::string& fault) {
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
    if (end == std::string::npos || page.find("<!-- generated: ", body) < end) {
      fault = begin + " has no " + std::string(end_marker) + " before the next block";
      return std::nullopt;
    }
    page.replace(body, end - body, "\n" + block.body);
  }
  for (const Block* block : missing) {
    if (!page.empty() && page.back() != '\n') page += '\n';
    if (!page.empty()) page += '\n';
    page += begin_marker(block->name) + "\n" + block->body + std::string(end_marker) + "\n";
  }
  return page;
}

std::optional<std::string> reference_page(const ModuleView& m, const std::string& page, std::string& fault) {
  const std::vector<Block> blocks = {{"inputs", inputs_block(m)}, {"outputs", outputs_block(m)},
                                     {"options", options_block(m)}, {"errors", errors_block(m)}};
  return page_with_blocks(page, blocks, fault);
}

std::optional<std::string> file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_text(const fs::path& path, const std::string& text) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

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
  bool faulty = false;
  for (const ModuleView& m : all)
    for (const std::string& fault : table_faults(m)) {
      std::fprintf(stderr, "interface_docs: %s\n", fault.c_str());
      faulty = true;
    }
  if (faulty) return 2;

  int differing = 0;
  // Writes or checks one file against the text the tables give it.
  auto settle = [&](const fs::path& relative, const std::string& wanted) {
    const fs::path path = root / relative;
    if (file_text(path) == wanted) return true;
    if (write) {
      if (!write_text(path, wanted)) {
        std::fprintf(stderr, "interface_docs: cannot write %s\n", path.string().c_str());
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
    bool ok = settle(fs::path("matlab") / (m.name + ".m"), help_file(m, has_front_door));
    if (has_front_door) ok = settle(fs::path("matlab") / (m.name + "_inputs.m"), front_door_file(m)) && ok;
    const fs::path page = fs::path("docs") / (m.name + ".md");
    std::string fault;
    const std::optional<std::string> wanted = reference_page(m, file_text(root / page).value_or(""), fault);
    if (!wanted) {
      std::fprintf(stderr, "interface_docs: %s: %s\n", page.generic_string().c_str(), fault.c_str());
      return 2;
    }
    ok = settle(page, *wanted) && ok;
    if (!ok) return 2;
  }
  if (differing > 0)
    std::printf("interface_docs: run scripts/regenerate-interface to bring them in line\n");
  return differing > 0 ? 1 : 0;
}
