// Fq6 = Fq2[v] / (v^3 - xi), an element c0 + c1 v + c2 v^2.
#pragma once

#include "groth16/bn254/fq2.h"

namespace ornix::bn254 {

struct Fq6 {
  Fq2 c0, c1, c2;

  static constexpr Fq6 zero() { return {}; }
  static constexpr Fq6 one() { return {Fq2::one(), Fq2::zero(), Fq2::zero()}; }

  Fq6 operator+(const Fq6& b) const { return {c0 + b.c0, c1 + b.c1, c2 + b.c2}; }
  Fq6 operator-(const Fq6& b) const { return {c0 - b.c0, c1 - b.c1, c2 - b.c2}; }
  Fq6 operator-() const { return {-c0, -c1, -c2}; }
  Fq6 operator*(const Fq6& b) const;
  Fq6 operator*(const Fq2& s) const { return {c0 * s, c1 * s, c2 * s}; }
  Fq6 square() const { return *this * *this; }
  // Times v: (c0, c1, c2) -> (xi c2, c0, c1).
  Fq6 mul_by_v() const { return {c2.mul_by_xi(), c0, c1}; }
  // Times b0 + b1 v (a sparse factor of a Miller-loop line).
  Fq6 mul_by_01(const Fq2& b0, const Fq2& b1) const;
  Fq6 inv() const;
  bool is_zero() const { return c0.is_zero() && c1.is_zero() && c2.is_zero(); }
  bool operator==(const Fq6&) const = default;
};

}  // namespace ornix::bn254
