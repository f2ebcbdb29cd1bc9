// Entry points of the per-instruction-set forms of exact_pow, for the dispatcher in exact_pow.cpp.
// Each lives in a source compiled for its instruction set and may only be called on a CPU that has
// it; all take 2^-65 <= |y| < 2^63 (other exponents never reach glibc's main path) and let out
// alias x. Plain pointers rather than spans keep library templates out of those sources.
#pragma once

#include <cstdint>

namespace lifecycle::pow_paths {

double pow_scalar(double x, double y);                                      // FMA
void pow_n_scalar(const double* x, std::int64_t n, double y, double* out);  // FMA
void pow_n_avx2(const double* x, std::int64_t n, double y, double* out);    // AVX2 + FMA
void pow_n_avx512(const double* x, std::int64_t n, double y, double* out);  // AVX-512F + AVX2 + FMA

}  // namespace lifecycle::pow_paths
