// The vector lane types' Real and Bits: one SIMD register of doubles or of unsigned 64-bit
// integers with the arithmetic operators that exact_pow_lanes.hpp and choice_column_values.hpp
// apply to a lane type's values, each operator one intrinsic of the instruction set. Writing them
// through the documented intrinsics (rather than compiler vector extensions) keeps the kernels
// portable across compilers; every operator rounds once, as the scalar expression it stands for.
//
// The instruction set I provides the register types pd and epi64 and, overloaded on them, splat,
// add and sub; for doubles mul and div; for integers bit_and, bit_or, bit_xor, shift_left
// and shift_right (by a count). Like the lane templates, these are included only by the
// per-instruction-set sources with I in an unnamed namespace.
#pragma once

#include <cstdint>

namespace lifecycle::pow_lanes {

template <class I>
struct RealVector {
  typename I::pd v;
};

template <class I>
struct BitsVector {
  typename I::epi64 v;
};

template <class I>
inline RealVector<I> operator+(RealVector<I> a, RealVector<I> b) { return {I::add(a.v, b.v)}; }
template <class I>
inline RealVector<I> operator-(RealVector<I> a, RealVector<I> b) { return {I::sub(a.v, b.v)}; }
template <class I>
inline RealVector<I> operator*(RealVector<I> a, RealVector<I> b) { return {I::mul(a.v, b.v)}; }
template <class I>
inline RealVector<I> operator/(RealVector<I> a, RealVector<I> b) { return {I::div(a.v, b.v)}; }
// A double operand stands for the vector with it in every lane.
template <class I>
inline RealVector<I> operator-(RealVector<I> a, double b) { return a - RealVector<I>{I::splat(b)}; }
template <class I>
inline RealVector<I> operator*(RealVector<I> a, double b) { return a * RealVector<I>{I::splat(b)}; }
template <class I>
inline RealVector<I> operator/(RealVector<I> a, double b) { return a / RealVector<I>{I::splat(b)}; }

template <class I>
inline BitsVector<I> operator+(BitsVector<I> a, BitsVector<I> b) { return {I::add(a.v, b.v)}; }
template <class I>
inline BitsVector<I> operator-(BitsVector<I> a, BitsVector<I> b) { return {I::sub(a.v, b.v)}; }
template <class I>
inline BitsVector<I> operator<<(BitsVector<I> a, int count) { return {I::shift_left(a.v, count)}; }
template <class I>
inline BitsVector<I> operator>>(BitsVector<I> a, int count) { return {I::shift_right(a.v, count)}; }
// An integer operand stands for the vector with it in every lane.
template <class I>
inline BitsVector<I> operator-(BitsVector<I> a, std::uint64_t b) { return a - BitsVector<I>{I::splat(b)}; }
template <class I>
inline BitsVector<I> operator&(BitsVector<I> a, std::uint64_t b) { return {I::bit_and(a.v, I::splat(b))}; }
template <class I>
inline BitsVector<I> operator|(BitsVector<I> a, std::uint64_t b) { return {I::bit_or(a.v, I::splat(b))}; }
template <class I>
inline BitsVector<I> operator^(BitsVector<I> a, std::uint64_t b) { return {I::bit_xor(a.v, I::splat(b))}; }

}  // namespace lifecycle::pow_lanes
