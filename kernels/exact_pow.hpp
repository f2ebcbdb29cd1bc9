// x^y with exactly the bits of glibc's FMA pow (the variant glibc 2.28 and later selects on CPUs
// with FMA, and what std::pow returns there), vectorised for the period solvers.
//
// On a CPU with FMA every form below computes glibc's FMA pow itself, so its bits do not depend on
// the form that ran, nor on the operating system or C library, for every argument glibc takes
// through its main path: positive normal x, 2^-65 <= |y| < 2^63, and y log x in (-512, 709] but
// not below 2^-54 in magnitude, which covers the solvers' arguments. The other arguments (zero,
// negative, subnormal or non-finite bases, other exponents, results that underflow or come near
// overflow) are passed to std::pow one by one. On a CPU without FMA every form is std::pow.
#pragma once

#include <span>
#include <string_view>

namespace lifecycle {

// The implementation in use, chosen once per process: the widest the CPU offers (as glibc sees
// it, so GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F or -AVX2,-FMA narrows it) unless the environment
// variable LIFECYCLE_POW names another one the CPU can run (libm, scalar, avx2, avx512).
enum class PowPath { libm, scalar, avx2, avx512 };

PowPath active_pow_path();
bool pow_path_available(PowPath path);  // libm always; the others need FMA (and AVX2, AVX-512F)
std::string_view pow_path_name(PowPath path);

// x^y; the scalar form of exact_pow_n, same bits.
double exact_pow(double x, double y);

// out[i] = x[i]^y on the active path; out.size() == x.size(), and out may be x itself.
void exact_pow_n(std::span<const double> x, double y, std::span<double> out);

// exact_pow_n on a given path, for tests and benchmarks; a path the CPU cannot run is replaced by
// the active one.
void exact_pow_n_on(PowPath path, std::span<const double> x, double y, std::span<double> out);

// Whether std::pow is glibc's FMA variant, judged by arguments on which it differs from glibc's
// other variants. Identity with std::pow can only be expected where this holds.
bool host_pow_is_fma_variant();

}  // namespace lifecycle
