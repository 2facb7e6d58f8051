// Weighted sums of bit cells that the macro rows build alike, written as their formulas read,
// left to right.
#pragma once

#include <cstddef>

#include "circuit-recursion/kernels/row_values.h"

namespace ornix::recursion::macro {

// 2^k · v; the weight 1 of k = 0 is no product.
template <class X>
ValOf<X> times_pow2(X& x, size_t k, const ValOf<X>& v) {
  return k == 0 ? v : x.konst(1u << k) * v;
}

// term(0) + term(1) + ... + term(n - 1), in that order.
template <class X, class Term>
ValOf<X> sum_of(size_t n, Term&& term) {
  ValOf<X> s = term(size_t{0});
  for (size_t k = 1; k < n; ++k) s = s + term(k);
  return s;
}

// The sum over k < n of 2^k · bit(k).
template <class X, class Bit>
ValOf<X> pack_bits(X& x, size_t n, Bit&& bit) {
  return sum_of<X>(n, [&](size_t k) { return times_pow2(x, k, bit(k)); });
}

// The sum over k < n of 2^k · a(k) · b(k): each weighted bit of a, times the bit of b, so that
// the weighted bits are those of a's pack.
template <class X, class A, class B>
ValOf<X> pack_and(X& x, size_t n, A&& a, B&& b) {
  return sum_of<X>(n, [&](size_t k) { return times_pow2(x, k, a(k)) * b(k); });
}

}  // namespace ornix::recursion::macro
