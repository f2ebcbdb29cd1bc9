// Scalar form of exact_pow. Compiled with -mfma so that std::fma is one instruction; reached only
// on CPUs with FMA.
#include <cmath>
#include <cstdint>

#include "kernels/exact_pow_lanes.hpp"
#include "kernels/exact_pow_paths.hpp"

namespace lifecycle::pow_paths {
namespace {

struct ScalarLane {
  static constexpr int width = 1;
  using Real = double;
  using Bits = std::uint64_t;
  using Mask = bool;

  static Real splat(double v) { return v; }
  static Real fma(Real a, Real b, Real c) { return std::fma(a, b, c); }
  static Real abs(Real a) { return std::fabs(a); }
  static Mask at_least(Real a, double bound) { return a >= bound; }
  static Mask at_most(Real a, double bound) { return a <= bound; }
  static Mask both(Mask a, Mask b) { return a && b; }
  static unsigned lane_bits(Mask m) { return m ? 1u : 0u; }
  static Bits as_bits(Real a) { return __builtin_bit_cast(Bits, a); }
  static Real as_real(Bits a) { return __builtin_bit_cast(Real, a); }
  static Real load(const double* p) { return *p; }
  static void store(double* p, Real v) { *p = v; }

  static pow_lanes::LogRow<ScalarLane> log_row_of(Bits i) {
    const double* row = pow_tables::log_table + i * pow_tables::log_row;
    return {row[pow_tables::log_invc], row[pow_tables::log_logc], row[pow_tables::log_logctail]};
  }
  static pow_lanes::ExpPair<ScalarLane> exp_pair_of(Bits j) {
    return {as_real(pow_tables::exp_table[2 * j]), pow_tables::exp_table[2 * j + 1]};
  }
};

}  // namespace

double pow_scalar(double x, double y) {
  const pow_lanes::PowLanes<ScalarLane> p = pow_lanes::pow_lanes<ScalarLane>(x, y);
  return p.in_kernel ? p.value : std::pow(x, y);
}

void pow_n_scalar(const double* x, std::int64_t n, double y, double* out) {
  pow_lanes::pow_run<ScalarLane>(x, n, y, out);
}

}  // namespace lifecycle::pow_paths
