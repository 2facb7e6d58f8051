// Weighted sums of bit cells that the macro rows build alike, written as their formulas read,
// left to right.
#pragma once

#include <cstddef>

#include "circuit-recursion/kernels/row_values.h"

namespace ornix::recursion::macro {

// The sum over k < n of 2^k · bit(k).
template <class X, class Bit>
ValOf<X> pack_bits(X& x, size_t n, Bit&& bit) {
  return sum_of<X>(n, [&](size_t k) { return scaled(x, 1u << k, bit(k)); });
}

// The sum over k < n of 2^k · a(k) · b(k): each weighted bit of a, times the bit of b, so that
// the weighted bits are those of a's pack.
template <class X, class A, class B>
ValOf<X> pack_and(X& x, size_t n, A&& a, B&& b) {
  return sum_of<X>(n, [&](size_t k) { return scaled(x, 1u << k, a(k)) * b(k); });
}

}  // namespace ornix::recursion::macro
