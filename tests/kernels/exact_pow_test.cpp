#include "kernels/exact_pow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace lifecycle {

// Test names and messages show the path by name.
void PrintTo(PowPath path, std::ostream* os) { *os << pow_path_name(path); }

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr PowPath kernel_paths[] = {PowPath::baseline, PowPath::scalar, PowPath::avx2, PowPath::avx512};

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string path_test_name(const ::testing::TestParamInfo<PowPath>& info) {
  return std::string(pow_path_name(info.param));
}

std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// Whether this processor's NaN of an invalid operation is not x86-64's: Arm's is positive. Our
// routines give the x86-64 bits everywhere, the host's std::pow its own processor's.
bool host_invalid_nan_differs() {
  volatile double zero = 0.0;
  return bits(zero / zero) != 0xfff8000000000000;
}

// Runs `path` on x (in place when asked) and counts the elements whose bits differ from std::pow
// (NaN against NaN counts as equal where the processor's invalid NaN differs), reporting the
// first few.
std::int64_t count_mismatches(PowPath path, const std::vector<double>& x, double y, bool in_place = false) {
  std::vector<double> out = in_place ? x : std::vector<double>(x.size());
  if (in_place) {
    exact_pow_n_on(path, out, y, out);
  } else {
    exact_pow_n_on(path, x, y, out);
  }
  std::int64_t mismatches = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double expected = std::pow(x[i], y);
    const bool both_nan = std::isnan(out[i]) && std::isnan(expected);
    if (bits(out[i]) != bits(expected) && !(both_nan && host_invalid_nan_differs()) && ++mismatches <= 5) {
      ADD_FAILURE() << pow_path_name(path) << ": pow(" << hex(x[i]) << ", " << hex(y) << ") gave " << hex(out[i])
                    << ", std::pow " << hex(expected) << " (element " << i << " of " << x.size() << ")";
    }
  }
  return mismatches;
}

// Bases log-uniform in [lo, hi].
std::vector<double> log_uniform_bases(std::mt19937_64& rng, std::size_t n, double lo, double hi) {
  std::uniform_real_distribution<double> log_base(std::log(lo), std::log(hi));
  std::vector<double> x(n);
  for (double& v : x) v = std::exp(log_base(rng));
  return x;
}

// A kernel path, skipped where the CPU cannot run it.
class ExactPowKernel : public ::testing::TestWithParam<PowPath> {
 protected:
  void SetUp() override {
    if (!pow_path_available(GetParam())) {
      GTEST_SKIP() << "this CPU (as the C library reports it) cannot run the " << pow_path_name(GetParam()) << " path";
    }
  }
};

// A kernel path compared with std::pow, skipped also where std::pow is not glibc's FMA pow.
class ExactPowPath : public ExactPowKernel {
 protected:
  void SetUp() override {
    ExactPowKernel::SetUp();
    if (IsSkipped()) return;
    if (!host_pow_is_fma_variant()) {
      GTEST_SKIP() << "std::pow here is not glibc's FMA pow, so bit identity with it is not expected";
    }
  }
};

// The solver's two calls per choice point, one exponent per block of a few hundred bases:
// (c k f)^alpha, then (...)^(1 - sigma) on the Cobb-Douglas aggregate. Block lengths vary so that
// every tail length of every path is met.
TEST_P(ExactPowPath, MatchesLibmOnSolverArguments) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> alpha(0.0, 1.0), sigma(1.5, 10.0), low_sigma(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> block_length(0, 1000);
  std::int64_t checked = 0, mismatches = 0;
  for (int block = 0; checked < 10'000'000; ++block) {
    const std::size_t n = block_length(rng);
    if (block % 2 == 0) {
      mismatches += count_mismatches(GetParam(), log_uniform_bases(rng, n, 1e-40, 1e7), alpha(rng));
    } else {
      const double e = 1.0 - (block % 8 == 1 ? low_sigma(rng) : sigma(rng));
      mismatches += count_mismatches(GetParam(), log_uniform_bases(rng, n, 1e-35, 1e9), e);
    }
    checked += static_cast<std::int64_t>(n);
  }
  EXPECT_EQ(mismatches, 0) << "of " << checked;
}

