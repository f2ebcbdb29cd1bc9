#include "kernels/exact_exp.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "kernels/isa_entry_points.hpp"

namespace lifecycle {

double exact_exp(double x) {
#if LIFECYCLE_FMA_POW_PATHS
  if (pow_paths::scalar_form_has_fma()) return pow_paths::exp_scalar(x);
#endif
  return pow_paths::exp_baseline(x);
}

bool host_exp_is_fma_variant() {
  // Arguments on which glibc's FMA exp is off by just over half an ulp, where its other variant
  // and correctly rounded libraries give the neighbouring double.
  struct Probe {
    double x;
    std::uint64_t fma_bits;
  };
  static constexpr std::array<Probe, 3> probes = {
      {{-0x1.224aa69baab9p+5, 0x3ca91a0e27aeb013}, {-0x1.17e269ab019p+7, 0x33513879b7777599},
       {0x1.59d02878fa944p+8, 0x5f1deaa021f0f91f}}};
  for (const Probe& probe : probes) {
    volatile double x = probe.x;  // else the compiler would evaluate exp itself, correctly rounded
    if (std::bit_cast<std::uint64_t>(std::exp(x)) != probe.fma_bits) return false;
  }
  return true;
}

}  // namespace lifecycle
