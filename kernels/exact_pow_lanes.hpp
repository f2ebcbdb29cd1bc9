// glibc's FMA pow, written once over a lane type so that the scalar, AVX2 and AVX-512 forms are
// the same sequence of roundings. Every fused multiply-add below is one that glibc 2.36's
// __ieee754_pow_fma executes (its generic C source built with -mfma -mavx2, the explicit fma
// calls plus the a*b + c that the compiler contracted, read off the machine code); every other
// operation is rounded on its own, as this project builds with -ffp-contract=off.
//
// Included only by the per-instruction-set sources, each with its lane type in an unnamed
// namespace: every template here is then instantiated with internal linkage, and no code compiled
// for a wider instruction set can be merged into code that runs on a narrower one.
//
// A lane type S provides: width; Real (doubles) and Bits (unsigned 64-bit lanes) with the usual
// arithmetic operators; Mask and lane_bits(Mask); splat, fma, abs, at_least, at_most, both, as_bits,
// as_real; log_row_of(Bits i) and exp_pair_of(Bits j), the table lookups; load/store and, for
// width > 1, load_first/store_first of the first n lanes.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "kernels/exact_pow_tables.hpp"

namespace lifecycle::pow_lanes {

template <class S>
struct LogRow {
  typename S::Real invc, logc, logctail;
};

template <class S>
struct ExpPair {
  typename S::Real tail;
  typename S::Bits scale_bits;
};

// The three stages of one block, so that pow_run can keep three blocks in flight: the table rows
// of x, then y log x, then the exponential.
template <class S>
struct LogInputs {
  typename S::Real x, z, kd;  // x = 2^kd z
  LogRow<S> c;
};

template <class S>
struct ExpInputs {
  typename S::Real x, ehi, elo;  // y log x = ehi + elo
};

template <class S>
struct PowLanes {
  typename S::Real value;
  typename S::Mask in_kernel;  // lanes whose value is glibc's; the others need std::pow
};

// Largest double below 512 in magnitude: from |y log x| = 512 on glibc rescales the result.
inline constexpr double exp_rescale_below = -0x1.fffffffffffffp+8;
// Above this, 2^(k/128) is close to overflow; below 2^-54 glibc returns 1 + y log x directly.
inline constexpr double exp_kernel_max = 709.0;
inline constexpr double exp_kernel_min_magnitude = 0x1p-54;

// x = 2^k z with z in [log_offset, 2 log_offset), and the table row of the subinterval of z. The
// row index stays in range whatever x is.
template <class S>
inline LogInputs<S> log_table_stage(typename S::Real x) {
  using Real = typename S::Real;
  using Bits = typename S::Bits;
  namespace t = pow_tables;
  const Bits ix = S::as_bits(x);
  const Bits tmp = ix - t::log_offset;
  const Bits i = (tmp >> (52 - t::log_table_bits)) & ((1u << t::log_table_bits) - 1);
  const Bits iz = ix - (tmp & 0xfff0000000000000);
  // k from the 12-bit exponent field: flipping its top bit gives k + 2048 >= 0, which the
  // round-shift trick turns into the double k exactly.
  const Real kd = S::as_real(((tmp >> 52) ^ 0x800) | 0x4330000000000000) - 0x1.00000000008p52;
  return {x, S::as_real(iz), kd, S::log_row_of(i)};
}

// log x = k ln2 + log c + log1p(z/c - 1) in two parts hi + lo, times y.
template <class S>
inline ExpInputs<S> log_stage(const LogInputs<S>& in, typename S::Real y) {
  using Real = typename S::Real;
  namespace t = pow_tables;
  const Real r = S::fma(in.z, in.c.invc, S::splat(-1.0));  // exact: 1/c has few significant bits
  const Real t1 = S::fma(in.kd, S::splat(t::ln2_hi), in.c.logc);
  const Real t2 = t1 + r;
  const Real lo1 = S::fma(in.kd, S::splat(t::ln2_lo), in.c.logctail);
  const Real lo2 = t1 - t2 + r;
  const Real ar = r * t::log_a0;
  const Real ar2 = r * ar;
  const Real ar3 = r * ar2;
  const Real hi = t2 + ar2;
  const Real lo3 = S::fma(ar, r, -ar2);
  const Real lo4 = t2 - hi + ar2;
  const Real a56 = S::fma(r, S::splat(t::log_a6), S::splat(t::log_a5));
  const Real a34 = S::fma(r, S::splat(t::log_a4), S::splat(t::log_a3));
  const Real a12 = S::fma(r, S::splat(t::log_a2), S::splat(t::log_a1));
  const Real poly = S::fma(ar2, S::fma(ar2, a56, a34), a12);
  const Real lo = S::fma(ar3, poly, lo1 + lo2 + lo3 + lo4);
  const Real log_hi = hi + lo;
  const Real log_lo = hi - log_hi + lo;
  const Real ehi = y * log_hi;
  return {in.x, ehi, S::fma(y, log_lo, S::fma(y, log_hi, -ehi))};
}

// exp(ehi + elo) = 2^(k/128) exp(r), |r| <= ln2 / 256. Lanes outside the range where glibc takes
// its main path (x not positive normal; y log x tiny, at or below -512, or near overflow) hold an
// unspecified value and are cleared in in_kernel.
template <class S>
inline PowLanes<S> exp_stage(const ExpInputs<S>& in) {
  using Real = typename S::Real;
  using Bits = typename S::Bits;
  namespace t = pow_tables;
  const Real shifted = S::fma(in.ehi, S::splat(t::inv_ln2_n), S::splat(t::round_shift));
  const Bits ki = S::as_bits(shifted);
  const Real kn = shifted - t::round_shift;
  const Real r = S::fma(kn, S::splat(t::neg_ln2_lo_n), S::fma(kn, S::splat(t::neg_ln2_hi_n), in.ehi)) + in.elo;
  const ExpPair<S> p = S::exp_pair_of(ki & ((1u << t::exp_table_bits) - 1));
  const Real scale = S::as_real(p.scale_bits + (ki << (52 - t::exp_table_bits)));
  const Real r2 = r * r;
  const Real c23 = S::fma(r, S::splat(t::exp_c3), S::splat(t::exp_c2));
  const Real c45 = S::fma(r, S::splat(t::exp_c5), S::splat(t::exp_c4));
  const Real em1 = S::fma(r2 * r2, c45, S::fma(r2, c23, p.tail + r));

  const auto in_kernel =
      S::both(S::both(S::at_least(in.x, DBL_MIN), S::at_most(in.x, DBL_MAX)),
              S::both(S::at_least(S::abs(in.ehi), exp_kernel_min_magnitude),
                      S::both(S::at_least(in.ehi, exp_rescale_below), S::at_most(in.ehi, exp_kernel_max))));
  return {S::fma(scale, em1, scale), in_kernel};
}

// x^y for 2^-65 <= |y| < 2^63 (the caller checks y), valid in the lanes set in in_kernel.
template <class S>
inline PowLanes<S> pow_lanes(typename S::Real x, typename S::Real y) {
  return exp_stage<S>(log_stage<S>(log_table_stage<S>(x), y));
}

// Stores the first `count` lanes of a finished block at out, those outside the kernel from
// std::pow.
template <class S>
inline void store_block(const ExpInputs<S>& in, double y, double* out, int count = S::width) {
  const PowLanes<S> p = exp_stage<S>(in);
  if constexpr (S::width > 1) {
    if (count < S::width) {
      S::store_first(out, p.value, count);
    } else {
      S::store(out, p.value);
    }
  } else {
    S::store(out, p.value);
  }
  unsigned fallback = ~S::lane_bits(p.in_kernel) & ((1u << count) - 1);
  if (fallback != 0) [[unlikely]] {
    alignas(64) double xs[S::width];
    S::store(xs, in.x);
    for (; fallback != 0; fallback &= fallback - 1) {
      const int lane = __builtin_ctz(fallback);
      out[lane] = std::pow(xs[lane], y);
    }
  }
}

// out[i] = x[i]^y for i < n, in blocks of S::width. out may be x itself: every block is loaded
// before anything is stored to it, and std::pow gets the x held in registers.
template <class S>
inline void pow_run(const double* x, std::int64_t n, double y, double* out) {
  constexpr int w = S::width;
  const typename S::Real yv = S::splat(y);
  std::int64_t i = 0;
  if (n >= 3 * w) {
    // Three blocks in flight: the table rows of block i + 2, the logarithm of block i + 1 and the
    // exponential of block i, so that the table loads and the two long dependency chains of
    // neighbouring blocks overlap instead of queueing one after the other.
    LogInputs<S> rows = log_table_stage<S>(S::load(x + w));
    ExpInputs<S> logs = log_stage<S>(log_table_stage<S>(S::load(x)), yv);
    for (; i + 3 * w <= n; i += w) {
      const LogInputs<S> next_rows = log_table_stage<S>(S::load(x + i + 2 * w));
      const ExpInputs<S> next_logs = log_stage<S>(rows, yv);
      store_block<S>(logs, y, out + i);
      logs = next_logs;
      rows = next_rows;
    }
    store_block<S>(logs, y, out + i);
    store_block<S>(log_stage<S>(rows, yv), y, out + i + w);
    i += 2 * w;
  }
  for (; i + w <= n; i += w) store_block<S>(log_stage<S>(log_table_stage<S>(S::load(x + i)), yv), y, out + i);
  if constexpr (w > 1) {
    const int rest = static_cast<int>(n - i);
    if (rest > 0) store_block<S>(log_stage<S>(log_table_stage<S>(S::load_first(x + i, rest)), yv), y, out + i, rest);
  }
}

}  // namespace lifecycle::pow_lanes