// Every pairing of the bases and exponents that glibc settles outside its main path, or at its
// edges, with the special bases scattered among ordinary ones so that fallback lanes share a SIMD
// block with kernel lanes; once out of place and once in place.
TEST_P(ExactPowPath, MatchesLibmOnSpecialArguments) {
  const double specials_x[] = {0.0, -0.0, DBL_TRUE_MIN, 1e-310, std::nextafter(DBL_MIN, 0.0), DBL_MIN, 1e-300,
                               1e-40, 0.5, std::nextafter(1.0, 0.0), 1.0, std::nextafter(1.0, 2.0), 1.0 + 1e-12,
                               2.0, 1e7, 1e300, DBL_MAX, inf, -inf, nan, -nan, -1.0, -2.0, -0.5, -1e-300,
                               -DBL_MAX, -DBL_TRUE_MIN, -1e-310};
  const double specials_y[] = {0.0, -0.0, inf, -inf, nan, 0x1p-65, std::nextafter(0x1p-65, 0.0), -0x1p-65,
                               1e-300, 1e-17, -1e-17, 0x1p63, std::nextafter(0x1p63, 0.0), -0x1p63, 1e300,
                               1.0, -1.0, 2.0, 3.0, -3.0, 0.5, -0.5, 0.8, -9.0, 1.05, 1.1, 700.0, -700.0, 1e10};
  const double ordinary[] = {1.7, 0.3, 12.5};
  std::vector<double> x;
  for (std::size_t k = 0; k < std::size(specials_x); ++k) {
    for (std::size_t j = 0; j < k % 4; ++j) x.push_back(ordinary[(k + j) % 3]);
    x.push_back(specials_x[k]);
  }
  for (const double y : specials_y) {
    EXPECT_EQ(count_mismatches(GetParam(), x, y), 0) << "y = " << hex(y);
    EXPECT_EQ(count_mismatches(GetParam(), x, y, true), 0) << "in place, y = " << hex(y);
  }
}

// Bases whose y log x lies just around the values where glibc leaves its main path or rescales:
// underflow (-745), subnormal results (-708.4), the rescaled range (+-512), overflow (709.78),
// and |y log x| = 2^-54 where it returns 1 + y log x.
TEST_P(ExactPowPath, MatchesLibmAtTheEdgesOfTheMainPath) {
  std::mt19937_64 rng(7);
  const double edges[] = {-745.1, -708.4, -512.0, -0x1p-54, 0x1p-54, 512.0, 709.0, 709.78};
  for (const double edge : edges) {
    // |y| large enough that x = exp(edge / y) stays a normal double.
    std::uniform_real_distribution<double> exponent(std::max(0.05, std::abs(edge) / 700.0), 12.0);
    for (int block = 0; block < 40; ++block) {
      const double y = block % 2 == 0 ? exponent(rng) : -exponent(rng);
      std::uniform_real_distribution<double> relative(-std::ldexp(1.0, -30 - block % 20), std::ldexp(1.0, -30 - block % 20));
      std::vector<double> x(500);
      for (double& v : x) v = std::exp(edge * (1.0 + relative(rng)) / y);
      EXPECT_EQ(count_mismatches(GetParam(), x, y), 0) << "y log x near " << edge;
    }
  }
}

