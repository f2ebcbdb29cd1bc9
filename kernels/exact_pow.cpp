// Choice of the exact_pow implementation and the libm path. Compiled for the baseline instruction
// set: nothing here may need more than plain x86-64 before the CPU check has passed.
#include "kernels/exact_pow.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kernels/cpu_features.hpp"
#include "kernels/isa_entry_points.hpp"

namespace lifecycle {
namespace {

constexpr std::array<PowPath, 5> all_paths = {PowPath::libm, PowPath::baseline, PowPath::scalar, PowPath::avx2,
                                               PowPath::avx512};

bool cpu_has_fma() { return cpu_features().fma; }
bool cpu_has_avx2() { return cpu_features().avx2; }
bool cpu_has_avx512f() { return cpu_features().avx512f; }

PowPath choose_path() {
  PowPath widest = PowPath::libm;
  for (PowPath path : all_paths) {
    if (pow_path_available(path)) widest = path;
  }
  if (const char* requested = std::getenv("LIFECYCLE_POW")) {
    for (PowPath path : all_paths) {
      if (pow_path_name(path) == requested && pow_path_available(path)) return path;
    }
  }
  return widest;
}

void pow_n_libm(std::span<const double> x, double y, std::span<double> out) {
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::pow(x[i], y);
}

// out[i] = x[i]^y on `path`, which the CPU can run.
void pow_n_on(PowPath path, std::span<const double> x, double y, std::span<double> out) {
  const auto n = static_cast<std::int64_t>(x.size());
  switch (path) {
    case PowPath::libm: pow_n_libm(x, y, out); return;
    case PowPath::baseline: break;
#if LIFECYCLE_FMA_POW_PATHS
    case PowPath::scalar: pow_paths::pow_n_scalar(x.data(), n, y, out.data()); return;
    case PowPath::avx2: pow_paths::pow_n_avx2(x.data(), n, y, out.data()); return;
    case PowPath::avx512: pow_paths::pow_n_avx512(x.data(), n, y, out.data()); return;
#else
    case PowPath::scalar:
    case PowPath::avx2:
    case PowPath::avx512: break;  // never available on this processor
#endif
  }
  pow_paths::pow_n_baseline(x.data(), n, y, out.data());
}

}  // namespace

bool pow_path_available(PowPath path) {
  switch (path) {
    case PowPath::libm: return true;
    case PowPath::baseline: return true;
    case PowPath::scalar: return cpu_has_fma();
    case PowPath::avx2: return cpu_has_fma() && cpu_has_avx2();
    case PowPath::avx512: return cpu_has_fma() && cpu_has_avx2() && cpu_has_avx512f();
  }
  return false;
}

std::string_view pow_path_name(PowPath path) {
  switch (path) {
    case PowPath::libm: return "libm";
    case PowPath::baseline: return "baseline";
    case PowPath::scalar: return "scalar";
    case PowPath::avx2: return "avx2";
    case PowPath::avx512: return "avx512";
  }
  return "unknown";
}

PowPath active_pow_path() {
  static const PowPath path = choose_path();
  return path;
}

PowPath runnable_pow_path(PowPath path) { return pow_path_available(path) ? path : active_pow_path(); }

bool pow_paths::scalar_form_has_fma() {
  static const bool fma = active_pow_path() != PowPath::baseline && pow_path_available(PowPath::scalar);
  return fma;
}

double exact_pow(double x, double y) {
#if LIFECYCLE_FMA_POW_PATHS
  if (pow_paths::scalar_form_has_fma()) return pow_paths::pow_scalar(x, y);
#endif
  return pow_paths::pow_baseline(x, y);
}

void exact_pow_n(std::span<const double> x, double y, std::span<double> out) {
  pow_n_on(active_pow_path(), x, y, out);
}

void exact_pow_n_on(PowPath path, std::span<const double> x, double y, std::span<double> out) {
  pow_n_on(runnable_pow_path(path), x, y, out);
}

bool host_pow_is_fma_variant() {
  // Arguments on which glibc's FMA pow is off by just over half an ulp, where its other variants
  // and correctly rounded libraries give the neighbouring double; then two on which the result
  // changes if the compiler that built glibc had not fused the exponential's polynomial step or
  // its final scaling.
  struct Probe {
    double x, y;
    std::uint64_t fma_bits;
  };
  static constexpr std::array<Probe, 5> probes = {{{3.53125, 1.5224609375, 0x401b4e5c9186bea1},
                                                   {0.7900390625, 0.171875, 0x3feebacda46900a1},
                                                   {3.19140625, -0.6171875, 0x3fdf4521c475b4b7},
                                                   {0x1.c2e8e39ff0c4cp-22, -0x1.e46269909795ep+2, 0x49f40e6b5f106316},
                                                   {0x1.aafa9309c23fcp-67, -0x1.f30a8168fbd5ap+1, 0x50143e7cae6de199}}};
  for (const Probe& probe : probes) {
    // volatile: the compiler would otherwise evaluate pow itself, correctly rounded.
    volatile double x = probe.x;
    volatile double y = probe.y;
    if (std::bit_cast<std::uint64_t>(std::pow(x, y)) != probe.fma_bits) return false;
  }
  return true;
}

}  // namespace lifecycle
