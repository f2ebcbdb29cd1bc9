#include "kernels/utility.hpp"

#include <cmath>

#include "kernels/isa_entry_points.hpp"

namespace lifecycle {
namespace {

// One lane whose powers are std::pow, compiled for the baseline instruction set: the libm path.
struct LibmLane {
  static constexpr int width = 1;
  static constexpr bool has_pow_kernel = false;
  using Real = double;
  using Mask = bool;

  static Real splat(double v) { return v; }
  static Real load(const double* p) { return *p; }
  static void store(double* p, Real v) { *p = v; }
  static Mask less(Real a, Real b) { return a < b; }
  static Mask greater(Real a, Real b) { return a > b; }
  static Mask and_not(Mask a, Mask b) { return !a && b; }
  static Real select(Mask m, Real a, Real b) { return m ? a : b; }
  static unsigned lane_bits(Mask m) { return m ? 1u : 0u; }
  static double pow_one(double x, double y) { return std::pow(x, y); }
};

}  // namespace

ColumnKernels column_kernels(PowPath path) {
  switch (runnable_pow_path(path)) {
    case PowPath::libm: return column_lanes::column_kernels<LibmLane>();
    case PowPath::baseline: break;
#if LIFECYCLE_FMA_POW_PATHS
    case PowPath::scalar: return pow_paths::column_kernels_scalar();
    case PowPath::avx2: return pow_paths::column_kernels_avx2();
    case PowPath::avx512: return pow_paths::column_kernels_avx512();
#else
    case PowPath::scalar:
    case PowPath::avx2:
    case PowPath::avx512: break;  // never available on this processor
#endif
  }
  return pow_paths::column_kernels_baseline();
}

}  // namespace lifecycle