// Random bit patterns over the whole double range (every sign, exponent, subnormals, infinities
// and NaNs with payloads) as bases, against random exponents of every kind: any bits, integers
// (odd and even, for negative bases), small fractions, and bases near one with huge exponents.
TEST_P(ExactPowPath, MatchesLibmOverTheWholeDoubleRange) {
  std::mt19937_64 rng(314159);
  const auto unit = [&rng] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
  std::int64_t mismatches = 0;
  for (int block = 0; block < 4000; ++block) {
    std::vector<double> x(257 + block % 9);
    const int kind = block % 4;
    for (double& v : x) {
      v = kind == 3 ? std::nextafter(1.0, 2.0 * static_cast<double>(rng() & 1)) * (1.0 + (unit() - 0.5) * 0x1p-40)
                    : std::bit_cast<double>(rng());
    }
    const double y = kind == 0   ? std::bit_cast<double>(rng())
                     : kind == 1 ? std::round((unit() - 0.5) * 60.0)
                     : kind == 2 ? (unit() - 0.5) * 6.0
                                 : std::ldexp(unit() - 0.5, 40 + block % 24);
    mismatches += count_mismatches(GetParam(), x, y);
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExactPowPath, ::testing::ValuesIn(kernel_paths), path_test_name);

// Arguments on which one fused multiply-add of glibc's FMA pow, evaluated unfused, changes the
// result (the computation of r, the low part of r^2/2, the low part of y log x, the exponential's
// polynomial and the final scaling), and on which glibc's FMA pow is misrounded; with the bits it
// returns. These hold on any host with FMA, whatever its std::pow.
TEST_P(ExactPowKernel, GivesGlibcFmaBitsWhereTheFusedStepsMatter) {
  struct Case {
    double x, y;
    std::uint64_t glibc_fma_bits;
  };
  const Case cases[] = {
      {0x1.48f252cce7fd6p-4, -0x1.cc7522268acc2p+2, 0x41921429e0a1c5c0},
      {0x1.a8d6e59f888bdp-113, -0x1.8366ca7009d16p+1, 0x552bb00707c2d3f1},
      {0x1.9a56253d5952p-24, -0x1.23p+3, 0x4d30ae93194e5dce},
      {0x1.c2e8e39ff0c4cp-22, -0x1.e46269909795ep+2, 0x49f40e6b5f106316},
      {0x1.aafa9309c23fcp-67, -0x1.f30a8168fbd5ap+1, 0x50143e7cae6de199},
      {3.53125, 1.5224609375, 0x401b4e5c9186bea1},
      {0.7900390625, 0.171875, 0x3feebacda46900a1},
      {3.19140625, -0.6171875, 0x3fdf4521c475b4b7},
  };
  for (const Case& c : cases) {
    // Alone, and in every lane of a block of ordinary bases.
    for (std::size_t lane = 0; lane < 9; ++lane) {
      std::vector<double> x(lane + 1, 1.7), out(x.size());
      x[lane] = c.x;
      exact_pow_n_on(GetParam(), x, c.y, out);
      EXPECT_EQ(bits(out[lane]), c.glibc_fma_bits) << "pow(" << hex(c.x) << ", " << hex(c.y) << ") in lane " << lane;
    }
  }
}

// Bit patterns of x, y and glibc 2.36's FMA pow(x, y) on x86-64 for every branch of its special
// cases, which hold on every host: each alone and in a lane of a block of ordinary bases, and once
// more as the whole block's exponent.
TEST_P(ExactPowKernel, GivesGlibcFmaBitsOnItsSpecialCases) {
  struct Case {
    std::uint64_t x, y, glibc_fma_bits;
  };
  const Case cases[] = {
      {0x401e000000000000, 0x0000000000000000, 0x3ff0000000000000},  // zero exponent
      {0x7ff8000000000001, 0x8000000000000000, 0x3ff0000000000000},  // zero exponent, NaN base
      {0x7ff0000000000001, 0x0000000000000000, 0x7ff8000000000001},  // zero exponent, signalling NaN base: quietened
      {0x3ff0000000000000, 0xfff8000000000042, 0x3ff0000000000000},  // base one, NaN exponent
      {0x3ff0000000000000, 0x7ff0000000000042, 0x7ff8000000000042},  // base one, signalling NaN exponent: quietened
      {0x7ff8000000000001, 0xfff8000000000002, 0x7ff8000000000001},  // two NaNs: the base's
      {0x4000000000000000, 0x7ff8000000000003, 0x7ff8000000000003},  // NaN exponent
      {0xfff8000000000004, 0x4004000000000000, 0xfff8000000000004},  // NaN base
      {0xbff0000000000000, 0x7ff0000000000000, 0x3ff0000000000000},  // minus one to infinity
      {0x3fe0000000000000, 0x7ff0000000000000, 0x0000000000000000},  // small base to infinity
      {0xbfe0000000000000, 0xfff0000000000000, 0x7ff0000000000000},  // small base to minus infinity
      {0xc008000000000000, 0x7ff0000000000000, 0x7ff0000000000000},  // large base to infinity
      {0x4008000000000000, 0xfff0000000000000, 0x0000000000000000},  // large base to minus infinity
      {0x0000000000000000, 0xbff8000000000000, 0x7ff0000000000000},  // zero to a negative power
      {0x8000000000000000, 0xc008000000000000, 0xfff0000000000000},  // negative zero to an odd negative power
      {0x8000000000000000, 0xc000000000000000, 0x7ff0000000000000},  // negative zero to an even negative power
      {0x8000000000000000, 0x4014000000000000, 0x8000000000000000},  // negative zero to an odd power
      {0x8000000000000000, 0x3fe0000000000000, 0x0000000000000000},  // negative zero to a non-integer power
      {0xfff0000000000000, 0x4008000000000000, 0xfff0000000000000},  // minus infinity to an odd power
      {0xfff0000000000000, 0xc008000000000000, 0x8000000000000000},  // minus infinity to an odd negative power
      {0x7ff0000000000000, 0xbfe0000000000000, 0x0000000000000000},  // infinity to a negative power
      {0xc000000000000000, 0x3fe0000000000000, 0xfff8000000000000},  // negative base, non-integer exponent: invalid
      {0xc000000000000000, 0x4008000000000000, 0xc020000000000000},  // negative base, odd exponent
      {0xbff8000000000000, 0xc010000000000000, 0x3fc948b0fcd6e9e0},  // negative base, even exponent
      {0xbff000001ad7f29b, 0x433fffffffffffff, 0xfff0000000000000},  // negative base, odd exponent of 53 bits
      {0xbff000001ad7f29b, 0x4350000000000000, 0x7ff0000000000000},  // negative base, even exponent beyond 2^53
      {0x8000000000004000, 0xbff0000000000000, 0xfff0000000000000},  // negative subnormal base, odd exponent
      {0x4008000000000000, 0x3bd0000000000000, 0x3ff0000000000000},  // exponent below 2^-65, base above one
      {0x3fd0000000000000, 0x3bd0000000000000, 0x3ff0000000000000},  // exponent below 2^-65, base below one
      {0x4008000000000000, 0xbbd0000000000000, 0x3ff0000000000000},  // negative exponent below 2^-65
      {0x3ff0000000000000, 0x43e0000000000000, 0x3ff0000000000000},  // base one, exponent 2^63
      {0x3ff0000000000001, 0x43e0000000000000, 0x7ff0000000000000},  // exponent 2^63: overflow
      {0x3fefffffffffffff, 0x43e0000000000000, 0x0000000000000000},  // exponent 2^63: underflow
      {0x3fefffffffffffff, 0xc3e0000000000000, 0x7ff0000000000000},  // exponent -2^63: overflow
      {0xc000000000000000, 0x43e0000000000000, 0x7ff0000000000000},  // negative base, exponent 2^63: even
      {0x0000000000000001, 0x3fe0000000000000, 0x1e60000000000000},  // smallest subnormal base
      {0x0000123456789abd, 0x3feb333333333333, 0x0939405575b3bba6},  // subnormal base
      {0x0000000000000003, 0xbfd0000000000000, 0x50b131703da7272b},  // subnormal base, negative exponent
      {0x3fd3333333333333, 0x4082c00000000000, 0x00000000e212a1da},  // result subnormal
      {0xbfd3333333333333, 0x4082c80000000000, 0x8000000043d263c1},  // result subnormal, negative
      {0x3fd3333333333333, 0x4085e00000000000, 0x0000000000000000},  // result underflows
      {0xbfd3333333333333, 0x4085e80000000000, 0x8000000000000000},  // result underflows, negative
      {0x0c06e93f5da2824c, 0x3ff199999999999a, 0x06d62884f31e92c1},  // rescaled towards underflow, normal result
      {0x4024000000000000, 0x4073180000000000, 0x7f5cd218c3456b5d},  // rescaled towards overflow
      {0x4024000000000000, 0x4073500000000000, 0x7ff0000000000000},  // overflow
      {0xc024000000000000, 0x4073500000000000, 0xfff0000000000000},  // overflow, negative
      {0x3ff0000000000001, 0x3f50624dd2f1a9fc, 0x3ff0000000000000},  // y log x below 2^-54: 1 + y log x
      {0xbff0000000000001, 0x3ff0000000000000, 0xbff0000000000001},  // negative base, exponent one
  };
  for (const Case& c : cases) {
    const double x = std::bit_cast<double>(c.x), y = std::bit_cast<double>(c.y);
    for (std::size_t lane = 0; lane < 9; lane += 4) {
      std::vector<double> bases(lane + 1, 1.7), out(bases.size());
      bases[lane] = x;
      exact_pow_n_on(GetParam(), bases, y, out);
      EXPECT_EQ(bits(out[lane]), c.glibc_fma_bits) << "pow(" << hex(x) << ", " << hex(y) << ") in lane " << lane;
    }
    EXPECT_EQ(bits(exact_pow(x, y)), c.glibc_fma_bits) << "exact_pow(" << hex(x) << ", " << hex(y) << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ExactPowKernel, ::testing::ValuesIn(kernel_paths), path_test_name);

// The forms must agree with each other on any host with FMA, also where std::pow is another
// library: that is what makes the solvers' results independent of the path that ran. The scalar
// exact_pow is held to the same bits.
TEST(ExactPowForms, AgreeWithEachOther) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> exponent(-9.5, 1.0);
  for (int block = 0; block < 2000; ++block) {
    const std::vector<double> x = log_uniform_bases(rng, 257, 1e-45, 1e10);
    const double y = exponent(rng);
    std::vector<double> reference(x.size()), out(x.size());
    exact_pow_n_on(PowPath::baseline, x, y, reference);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_EQ(bits(exact_pow(x[i], y)), bits(reference[i])) << "exact_pow(" << hex(x[i]) << ", " << hex(y) << ")";
    }
    for (const PowPath path : kernel_paths) {
      if (!pow_path_available(path)) continue;
      exact_pow_n_on(path, x, y, out);
      for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(bits(out[i]), bits(reference[i]))
            << pow_path_name(path) << " vs baseline at pow(" << hex(x[i]) << ", " << hex(y) << ")";
      }
    }
  }
}

