// Constants and lookup tables of the pow algorithm that glibc (2.28 and later) took from Arm's
// optimized-routines library: log(x) from a 128-entry table of 1/c, log(c) in extended precision
// and a degree-8 polynomial, then exp of y log(x) from a 128-entry table of 2^(j/128).
// The values are data, identical to glibc's and to the library's published source; the notice
// of their origin and licence is in exact_pow_tables.cpp.
#pragma once

#include <cstdint>

namespace lifecycle::pow_tables {

inline constexpr int log_table_bits = 7;  // 128 subintervals of [log_offset, 2 log_offset)
inline constexpr int exp_table_bits = 7;  // 2^(j/128), j = 0 .. 127

// x = 2^k z with z in [0x1.69555p-1, 0x1.69555p0): subtracting this from the bits of x leaves k
// in the exponent field and the subinterval of z in the next seven bits.
inline constexpr std::uint64_t log_offset = 0x3fe6955500000000;

inline constexpr double ln2_hi = 0x1.62e42fefa3800p-1;
inline constexpr double ln2_lo = 0x1.ef35793c76730p-45;
// log1p(r) = r + a0 r^2 + ... + a6 r^8 on |r| < 0x1.6bp-8, coefficients scaled for the evaluation.
inline constexpr double log_a0 = -0x1p-1;
inline constexpr double log_a1 = -0x1.5555555555560p-1;
inline constexpr double log_a2 = 0x1.0000000000006p-1;
inline constexpr double log_a3 = 0x1.999999959554ep-1;
inline constexpr double log_a4 = -0x1.555555529a47ap-1;
inline constexpr double log_a5 = -0x1.2495b9b4845e9p+0;
inline constexpr double log_a6 = 0x1.0002b8b263fc3p+0;

inline constexpr double inv_ln2_n = 0x1.71547652b82fep+7;  // 128 / ln 2
inline constexpr double neg_ln2_hi_n = -0x1.62e42fefa0000p-8;
inline constexpr double neg_ln2_lo_n = -0x1.cf79abc9e3b3ap-47;
inline constexpr double round_shift = 0x1.8p52;  // adding it rounds to an integer held in the low bits
// exp(r) - 1 - r = c2 r^2 + ... + c5 r^5 on |r| < ln2 / 256.
inline constexpr double exp_c2 = 0x1.ffffffffffdbdp-2;
inline constexpr double exp_c3 = 0x1.555555555543cp-3;
inline constexpr double exp_c4 = 0x1.55555cf172b91p-5;
inline constexpr double exp_c5 = 0x1.1111167a4d017p-7;

// Row i, four doubles: 1/c, unused, log(c) rounded to 43 bits (so k ln2_hi + log c is exact), and
// the rest of log(c). Rows are 32 bytes so that one row is one aligned 256-bit load.
inline constexpr int log_row = 4;
inline constexpr int log_invc = 0, log_logc = 2, log_logctail = 3;
extern const double log_table[(1 << log_table_bits) * log_row];

// Pair j, two words: the bits of the tail of 2^(j/128) and the bits of 2^(j/128) with j << 45
// subtracted, so that adding k << 45 gives 2^(k/128) for any integer k with k mod 128 = j.
extern const std::uint64_t exp_table[2 << exp_table_bits];

}  // namespace lifecycle::pow_tables
