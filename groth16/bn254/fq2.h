// Fq2 = Fq[u] / (u^2 + 1), an element c0 + c1 u.
#pragma once

#include "groth16/bn254/fq.h"

namespace ornix::bn254 {

struct Fq2 {
  Fq c0, c1;

  static constexpr Fq2 zero() { return {}; }
  static constexpr Fq2 one() { return {Fq::one(), Fq::zero()}; }

  Fq2 operator+(const Fq2& b) const { return {c0 + b.c0, c1 + b.c1}; }
  Fq2 operator-(const Fq2& b) const { return {c0 - b.c0, c1 - b.c1}; }
  Fq2 operator-() const { return {-c0, -c1}; }
  // Karatsuba: three Fq products instead of four, and u^2 = -1 turns c1 b.c1 into the subtraction
  // t0 - t1.
  Fq2 operator*(const Fq2& b) const {
    const Fq t0 = c0 * b.c0;
    const Fq t1 = c1 * b.c1;
    return {t0 - t1, (c0 + c1) * (b.c0 + b.c1) - t0 - t1};
  }
  Fq2 operator*(const Fq& s) const { return {c0 * s, c1 * s}; }
  Fq2& operator+=(const Fq2& b) { return *this = *this + b; }
  Fq2& operator-=(const Fq2& b) { return *this = *this - b; }
  Fq2& operator*=(const Fq2& b) { return *this = *this * b; }
  // (c0 + c1)(c0 - c1) equals c0^2 - c1^2, so the square costs two Fq products.
  Fq2 square() const { return {(c0 + c1) * (c0 - c1), (c0 * c1).dbl()}; }
  Fq2 dbl() const { return {c0.dbl(), c1.dbl()}; }
  Fq2 conj() const { return {c0, -c1}; }
  // Times xi = 9 + u, the non-residue of the tower above.
  Fq2 mul_by_xi() const {
    // Nine times c0 as three doublings plus one addition, with no multiplication.
    const Fq n0 = c0.dbl().dbl().dbl() + c0;  // 9 c0
    const Fq n1 = c1.dbl().dbl().dbl() + c1;  // 9 c1
    // (c0 + c1 u)(9 + u) = (9 c0 - c1) + (c0 + 9 c1) u, using u^2 = -1.
    return {n0 - c1, c0 + n1};
  }
  // The inverse of zero is zero.
  Fq2 inv() const {
    // c0^2 + c1^2 is the product with the conjugate, so conj divided by it gives the inverse.
    const Fq n = (c0.square() + c1.square()).inv();
    return {c0 * n, -(c1 * n)};
  }
  // Square-and-multiply from the top bit down; e = {5} (bits 101) gives 1, x, x^2, x^4, x^5, and
  // an empty e gives one.
  Fq2 pow(std::span<const uint64_t> e) const {
    Fq2 r = one();
    for (size_t i = e.size() * 64; i-- > 0;) {
      r = r.square();
      if ((e[i / 64] >> (i % 64)) & 1) r *= *this;
    }
    return r;
  }
  bool is_zero() const { return c0.is_zero() && c1.is_zero(); }
  bool operator==(const Fq2&) const = default;
};

inline constexpr Fq2 kXi = {Fq::from_u64(9), Fq::from_u64(1)};

}  // namespace ornix::bn254
