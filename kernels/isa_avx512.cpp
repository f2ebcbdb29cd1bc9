// Everything compiled for AVX-512: the eight-lane form of exact_pow and of the solvers' inner
// loop. Compiled with -mavx512f -mavx2 -mfma; reached only on CPUs with all three.

// GCC 12's AVX-512 intrinsics start several shuffles and shifts from _mm512_undefined_pd() or
// _mm512_undefined_epi32(), which -Wall reports as (maybe) uninitialised once inlined; every lane
// of every result here is defined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

#include <cstdint>

#include "kernels/choice_column_values.hpp"
#include "kernels/exact_pow_lanes.hpp"
#include "kernels/isa_entry_points.hpp"
#include "kernels/exact_pow_vectors.hpp"

namespace lifecycle::pow_paths {
namespace {

// The AVX-512F intrinsics behind the lane type's Real and Bits operators (see exact_pow_vectors.hpp).
struct Avx512 {
  using pd = __m512d;
  using epi64 = __m512i;
  static __m512d splat(double v) { return _mm512_set1_pd(v); }
  static __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
  static __m512d sub(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
  static __m512d mul(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
  static __m512d div(__m512d a, __m512d b) { return _mm512_div_pd(a, b); }
  static __m512i splat(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
  static __m512i add(__m512i a, __m512i b) { return _mm512_add_epi64(a, b); }
  static __m512i sub(__m512i a, __m512i b) { return _mm512_sub_epi64(a, b); }
  static __m512i bit_and(__m512i a, __m512i b) { return _mm512_and_si512(a, b); }
  static __m512i bit_or(__m512i a, __m512i b) { return _mm512_or_si512(a, b); }
  static __m512i bit_xor(__m512i a, __m512i b) { return _mm512_xor_si512(a, b); }
  static __m512i shift_left(__m512i a, int count) { return _mm512_slli_epi64(a, static_cast<unsigned>(count)); }
  static __m512i shift_right(__m512i a, int count) { return _mm512_srli_epi64(a, static_cast<unsigned>(count)); }
};

struct Avx512Lanes {
  static constexpr int width = 8;
  static constexpr bool has_pow_kernel = true;
  using Real = pow_lanes::RealVector<Avx512>;
  using Bits = pow_lanes::BitsVector<Avx512>;
  using Mask = __mmask8;

  static Real splat(double v) { return {_mm512_set1_pd(v)}; }
  static Real fma(Real a, Real b, Real c) { return {_mm512_fmadd_pd(a.v, b.v, c.v)}; }
  static Real fms(Real a, Real b, Real c) { return {_mm512_fmsub_pd(a.v, b.v, c.v)}; }
  static Real abs(Real a) { return {_mm512_abs_pd(a.v)}; }
  static Mask at_least(Real a, double bound) { return _mm512_cmp_pd_mask(a.v, _mm512_set1_pd(bound), _CMP_GE_OQ); }
  static Mask at_most(Real a, double bound) { return _mm512_cmp_pd_mask(a.v, _mm512_set1_pd(bound), _CMP_LE_OQ); }
  static Mask both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
  static Mask and_not(Mask a, Mask b) { return static_cast<Mask>(~a & b); }
  static Mask less(Real a, Real b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ); }
  static Mask greater(Real a, Real b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ); }
  static Real select(Mask m, Real a, Real b) { return {_mm512_mask_blend_pd(m, b.v, a.v)}; }
  static unsigned lane_bits(Mask m) { return m; }
  static Bits as_bits(Real a) { return {_mm512_castpd_si512(a.v)}; }
  static Real as_real(Bits a) { return {_mm512_castsi512_pd(a.v)}; }
  static Real load(const double* p) { return {_mm512_loadu_pd(p)}; }
  static void store(double* p, Real v) { _mm512_storeu_pd(p, v.v); }
  // Arguments outside the kernel: the FMA scalar form, which this CPU can run too.
  static double pow_one(double x, double y) { return pow_scalar(x, y); }
  // The first n (1 .. 7) lanes; masked lanes are neither read nor written.
  static Mask first_lanes(int n) { return static_cast<Mask>((1u << n) - 1); }
  static Real load_first(const double* p, int n) { return {_mm512_maskz_loadu_pd(first_lanes(n), p)}; }
  static void store_first(double* p, Real v, int n) { _mm512_mask_storeu_pd(p, first_lanes(n), v.v); }

  // The table lookups below are inlined into the power loop with their loads, as the stages are
  // (see exact_pow_lanes.hpp): out of line, GCC passes their results through memory.
  // [row low | row high] of the log table.
  LIFECYCLE_ALWAYS_INLINE static __m512d two_rows(const double* table, std::uint64_t low, std::uint64_t high) {
    return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(table + pow_tables::log_row * low)),
                              _mm256_load_pd(table + pow_tables::log_row * high), 1);
  }
  // Exp-table pairs k .. k + 3 of the lanes' indices, each [tail, scale bits].
  LIFECYCLE_ALWAYS_INLINE static __m512d four_pairs(const double* table, const std::uint64_t* k) {
    const __m256d first = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(table + 2 * k[0])),
                                               _mm_load_pd(table + 2 * k[1]), 1);
    const __m256d second = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(table + 2 * k[2])),
                                                _mm_load_pd(table + 2 * k[3]), 1);
    return _mm512_insertf64x4(_mm512_castpd256_pd512(first), second, 1);
  }

  // The table rows of the eight lanes, loaded one by one and transposed: on the CPUs measured this is
  // faster than one gather per column.
  LIFECYCLE_ALWAYS_INLINE static pow_lanes::LogRow<Avx512Lanes> log_row_of(Bits i) {
    alignas(64) std::uint64_t row[8];
    _mm512_store_si512(row, i.v);
    const double* table = pow_tables::log_table;
    const __m512d r04 = two_rows(table, row[0], row[4]), r15 = two_rows(table, row[1], row[5]);
    const __m512d r26 = two_rows(table, row[2], row[6]), r37 = two_rows(table, row[3], row[7]);
    // Columns 0 and 2 of rows 0, 1 | 4, 5, then of rows 2, 3 | 6, 7; likewise columns 1 and 3.
    const __m512d even01 = _mm512_unpacklo_pd(r04, r15), odd01 = _mm512_unpackhi_pd(r04, r15);
    const __m512d even23 = _mm512_unpacklo_pd(r26, r37), odd23 = _mm512_unpackhi_pd(r26, r37);
    const __m512i first_halves = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
    const __m512i second_halves = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
    static_assert(pow_tables::log_invc == 0 && pow_tables::log_logc == 2 && pow_tables::log_logctail == 3);
    return {{_mm512_permutex2var_pd(even01, first_halves, even23)},
            {_mm512_permutex2var_pd(even01, second_halves, even23)},
            {_mm512_permutex2var_pd(odd01, second_halves, odd23)}};
  }
  LIFECYCLE_ALWAYS_INLINE static pow_lanes::ExpPair<Avx512Lanes> exp_pair_of(Bits j) {
    alignas(64) std::uint64_t pair[8];
    _mm512_store_si512(pair, j.v);
    const double* table = reinterpret_cast<const double*>(pow_tables::exp_table);
    const __m512d low = four_pairs(table, pair), high = four_pairs(table, pair + 4);
    const __m512i tails = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i scales = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    return {{_mm512_permutex2var_pd(low, tails, high)}, {_mm512_castpd_si512(_mm512_permutex2var_pd(low, scales, high))}};
  }
};

}  // namespace

void pow_n_avx512(const double* x, std::int64_t n, double y, double* out) {
  pow_lanes::pow_n<Avx512Lanes>(x, n, y, out);
}

ColumnKernels column_kernels_avx512() { return column_lanes::column_kernels<Avx512Lanes>(); }

}  // namespace lifecycle::pow_paths
