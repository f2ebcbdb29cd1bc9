// Everything compiled for AVX2: the four-lane form of exact_pow and of the solvers' inner loop.
// Compiled with -mavx2 -mfma; reached only on CPUs with both.
#include <immintrin.h>

#include <cstdint>

#include "kernels/choice_column_values.hpp"
#include "kernels/exact_pow_lanes.hpp"
#include "kernels/isa_entry_points.hpp"
#include "kernels/exact_pow_vectors.hpp"

namespace lifecycle::pow_paths {
namespace {

// The AVX2 intrinsics behind the lane type's Real and Bits operators (see exact_pow_vectors.hpp).
struct Avx2 {
  using pd = __m256d;
  using epi64 = __m256i;
  static __m256d splat(double v) { return _mm256_set1_pd(v); }
  static __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
  static __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
  static __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
  static __m256d div(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
  static __m256i splat(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi64(a, b); }
  static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi64(a, b); }
  static __m256i bit_and(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
  static __m256i bit_or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
  static __m256i bit_xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
  static __m256i shift_left(__m256i a, int count) { return _mm256_slli_epi64(a, count); }
  static __m256i shift_right(__m256i a, int count) { return _mm256_srli_epi64(a, count); }
};

struct Avx2Lanes {
  static constexpr int width = 4;
  static constexpr bool has_pow_kernel = true;
  using Real = pow_lanes::RealVector<Avx2>;
  using Bits = pow_lanes::BitsVector<Avx2>;
  using Mask = __m256d;

  static Real splat(double v) { return {_mm256_set1_pd(v)}; }
  static Real fma(Real a, Real b, Real c) { return {_mm256_fmadd_pd(a.v, b.v, c.v)}; }
  static Real fms(Real a, Real b, Real c) { return {_mm256_fmsub_pd(a.v, b.v, c.v)}; }
  static Real abs(Real a) { return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)}; }
  static Mask at_least(Real a, double bound) { return _mm256_cmp_pd(a.v, _mm256_set1_pd(bound), _CMP_GE_OQ); }
  static Mask at_most(Real a, double bound) { return _mm256_cmp_pd(a.v, _mm256_set1_pd(bound), _CMP_LE_OQ); }
  static Mask both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  static Mask and_not(Mask a, Mask b) { return _mm256_andnot_pd(a, b); }
  static Mask less(Real a, Real b) { return _mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ); }
  static Mask greater(Real a, Real b) { return _mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ); }
  static Real select(Mask m, Real a, Real b) { return {_mm256_blendv_pd(b.v, a.v, m)}; }
  static unsigned lane_bits(Mask m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static Bits as_bits(Real a) { return {_mm256_castpd_si256(a.v)}; }
  static Real as_real(Bits a) { return {_mm256_castsi256_pd(a.v)}; }
  static Real load(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void store(double* p, Real v) { _mm256_storeu_pd(p, v.v); }
  // Arguments outside the kernel: the FMA scalar form, which this CPU can run too.
  static double pow_one(double x, double y) { return pow_scalar(x, y); }
  // The first n (1 .. 3) lanes; masked lanes are neither read nor written.
  static __m256i first_lanes(int n) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3));
  }
  static Real load_first(const double* p, int n) { return {_mm256_maskload_pd(p, first_lanes(n))}; }
  static void store_first(double* p, Real v, int n) { _mm256_maskstore_pd(p, first_lanes(n), v.v); }

  // The table rows of the four lanes, loaded one by one and transposed: on the CPUs measured this is
  // faster than one gather per column.
  LIFECYCLE_ALWAYS_INLINE static pow_lanes::LogRow<Avx2Lanes> log_row_of(Bits i) {
    alignas(32) std::uint64_t row[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(row), i.v);
    const double* table = pow_tables::log_table;
    const auto load_row = [&](int lane) { return _mm256_load_pd(table + pow_tables::log_row * row[lane]); };
    const __m256d r0 = load_row(0), r1 = load_row(1), r2 = load_row(2), r3 = load_row(3);
    // Columns 0 and 2 of rows 0, 1 and of rows 2, 3; likewise columns 1 and 3.
    const __m256d even01 = _mm256_unpacklo_pd(r0, r1), odd01 = _mm256_unpackhi_pd(r0, r1);
    const __m256d even23 = _mm256_unpacklo_pd(r2, r3), odd23 = _mm256_unpackhi_pd(r2, r3);
    static_assert(pow_tables::log_invc == 0 && pow_tables::log_logc == 2 && pow_tables::log_logctail == 3);
    return {{_mm256_permute2f128_pd(even01, even23, 0x20)}, {_mm256_permute2f128_pd(even01, even23, 0x31)},
            {_mm256_permute2f128_pd(odd01, odd23, 0x31)}};
  }
  LIFECYCLE_ALWAYS_INLINE static pow_lanes::ExpPair<Avx2Lanes> exp_pair_of(Bits j) {
    alignas(32) std::uint64_t pair[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(pair), j.v);
    const double* table = reinterpret_cast<const double*>(pow_tables::exp_table);
    const auto two = [&](int low, int high) {  // [tail, scale bits] of lanes low | high
      return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(table + 2 * pair[low])),
                                  _mm_load_pd(table + 2 * pair[high]), 1);
    };
    const __m256d lanes02 = two(0, 2), lanes13 = two(1, 3);
    return {{_mm256_unpacklo_pd(lanes02, lanes13)}, {_mm256_castpd_si256(_mm256_unpackhi_pd(lanes02, lanes13))}};
  }
};

}  // namespace

void pow_n_avx2(const double* x, std::int64_t n, double y, double* out) {
  pow_lanes::pow_n<Avx2Lanes>(x, n, y, out);
}

ColumnKernels column_kernels_avx2() { return column_lanes::column_kernels<Avx2Lanes>(); }

}  // namespace lifecycle::pow_paths
