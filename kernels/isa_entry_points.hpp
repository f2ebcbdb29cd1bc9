// Entry points of the per-instruction-set forms of exact_pow, exact_exp and the solvers' choice
// columns, for the dispatchers in exact_pow.cpp, exact_exp.cpp and utility.cpp. Each lives in a
// source compiled for its instruction set and may only be called on a CPU that has it. The pow
// forms let out alias x. Plain pointers rather than spans keep library templates out of those
// sources.
#pragma once

#include <cstdint>

// The FMA forms are built for x86-64 only; other processors have the baseline form.
#if defined(__x86_64__) || defined(_M_X64)
#define LIFECYCLE_FMA_POW_PATHS 1
#else
#define LIFECYCLE_FMA_POW_PATHS 0
#endif

namespace lifecycle {
struct ColumnKernels;
}  // namespace lifecycle

namespace lifecycle::pow_paths {

// Whether exact_pow and exact_exp take the FMA scalar form: on a CPU with FMA unless the baseline
// path was asked for.
bool scalar_form_has_fma();

// Baseline instruction set, every processor
double pow_baseline(double x, double y);
double exp_baseline(double x);
void pow_n_baseline(const double* x, std::int64_t n, double y, double* out);
ColumnKernels column_kernels_baseline();
// FMA
double pow_scalar(double x, double y);
double exp_scalar(double x);
void pow_n_scalar(const double* x, std::int64_t n, double y, double* out);
ColumnKernels column_kernels_scalar();
// AVX2 + FMA
void pow_n_avx2(const double* x, std::int64_t n, double y, double* out);
ColumnKernels column_kernels_avx2();
// AVX-512F + AVX2 + FMA
void pow_n_avx512(const double* x, std::int64_t n, double y, double* out);
ColumnKernels column_kernels_avx512();

}  // namespace lifecycle::pow_paths
