// exact_exp on the scalar form this process runs (ctest runs the suite again with the baseline
// form forced, and with glibc told to hide FMA so that std::fma is its software fma).
#include "kernels/exact_exp.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace lifecycle {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// Bit patterns of x and of glibc 2.36's FMA exp(x) on x86-64: every branch of its special cases
// and their edges, and arguments on which its rounding is not the correct one or on which its
// fused steps, evaluated unfused, give another result. These hold on every host.
TEST(ExactExp, GivesGlibcFmaBitsOnDirectedArguments) {
  struct Case {
    std::uint64_t x, glibc_fma_bits;
  };
  const Case cases[] = {
      {0x0000000000000000, 0x3ff0000000000000},  // zero
      {0x8000000000000000, 0x3ff0000000000000},  // negative zero
      {0x0000000000000001, 0x3ff0000000000000},  // smallest subnormal
      {0x3c8fffffffffffff, 0x3ff0000000000000},  // below 2^-54: 1 + x
      {0xbc8fffffffffffff, 0x3ff0000000000000},  // above -2^-54: 1 + x
      {0x3c90000000000000, 0x3ff0000000000000},  // 2^-54: main path
      {0xbc90000000000000, 0x3ff0000000000000},  // -2^-54: main path
      {0x3ff0000000000000, 0x4005bf0a8b145769},  // one
      {0x4024800000000000, 0x40db9ea2aed2a0f1},  // 10.25, log earnings
      {0xc00e000000000000, 0x3f981509354f0d29},  // -3.75
      {0x407fffffffffffff, 0x6e19476504ba839a},  // just below 512: main path
      {0x4080000000000000, 0x6e19476504ba852e},  // 512: rescaled
      {0xc080000000000000, 0x11c44109edb20931},  // -512: rescaled
      {0x4083e00000000000, 0x79477dbc9d0946af},  // 636: rescaled towards overflow
      {0x40862e42fefa39ef, 0x7fefffffffffff2a},  // largest finite result
      {0x40862e42fefa39f0, 0x7ff0000000000000},  // overflow
      {0x4090000000000000, 0x7ff0000000000000},  // 1024: overflow
      {0xc090000000000000, 0x0000000000000000},  // -1024: underflow
      {0x7e70000000000000, 0x7ff0000000000000},  // 2^1000
      {0xfe70000000000000, 0x0000000000000000},  // -2^1000
      {0xc086232bdd7abcd2, 0x001000000000007c},  // smallest normal result
      {0xc086232bdd7abcd3, 0x000ffffffffffe7c},  // first subnormal result
      {0xc087000000000000, 0x0000000000001215},  // -736: subnormal result
      {0xc087200000000000, 0x0000000000000055},  // -740: subnormal result
      {0xc0874385446d71c3, 0x0000000000000001},  // smallest subnormal result
      {0xc0874910d52d3052, 0x0000000000000000},  // underflow to zero
      {0x7ff0000000000000, 0x7ff0000000000000},  // infinity
      {0xfff0000000000000, 0x0000000000000000},  // minus infinity
      {0x7ff8000000000000, 0x7ff8000000000000},  // quiet NaN
      {0xfff8000000000123, 0xfff8000000000123},  // negative NaN with a payload
      {0x7ff0000000000005, 0x7ff8000000000005},  // signalling NaN: quietened
      {0xc04224aa69baab90, 0x3ca91a0e27aeb013},  // misrounded by glibc's FMA exp
      {0xc0617e269ab01900, 0x33513879b7777599},  // misrounded by glibc's FMA exp
      {0x40759d02878fa944, 0x5f1deaa021f0f91f},  // misrounded by glibc's FMA exp
      {0xc07ab03966ab0301, 0x196ee377463811c7},  // another result without the fused steps
      {0x4069319667ffe3a4, 0x521b5f340b9862e5},  // another result without the fused steps
  };
  for (const Case& c : cases) {
    const double x = std::bit_cast<double>(c.x);
    EXPECT_EQ(bits(exact_exp(x)), c.glibc_fma_bits) << "exp(" << hex(x) << ")";
  }
}

// Random arguments against std::exp, where that is glibc's FMA exp: the simulator's log earnings,
// the whole range of finite results, the subnormal results and any bit pattern at all.
TEST(ExactExp, MatchesLibmOnRandomArguments) {
  if (!host_exp_is_fma_variant()) {
    GTEST_SKIP() << "std::exp here is not glibc's FMA exp, so bit identity with it is not expected";
  }
  struct Range {
    const char* what;
    double lo, hi;
  };
  const Range ranges[] = {{"log earnings", -5.0, 16.0},
                          {"finite results", -746.0, 710.0},
                          {"subnormal results", -745.2, -708.3},
                          {"near zero", -1e-9, 1e-9}};
  std::mt19937_64 rng(20250301);
  const auto unit = [&rng] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
  std::int64_t mismatches = 0;
  const auto check = [&mismatches](double x, const char* what) {
    volatile double volatile_x = x;
    const double expected = std::exp(volatile_x);
    if (bits(exact_exp(x)) != bits(expected) && ++mismatches <= 5) {
      ADD_FAILURE() << what << ": exp(" << hex(x) << ") gave " << hex(exact_exp(x)) << ", std::exp " << hex(expected);
    }
  };
  for (int i = 0; i < 2'000'000; ++i) {
    for (const Range& r : ranges) check(r.lo + (r.hi - r.lo) * unit(), r.what);
    check(std::bit_cast<double>(rng()), "any bits");
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace lifecycle
