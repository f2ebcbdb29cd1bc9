// exact_fma: a table of directed bit patterns that holds on every host, and, where the processor
// has the instruction, over a hundred million inputs of several kinds against the instruction.
#include "kernels/exact_fma.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kernels/cpu_features.hpp"

namespace lifecycle {
namespace {

// Reinterprets the 64 bits instead of converting the number, so real(1) is 2^-1074, the smallest
// subnormal, and not 1.0.
double real(std::uint64_t v) { return std::bit_cast<double>(v); }
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Pads to 16 digits so that patterns line up in a failure message; the digits and the terminator
// take 17 of the 24 bytes.
std::string hex_bits(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Operands and expected result are kept as bit patterns because a double literal cannot spell a
// NaN payload or a signalling NaN.
struct Case {
  const char* what;
  std::uint64_t a, b, c, fma_bits;
};

// Each checked against the x86-64 instruction (FmaMatchesTheInstruction.OnTheDirectedCases).
const Case directed_cases[] = {
    // Ties and the sticky bit that breaks them.
    {"1 + 2^-53: tie to even 1", 0x3ca0000000000000, 0x3ff0000000000000, 0x3ff0000000000000, 0x3ff0000000000000},
    {"1 + 2^-52 + 2^-53: tie up to even", 0x3ca0000000000000, 0x3ff0000000000000, 0x3ff0000000000001, 0x3ff0000000000002},
    {"just above a tie: up", 0x3ca0000000000001, 0x3ff0000000000000, 0x3ff0000000000000, 0x3ff0000000000001},
    {"1 - 2^-54: tie to even 1", 0xbc90000000000000, 0x3ff0000000000000, 0x3ff0000000000000, 0x3ff0000000000000},
    {"just below 1 - 2^-54: down", 0xbff0000000000001, 0x3c90000000000000, 0x3ff0000000000000, 0x3fefffffffffffff},
    {"1 + a far smaller product: 1", 0x0ce0000000000000, 0x0ce0000000000000, 0x3ff0000000000000, 0x3ff0000000000000},
    {"1 - a far smaller product: 1", 0x8ce0000000000000, 0x0ce0000000000000, 0x3ff0000000000000, 0x3ff0000000000000},
    {"(2^27 - 1)^2 2^-52, a tie of the product alone: to even", 0x419ffffffc000000, 0x3e5ffffffc000000,
     0x0000000000000000, 0x400ffffff8000000},
    // The unrounded product matters: a*b rounded first would give another sum.
    {"(1 + 2^-52)(1 - 2^-53) - 1 = 2^-53 - 2^-105", 0x3ff0000000000001, 0x3fefffffffffffff, 0xbff0000000000000,
     0x3c9ffffffffffffe},
    {"(1 + 2^-26)^2 - (1 + 2^-25) = 2^-52", 0x3ff0000004000000, 0x3ff0000004000000, 0xbff0000008000000,
     0x3cb0000000000000},
    {"DBL_MAX * 2 - DBL_MAX", 0x7fefffffffffffff, 0x4000000000000000, 0xffefffffffffffff, 0x7fefffffffffffff},
    // Exact zeros and their signs.
    {"1 * 1 - 1 = +0", 0x3ff0000000000000, 0x3ff0000000000000, 0xbff0000000000000, 0x0000000000000000},
    {"-1 * 1 + 1 = +0", 0xbff0000000000000, 0x3ff0000000000000, 0x3ff0000000000000, 0x0000000000000000},
    {"+0 * 1 + -0 = +0", 0x0000000000000000, 0x3ff0000000000000, 0x8000000000000000, 0x0000000000000000},
    {"-0 * 1 + -0 = -0", 0x8000000000000000, 0x3ff0000000000000, 0x8000000000000000, 0x8000000000000000},
    {"0 * -1 + -0 = -0", 0x0000000000000000, 0xbff0000000000000, 0x8000000000000000, 0x8000000000000000},
    {"-0 * 1 + +0 = +0", 0x8000000000000000, 0x3ff0000000000000, 0x0000000000000000, 0x0000000000000000},
    {"0 * DBL_MAX + -3 = -3", 0x0000000000000000, 0x7fefffffffffffff, 0xc008000000000000, 0xc008000000000000},
    {"2^-600 * 2^-600 + 0 = +0", 0x1a70000000000000, 0x1a70000000000000, 0x0000000000000000, 0x0000000000000000},
    {"-2^-600 * 2^-600 + 0 = -0", 0x9a70000000000000, 0x1a70000000000000, 0x0000000000000000, 0x8000000000000000},
    // Subnormal inputs and results.
    {"2^-1074 / 2 + 0: tie to 0", 0x0000000000000001, 0x3fe0000000000000, 0x0000000000000000, 0x0000000000000000},
    {"2^-1074 * 0.75 + 0: up", 0x0000000000000001, 0x3fe8000000000000, 0x0000000000000000, 0x0000000000000001},
    {"3 * 2^-1074 / 2: tie to even 2", 0x0000000000000003, 0x3fe0000000000000, 0x0000000000000000,
     0x0000000000000002},
    {"2^-1022 - 2^-1075: tie up to the smallest normal", 0x3fefffffffffffff, 0x0010000000000000,
     0x0000000000000000, 0x0010000000000000},
    {"2^-1074 * 2^1000", 0x0000000000000001, 0x7e70000000000000, 0x0000000000000000, 0x3b50000000000000},
    {"subnormal * 2^52 + subnormal", 0x000fffffffffffff, 0x4330000000000000, 0x0000000000000001,
     0x034ffffffffffffe},
    {"2^-1000 * 2^-60 - 2^-1074: subnormal difference", 0x0170000000000000, 0x3c30000000000000,
     0x8000000000000001, 0x0000000000003fff},
    {"1 + smallest subnormal", 0x3ff0000000000000, 0x3ff0000000000000, 0x0000000000000001, 0x3ff0000000000000},
    {"-2^-1074 * 0.5 - 2^-1074: tie to even -2", 0x8000000000000001, 0x3fe0000000000000, 0x8000000000000001,
     0x8000000000000002},
    // Overflow.
    {"DBL_MAX + half its ulp: tie up to infinity", 0x7fefffffffffffff, 0x3ff0000000000000, 0x7c90000000000000,
     0x7ff0000000000000},
    {"DBL_MAX + just below half its ulp", 0x7fefffffffffffff, 0x3ff0000000000000, 0x7c8fffffffffffff,
     0x7fefffffffffffff},
    {"-DBL_MAX * 2 + 1: minus infinity", 0xffefffffffffffff, 0x4000000000000000, 0x3ff0000000000000,
     0xfff0000000000000},
    {"2^1000 * 2^1000 - DBL_MAX", 0x7e70000000000000, 0x7e70000000000000, 0xffefffffffffffff, 0x7ff0000000000000},
    // Infinities and NaNs.
    {"inf * 0 + 1: invalid", 0x7ff0000000000000, 0x0000000000000000, 0x3ff0000000000000, 0xfff8000000000000},
    {"inf * 1 - inf: invalid", 0x7ff0000000000000, 0x3ff0000000000000, 0xfff0000000000000, 0xfff8000000000000},
    {"-inf * -1 + 1", 0xfff0000000000000, 0xbff0000000000000, 0x3ff0000000000000, 0x7ff0000000000000},
    {"DBL_MAX * 2 - inf: minus infinity", 0x7fefffffffffffff, 0x4000000000000000, 0xfff0000000000000,
     0xfff0000000000000},
    {"1 * 1 + inf", 0x3ff0000000000000, 0x3ff0000000000000, 0x7ff0000000000000, 0x7ff0000000000000},
    {"inf * 0 + NaN: the NaN", 0x7ff0000000000000, 0x0000000000000000, 0x7ff8000000000003, 0x7ff8000000000003},
    {"three NaNs: a's", 0x7ff8000000000001, 0xfff8000000000002, 0x7ff8000000000003, 0x7ff8000000000001},
    {"NaNs in b and c: b's", 0x3ff0000000000000, 0xfff8000000000002, 0x7ff8000000000003, 0xfff8000000000002},
    {"signalling NaN in c: quieted", 0x3ff0000000000000, 0x3ff0000000000000, 0x7ff0000000000004, 0x7ff8000000000004},
    {"signalling NaN in b before a quiet one in c", 0x3ff0000000000000, 0x7ff0000000000004, 0x7ff8000000000003,
     0x7ff8000000000004},
};

TEST(ExactFma, GivesTheCorrectlyRoundedBitsOnDirectedCases) {
  for (const Case& k : directed_cases) {
    // Compares patterns, not doubles: == would accept +0 for -0 and would reject a NaN against the
    // same NaN.
    EXPECT_EQ(hex_bits(bits(exact_fma(real(k.a), real(k.b), real(k.c)))), hex_bits(k.fma_bits)) << k.what;
  }
}

// Checks the 128-bit product, hi * 2^64 + lo, at carries between 32-bit halves. For example
// 0x100000000 squared is 2^64, so hi is 1 and lo is 0, and (2^64 - 1)^2 = 2^128 - 2^65 + 1 gives
// hi = 2^64 - 2 and lo = 1.
TEST(ExactFma, WideProductByLimbsIsTheFullProduct) {
  using exact_fma_detail::wide_product_by_limbs;
  struct Product {
    std::uint64_t x, y, hi, lo;
  };
  const Product products[] = {
      {0, 0xffffffffffffffff, 0, 0},
      {1, 0xffffffffffffffff, 0, 0xffffffffffffffff},
      {0xffffffffffffffff, 0xffffffffffffffff, 0xfffffffffffffffe, 1},
      {0x100000000, 0x100000000, 1, 0},
      {0xffffffff, 0xffffffff, 0, 0xfffffffe00000001},
      {0x7fffffffffffffc0, 0x7ffffffffffffc00, 0x3ffffffffffffde0, 0x0000000000010000},
  };
  for (const Product& p : products) {
    const exact_fma_detail::Wide w = wide_product_by_limbs(p.x, p.y);
    EXPECT_EQ(w.hi, p.hi) << hex_bits(p.x) << " * " << hex_bits(p.y);
    EXPECT_EQ(w.lo, p.lo) << hex_bits(p.x) << " * " << hex_bits(p.y);
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The instruction in its a*b + c operand order, whose NaN result is the first NaN of a, b, c.
__attribute__((target("fma"))) double instruction_fma(double a, double b, double c) {
  // In this AT&T operand order the last operand is both addend and destination, hence "+x" for c,
  // which then holds the result. Written as assembly because the compiler may pick another operand
  // form for a builtin, or fold it, and the form decides which NaN comes out. The target attribute
  // covers this function alone, so callers must check processor_has_fma() first or risk an illegal
  // instruction.
  __asm__("vfmadd231sd %[b], %[a], %[c]" : [c] "+x"(c) : [a] "x"(a), [b] "x"(b));
  return c;
}
constexpr bool instruction_compiled = true;
#else
// Placeholder that lets the tests below compile elsewhere. Its 0.0 is never compared, since
// instruction_compiled is false here and both callers then skip.
double instruction_fma(double, double, double) { return 0.0; }
constexpr bool instruction_compiled = false;
#endif

// Needs both halves: the assembly must have been compiled in, and the processor running the test
// must support it.
bool processor_has_fma() { return instruction_compiled && cpu_features().fma; }

// Tests the table rather than exact_fma: a wrong expected pattern fails here, on a processor with
// FMA, while a wrong exact_fma fails in GivesTheCorrectlyRoundedBitsOnDirectedCases.
TEST(FmaMatchesTheInstruction, OnTheDirectedCases) {
  // GTEST_SKIP returns from the test body, so the instruction is not reached on a processor
  // without it.
  if (!processor_has_fma()) GTEST_SKIP() << "no FMA instruction on this processor";
  for (const Case& k : directed_cases) {
    EXPECT_EQ(hex_bits(bits(instruction_fma(real(k.a), real(k.b), real(k.c)))), hex_bits(k.fma_bits)) << k.what;
  }
}

// splitmix64.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The unsigned addition wraps modulo 2^64 by design; the increment is odd, so the state takes
    // every 64-bit value before it repeats.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be zero. The slight bias of the remainder does not matter for
  // picking test inputs.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  // A double of random sign and fraction with exponent field `field`.
  std::uint64_t with_field(std::uint64_t field) {
    const std::uint64_t r = next();
    // The mask keeps the sign and the 52 fraction bits. Field 0 gives a zero or a subnormal, 1 to
    // 2046 a normal number, 2047 an infinity or a NaN; callers that want finite values therefore
    // draw below(2047).
    return (r & 0x800fffffffffffff) | (field & 0x7ff) << 52;
  }

 private:
  std::uint64_t state_;
};

struct Triple {
  std::uint64_t a, b, c;
};

// Fields of a and b whose product has exponent field about `field`, each a normal field.
void split_field(Draw& draw, std::int64_t field, std::uint64_t& fa, std::uint64_t& fb) {
  // Fields carry a bias of 1023 each, so the product's field is fa + fb - 1023, or one more when
  // the significands multiply to 2 or above.
  const std::int64_t target = field + 1023;  // fa + fb
  // Bounds fa so that fa and target - fa both stay within 1 to 2046. For field 2044 the target is
  // 3067 and fa runs from 1021 to 2046, which leaves fb between 2046 and 1021.
  std::int64_t lo = target - 2046 > 1 ? target - 2046 : 1, hi = target - 1 < 2046 ? target - 1 : 2046;
  if (lo > hi) lo = hi = 1023;
  // The + 1 makes hi itself a possible draw.
  fa = static_cast<std::uint64_t>(lo + static_cast<std::int64_t>(draw.below(static_cast<std::uint64_t>(hi - lo + 1))));
  fb = static_cast<std::uint64_t>(target) - fa;
}

// Braces evaluate their elements left to right, so a, b and c take successive draws. About one
// operand in 2048 is an infinity or a NaN.
Triple random_bits(Draw& d) { return {d.next(), d.next(), d.next()}; }

// c close to -a*b: the product rounded, moved by a few units in its last place.
Triple near_cancellation(Draw& d) {
  // Fields 823 to 1222 keep the product far from overflow and underflow, so its rounding error is
  // itself representable.
  const std::uint64_t a = d.with_field(1023 - 200 + d.below(400)), b = d.with_field(1023 - 200 + d.below(400));
  // With c equal to this value, the exact a*b + c is just the error of rounding a*b. An
  // implementation that rounds the product first would return zero instead.
  const std::uint64_t product = bits(-(real(a) * real(b)));
  // Adds -4 to 4 through unsigned wraparound. Neighbouring patterns are neighbouring doubles, so
  // each step is one unit in the last place.
  const std::uint64_t moved = product + d.below(9) - 4;
  const std::uint64_t c = d.below(4) == 0 ? bits(real(moved) * 0.5) : moved;  // sometimes an exponent apart
  return {a, b, c};
}

// Exponents anywhere in the range, tiny and huge ones together.
Triple any_exponents(Draw& d) { return {d.with_field(d.below(2047)), d.with_field(d.below(2047)), d.with_field(d.below(2047))}; }

// A subnormal among the inputs.
Triple subnormal_inputs(Draw& d) {
  Triple t = {d.with_field(d.below(2047)), d.with_field(1023 - 100 + d.below(1100)), d.with_field(d.below(2047))};
  const std::uint64_t which = d.below(4);
  const std::uint64_t subnormal = d.with_field(0) >> d.below(52);
  if (which == 0) t.a = subnormal;
  if (which == 1) t.b = subnormal;
  if (which == 2) t.c = subnormal;
  // Pairs the replaced a with a b of field 1024 to 2046, at least 2 in magnitude, which scales the
  // product up. The comma keeps both assignments under the one if.
  if (which == 3) t.a = subnormal, t.b = d.with_field(1023 + 1 + d.below(1023));
  return t;
}

// Products near overflow or in the subnormal range, c near them or small.
Triple near_the_range_ends(Draw& d) {
  const bool overflow = d.below(2) == 0;
  // Fields 2044 to 2047 straddle the largest finite field, 2046. The low side runs from -54 to 3:
  // at -54 the product is below 2^-1075, half the smallest subnormal, so it would round to zero
  // alone and matters only through c.
  const std::int64_t field = overflow ? 2044 + static_cast<std::int64_t>(d.below(4))
                                      : -54 + static_cast<std::int64_t>(d.below(58));
  std::uint64_t fa, fb;
  split_field(d, field, fa, fb);
  const std::uint64_t a = d.with_field(fa), b = d.with_field(fb);
  const std::uint64_t c_field = overflow ? 2040 + d.below(7) : d.below(3);
  return {a, b, d.below(3) == 0 ? d.with_field(d.below(2047)) : d.with_field(c_field) >> (overflow ? 0 : d.below(50))};
}

// Exact sums that lie half-way between two doubles: a product of two 27-bit odd significands
// (54 bits, odd, where it reaches 2^53) plus an even multiple of its last place; or c plus an odd
// multiple of half its last place.
Triple constructed_ties(Draw& d) {
  if (d.below(2) == 0) {
    // Each significand has its top bit 26 and its bit 0 set, so it is odd and lies between 2^26 +
    // 1 and 2^27 - 1, and the product is odd too. At 2^53 or above it needs 54 bits, one more than
    // a double has, and that last bit is exactly half a unit.
    const std::uint64_t ma = (std::uint64_t{1} << 26) | d.next() >> 38 | 1, mb = (std::uint64_t{1} << 26) | d.next() >> 38 | 1;
    const std::int64_t ea = -300 + static_cast<std::int64_t>(d.below(600)), eb = -300 + static_cast<std::int64_t>(d.below(600));
    // Scaling by a power of two is exact here, as the field stays within 723 to 1322.
    const double a = static_cast<double>(ma) * real(static_cast<std::uint64_t>(1023 + ea) << 52);
    const double b = static_cast<double>(mb) * real(static_cast<std::uint64_t>(1023 + eb) << 52);
    // The weight of the last bit of ma * mb. Adding an even count of it, 0 to 14 either way,
    // leaves the sum odd.
    const double unit = real(static_cast<std::uint64_t>(1023 + ea + eb) << 52);
    const double c = static_cast<double>(2 * d.below(8)) * unit * (d.below(2) ? 1.0 : -1.0);
    return {bits(d.below(2) ? a : -a), bits(b), bits(c)};
  }
  const std::uint64_t c = d.with_field(1023 - 300 + d.below(600));
  // The last place of c is 2^(e - 52) for exponent e, so half of it is 2^(e - 53). For c = 1 this
  // is -53.
  const std::int64_t half_ulp_exponent = static_cast<std::int64_t>(c >> 52 & 0x7ff) - 1023 - 53;
  // At most 2^21 - 1 halves, small beside c, which is at least 2^53 of them. With c = 1 and odd =
  // 3 the sum is 1 + 3 * 2^-53, half-way between 1 + 2^-52 and 1 + 2^-51, and rounds to the
  // latter, whose last bit is even.
  const std::uint64_t odd = 2 * d.below(1 << 20) + 1;
  // Division truncates, so a takes the remainder: -53 splits into -26 for b and -27 for a, and the
  // product keeps the exact exponent.
  const std::int64_t e_b = half_ulp_exponent / 2;
  const double a = static_cast<double>(odd) * real(static_cast<std::uint64_t>(1023 + half_ulp_exponent - e_b) << 52);
  const double b = real(static_cast<std::uint64_t>(1023 + e_b) << 52);
  return {bits(d.below(2) ? a : -a), bits(b), c};
}

TEST(FmaMatchesTheInstruction, OnRandomInputsOfEveryKind) {
  if (!processor_has_fma()) GTEST_SKIP() << "no FMA instruction on this processor";
  struct Kind {
    const char* name;
    Triple (*draw)(Draw&);
  };
  const Kind kinds[] = {{"random bits", random_bits},           {"near cancellation", near_cancellation},
                        {"any exponents", any_exponents},       {"subnormal inputs", subnormal_inputs},
                        {"near the range ends", near_the_range_ends}, {"constructed ties", constructed_ties}};
  // Six kinds make 102 million inputs.
  constexpr std::int64_t per_kind = 17'000'000;
  std::uint64_t seed = 7;
  for (const Kind& kind : kinds) {
    // A separate generator per kind, seeded 7 to 12 in table order, so a kind added at the end
    // leaves the draws of the others unchanged.
    Draw draw(seed++);
    int failures = 0;
    // Stops a kind after five failures so that a broken build does not print millions; the other
    // kinds still run.
    for (std::int64_t i = 0; i < per_kind && failures < 5; ++i) {
      const Triple t = kind.draw(draw);
      const double a = real(t.a), b = real(t.b), c = real(t.c);
      const std::uint64_t ours = bits(exact_fma(a, b, c)), instruction = bits(instruction_fma(a, b, c));
      if (ours != instruction) {
        ++failures;
        // Prints the operands as patterns, ready to be copied into directed_cases.
        ADD_FAILURE() << kind.name << ": fma(" << hex_bits(t.a) << ", " << hex_bits(t.b) << ", " << hex_bits(t.c)
                      << ") gives " << hex_bits(ours) << ", the instruction " << hex_bits(instruction);
      }
    }
  }
}

}  // namespace
}  // namespace lifecycle
