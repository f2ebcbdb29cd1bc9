// Entry points of the per-instruction-set forms of exact_pow and of the solvers' choice columns,
// for the dispatchers in exact_pow.cpp and utility.cpp. Each lives in a source compiled for its
// instruction set and may only be called on a CPU that has it. The pow forms let out alias x.
// Plain pointers rather than spans keep library templates out of those sources.
#pragma once

#include <cstdint>

// The FMA forms are built for x86-64 only; on other processors std::pow is the one path.
#if defined(__x86_64__) || defined(_M_X64)
#define LIFECYCLE_FMA_POW_PATHS 1
#else
#define LIFECYCLE_FMA_POW_PATHS 0
#endif

namespace lifecycle {
struct ColumnConstants;
struct ChoiceColumn;
struct ChoiceMaxima;
}  // namespace lifecycle

namespace lifecycle::pow_paths {

// FMA
double pow_scalar(double x, double y);
void pow_n_scalar(const double* x, std::int64_t n, double y, double* out);
void fold_choice_column_scalar(const ColumnConstants& k, const ChoiceColumn& column, ChoiceMaxima& best);
// AVX2 + FMA
void pow_n_avx2(const double* x, std::int64_t n, double y, double* out);
void fold_choice_column_avx2(const ColumnConstants& k, const ChoiceColumn& column, ChoiceMaxima& best);
// AVX-512F + AVX2 + FMA
void pow_n_avx512(const double* x, std::int64_t n, double y, double* out);
void fold_choice_column_avx512(const ColumnConstants& k, const ChoiceColumn& column, ChoiceMaxima& best);

}  // namespace lifecycle::pow_paths