// The active path is the one LIFECYCLE_POW names when the CPU can run it, else the widest one.
// Also run by ctest with the variable set, and with glibc told to hide FMA.
TEST(ExactPowDispatch, FollowsTheEnvironmentAndTheCpu) {
  PowPath expected = PowPath::libm;
  for (const PowPath path : kernel_paths) {
    if (pow_path_available(path)) expected = path;
  }
  const char* requested = std::getenv("LIFECYCLE_POW");
  for (const PowPath path : {PowPath::libm, PowPath::baseline, PowPath::scalar, PowPath::avx2, PowPath::avx512}) {
    if (requested != nullptr && pow_path_name(path) == requested && pow_path_available(path)) expected = path;
  }
  EXPECT_EQ(pow_path_name(active_pow_path()), pow_path_name(expected));
}

// Without FMA the baseline form runs, and still gives glibc's FMA bits: the cases of
// GivesGlibcFmaBitsWhereTheFusedStepsMatter through exact_pow and exact_pow_n.
TEST(ExactPowDispatch, CpuWithoutFmaUsesTheBaselineForm) {
  if (pow_path_available(PowPath::scalar)) GTEST_SKIP() << "this CPU has FMA (run with GLIBC_TUNABLES to hide it)";
  if (std::getenv("LIFECYCLE_POW") != nullptr) GTEST_SKIP() << "LIFECYCLE_POW chooses the path";
  EXPECT_EQ(active_pow_path(), PowPath::baseline);
  const std::vector<double> x = {0x1.48f252cce7fd6p-4, 3.19140625};
  const double y = -0.6171875;
  std::vector<double> out(x.size());
  exact_pow_n(x, y, out);
  EXPECT_EQ(bits(out[1]), 0x3fdf4521c475b4b7);
  EXPECT_EQ(bits(exact_pow(x[1], y)), 0x3fdf4521c475b4b7);
  EXPECT_EQ(bits(exact_pow(x[0], -0x1.cc7522268acc2p+2)), 0x41921429e0a1c5c0);
}

}  // namespace
}  // namespace lifecycle
