// Scalar form of exact_pow and exact_exp for CPUs with FMA. Compiled with -mfma so that std::fma
// is one instruction; MSVC has no such flag short of AVX2, so there the instruction comes from its
// intrinsic. Reached only on CPUs with FMA.
#include <cmath>

#if defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#endif

#include "kernels/choice_column_values.hpp"
#include "kernels/isa_entry_points.hpp"
#include "kernels/exact_scalar.hpp"

namespace lifecycle::pow_paths {
namespace {
struct FmaInstruction {
  static double fma(double a, double b, double c) {
#if defined(_MSC_VER) && !defined(__clang__)
    return _mm_cvtsd_f64(_mm_fmadd_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c)));
#else
    return std::fma(a, b, c);
#endif
  }
};
using Lane = scalar_math::ScalarLane<FmaInstruction>;
}  // namespace

double pow_scalar(double x, double y) { return scalar_math::pow_any<Lane>(x, y); }

double exp_scalar(double x) { return scalar_math::exp_any<Lane>(x); }

void pow_n_scalar(const double* x, std::int64_t n, double y, double* out) { pow_lanes::pow_n<Lane>(x, n, y, out); }

ColumnKernels column_kernels_scalar() { return column_lanes::column_kernels<Lane>(); }

}  // namespace lifecycle::pow_paths
