// Writes the golden cases as the hosts call them, for the Python tests: each case's module, name,
// expected output hashes (tests/support/golden_cases.hpp) and input list in call order, so that
// a host's results can be hashed and compared without the C++ fixtures.
//
// File layout, little-endian: "LCG1", u32 cases; per case: the module and the case name (u32
// length, bytes), u32 hashes, u64 each; u32 inputs, per input: i32 class (lifecycle_class), u32
// dimensions, i64 each, i64 elements, then the elements (8 bytes per double, 4 per int32).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/capi/capi_calls.hpp"
#include "tests/support/golden_cases.hpp"

namespace {

using namespace lifecycle;

class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {}
  template <class T>
  void put(T value) {
    std::fwrite(&value, sizeof value, 1, file_);
  }
  void text(const std::string& s) {
    put(static_cast<std::uint32_t>(s.size()));
    std::fwrite(s.data(), 1, s.size(), file_);
  }
  void call(const std::string& name, const std::vector<std::uint64_t>& hashes, const capi_test::ModuleCall& c) {
    text(c.module);
    text(name);
    put(static_cast<std::uint32_t>(hashes.size()));
    for (const std::uint64_t h : hashes) put(h);
    put(static_cast<std::uint32_t>(c.inputs.size()));
    for (const lifecycle_array& a : c.inputs) {
      put(static_cast<std::int32_t>(a.element_class));
      put(static_cast<std::uint32_t>(a.ndims));
      for (int d = 0; d < a.ndims; ++d) put(a.dims[d]);
      put(a.count);
      const std::size_t size = a.element_class == LIFECYCLE_INT32 ? 4 : 8;
      if (a.count > 0) std::fwrite(a.data, size, static_cast<std::size_t>(a.count), file_);
    }
  }

 private:
  std::FILE* file_;
};

const std::vector<std::uint64_t>& hashes_of(const std::string& name) {
  for (const test_support::Hashes& h : test_support::expected_hashes())
    if (h.name == name) return h.hashes;
  static const std::vector<std::uint64_t> none;
  return none;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: golden_inputs <output file>\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  Writer out(file);
  std::vector<test_support::SolverCase> cases = test_support::standard_case();
  for (test_support::SolverCase& c : test_support::small_cases()) cases.push_back(std::move(c));
  const auto cohorts = test_support::golden_cohorts();
  std::fwrite("LCG1", 1, 4, file);
  out.put(static_cast<std::uint32_t>(3 * cases.size() + cohorts.size()));
  for (const test_support::SolverCase& c : cases) {
    const std::string name = c.name;
    out.call("plain " + name, hashes_of("plain " + name), capi_test::solver_call<plain::interface_table>(c.data, c.regions));
    out.call("screen " + name, hashes_of("screen " + name),
             capi_test::solver_call<screen::interface_table>(c.data, c.regions));
    out.call("tiered " + name, hashes_of("tiered " + name),
             capi_test::solver_call<tiered::interface_table>(c.data, c.regions));
  }
  for (const auto& [name, call] : cohorts) out.call(name, hashes_of(name), capi_test::cohort_call(call));
  return std::fclose(file) == 0 ? 0 : 1;
}
