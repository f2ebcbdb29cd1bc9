// AVX2 form of exact_pow, four lanes. Compiled with -mavx2 -mfma; reached only on CPUs with both.
#include <immintrin.h>

#include <cstdint>

#include "kernels/exact_pow_lanes.hpp"
#include "kernels/exact_pow_paths.hpp"

namespace lifecycle::pow_paths {
namespace {

struct Avx2Lanes {
  static constexpr int width = 4;
  using Real = __m256d;
  using Bits = std::uint64_t __attribute__((vector_size(32)));
  using Mask = __m256d;

  static Real splat(double v) { return _mm256_set1_pd(v); }
  static Real fma(Real a, Real b, Real c) { return _mm256_fmadd_pd(a, b, c); }
  static Real abs(Real a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static Mask at_least(Real a, double bound) { return _mm256_cmp_pd(a, splat(bound), _CMP_GE_OQ); }
  static Mask at_most(Real a, double bound) { return _mm256_cmp_pd(a, splat(bound), _CMP_LE_OQ); }
  static Mask both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  static unsigned lane_bits(Mask m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static Bits as_bits(Real a) { return reinterpret_cast<Bits>(a); }
  static Real as_real(Bits a) { return reinterpret_cast<Real>(a); }
  static Real load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, Real v) { _mm256_storeu_pd(p, v); }
  // The first n (1 .. 3) lanes; masked lanes are neither read nor written.
  static __m256i first_lanes(int n) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3));
  }
  static Real load_first(const double* p, int n) { return _mm256_maskload_pd(p, first_lanes(n)); }
  static void store_first(double* p, Real v, int n) { _mm256_maskstore_pd(p, first_lanes(n), v); }

  static pow_lanes::LogRow<Avx2Lanes> log_row_of(Bits i) {
    const __m256i at = reinterpret_cast<__m256i>(i * pow_tables::log_row);
    const double* table = pow_tables::log_table;
    return {_mm256_i64gather_pd(table + pow_tables::log_invc, at, 8),
            _mm256_i64gather_pd(table + pow_tables::log_logc, at, 8),
            _mm256_i64gather_pd(table + pow_tables::log_logctail, at, 8)};
  }
  static pow_lanes::ExpPair<Avx2Lanes> exp_pair_of(Bits j) {
    const __m256i at = reinterpret_cast<__m256i>(j * 2);
    const auto* table = reinterpret_cast<const long long*>(pow_tables::exp_table);
    return {_mm256_castsi256_pd(_mm256_i64gather_epi64(table, at, 8)),
            reinterpret_cast<Bits>(_mm256_i64gather_epi64(table + 1, at, 8))};
  }
};

}  // namespace

void pow_n_avx2(const double* x, std::int64_t n, double y, double* out) {
  pow_lanes::pow_run<Avx2Lanes>(x, n, y, out);
}

}  // namespace lifecycle::pow_paths
