// Fq12 = Fq6[w] / (w^2 - v), an element c0 + c1 w; the target group of the pairing.
#pragma once

#include "groth16/bn254/fq6.h"

namespace ornix::bn254 {

struct Fq12 {
  Fq6 c0, c1;

  static constexpr Fq12 one() { return {Fq6::one(), Fq6::zero()}; }

  Fq12 operator*(const Fq12& b) const;
  Fq12& operator*=(const Fq12& b) { return *this = *this * b; }
  Fq12 square() const;
  // The square of an element of the cyclotomic subgroup (order q^4 - q^2 + 1), as after the
  // easy part of the final exponentiation; wrong for other elements.
  Fq12 cyclotomic_square() const;
  // The p^6-power Frobenius; the inverse of an element of norm one.
  Fq12 conj() const { return {c0, -c1}; }
  Fq12 inv() const;
  // The p-power Frobenius.
  Fq12 frobenius() const;
  // Times the sparse line value a0 + (b0 + b1 v) w.
  Fq12 mul_by_line(const Fq2& a0, const Fq2& b0, const Fq2& b1) const;
  bool is_zero() const { return c0.is_zero() && c1.is_zero(); }
  bool operator==(const Fq12&) const = default;
};

}  // namespace ornix::bn254
