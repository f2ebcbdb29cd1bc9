/*
 * Checks the feature detection from two sides: a table feeds tunables strings to the pure filter,
 * and on x86-64 the detected flags are compared with the compiler's own check.
 */
#include "kernels/cpu_features.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace lifecycle {
namespace {

TEST(CpuFeatures, TunablesHideTheListedFeaturesOnly) {
  struct Case {
    std::string_view tunables;
    // Initialised by position as fma, avx2, avx512f, so hiding FMA alone gives {false, true,
    // true}.
    CpuFeatures left;
  };
  const Case cases[] = {
      {"", {true, true, true}},
      {"glibc.cpu.hwcaps=-AVX2,-FMA", {false, false, true}},
      {"glibc.cpu.hwcaps=-AVX512F", {true, true, false}},
      {"glibc.malloc.check=3:glibc.cpu.hwcaps=-FMA:glibc.cpu.x86_rep_movsb_threshold=2048", {false, true, true}},
      // Enabling, other names, and other tunables' values hide nothing.
      {"glibc.cpu.hwcaps=AVX2,-AVX2_Usable,-AVX512FP16,-fma", {true, true, true}},
      {"glibc.elision.enable=-FMA", {true, true, true}},
      {"glibc.cpu.hwcaps=,-AVX512F,", {true, true, false}},
  };
  for (const Case& c : cases) {
    // Starting with every flag set means a false can only come from the string.
    const CpuFeatures left = without_hidden_features({true, true, true}, c.tunables);
    EXPECT_EQ(left.fma, c.left.fma) << c.tunables;
    EXPECT_EQ(left.avx2, c.left.avx2) << c.tunables;
    EXPECT_EQ(left.avx512f, c.left.avx512f) << c.tunables;
  }
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
// The compiler's runtime reads cpuid and xgetbv on its own: both must see the same machine.
TEST(CpuFeatures, MatchTheCompilersCpuCheck) {
  // Even an empty value skips, since getenv then returns a non-null pointer.
  if (std::getenv("GLIBC_TUNABLES") != nullptr) GTEST_SKIP() << "GLIBC_TUNABLES hides features";
  const CpuFeatures f = cpu_features();
  // The builtin returns an int that may be any nonzero value, hence the comparison before matching
  // a bool.
  EXPECT_EQ(f.fma, __builtin_cpu_supports("fma") != 0);
  EXPECT_EQ(f.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(f.avx512f, __builtin_cpu_supports("avx512f") != 0);
}
#endif

}  // namespace
}  // namespace lifecycle
