// Scalar form of exact_pow and exact_exp for every processor, compiled for the baseline
// instruction set. Its fma is exact_fma on x86-64 and other processors without a fused
// instruction in their baseline, and the instruction on arm64: not the C library's fma, which is
// slow in glibc's software form and not correctly rounded in MinGW-w64's. Same bits as the FMA
// form everywhere, only slower where exact_fma stands in for the instruction.
#include <cmath>

#include "kernels/exact_fma.hpp"
#include "kernels/choice_column_values.hpp"
#include "kernels/isa_entry_points.hpp"
#include "kernels/exact_scalar.hpp"

namespace lifecycle::pow_paths {
namespace {
struct BaselineInstructions {
  static double fma(double a, double b, double c) {
#if defined(__aarch64__) || defined(_M_ARM64)
    return std::fma(a, b, c);
#else
    return exact_fma(a, b, c);
#endif
  }
};
using Lane = scalar_math::ScalarLane<BaselineInstructions>;
}  // namespace

double pow_baseline(double x, double y) { return scalar_math::pow_any<Lane>(x, y); }

double exp_baseline(double x) { return scalar_math::exp_any<Lane>(x); }

void pow_n_baseline(const double* x, std::int64_t n, double y, double* out) { pow_lanes::pow_n<Lane>(x, n, y, out); }

ColumnKernels column_kernels_baseline() { return column_lanes::column_kernels<Lane>(); }

}  // namespace lifecycle::pow_paths
