// AVX-512 form of exact_pow, eight lanes. Compiled with -mavx512f -mavx2 -mfma; reached only on
// CPUs with all three.
#include <immintrin.h>

#include <cstdint>

#include "kernels/exact_pow_lanes.hpp"
#include "kernels/exact_pow_paths.hpp"

namespace lifecycle::pow_paths {
namespace {

struct Avx512Lanes {
  static constexpr int width = 8;
  using Real = __m512d;
  using Bits = std::uint64_t __attribute__((vector_size(64)));
  using Mask = __mmask8;

  static Real splat(double v) { return _mm512_set1_pd(v); }
  static Real fma(Real a, Real b, Real c) { return _mm512_fmadd_pd(a, b, c); }
  static Real abs(Real a) { return _mm512_abs_pd(a); }
  static Mask at_least(Real a, double bound) { return _mm512_cmp_pd_mask(a, splat(bound), _CMP_GE_OQ); }
  static Mask at_most(Real a, double bound) { return _mm512_cmp_pd_mask(a, splat(bound), _CMP_LE_OQ); }
  static Mask both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
  static unsigned lane_bits(Mask m) { return m; }
  static Bits as_bits(Real a) { return reinterpret_cast<Bits>(a); }
  static Real as_real(Bits a) { return reinterpret_cast<Real>(a); }
  static Real load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, Real v) { _mm512_storeu_pd(p, v); }
  // The first n (1 .. 7) lanes; masked lanes are neither read nor written.
  static Mask first_lanes(int n) { return static_cast<Mask>((1u << n) - 1); }
  static Real load_first(const double* p, int n) { return _mm512_maskz_loadu_pd(first_lanes(n), p); }
  static void store_first(double* p, Real v, int n) { _mm512_mask_storeu_pd(p, first_lanes(n), v); }

  // Eight doubles at base[at]; the all-lanes form of the masked gather, with a zeroed destination
  // (the plain intrinsic starts from an undefined register).
  static Real gather(const void* base, __m512i at) {
    return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xff, at, base, 8);
  }
  static pow_lanes::LogRow<Avx512Lanes> log_row_of(Bits i) {
    const __m512i at = reinterpret_cast<__m512i>(i * pow_tables::log_row);
    const double* table = pow_tables::log_table;
    return {gather(table + pow_tables::log_invc, at), gather(table + pow_tables::log_logc, at),
            gather(table + pow_tables::log_logctail, at)};
  }
  static pow_lanes::ExpPair<Avx512Lanes> exp_pair_of(Bits j) {
    const __m512i at = reinterpret_cast<__m512i>(j * 2);
    const std::uint64_t* table = pow_tables::exp_table;
    return {gather(table, at), as_bits(gather(table + 1, at))};
  }
};

}  // namespace

void pow_n_avx512(const double* x, std::int64_t n, double y, double* out) {
  pow_lanes::pow_run<Avx512Lanes>(x, n, y, out);
}

}  // namespace lifecycle::pow_paths
