// Evaluation of a polynomial given by its coefficients, lowest degree first.
#pragma once

#include <span>

#include "core/fp_ext.h"

namespace ornix {

// Sum of c[k] * x^k with a running power that starts at one; zero for no coefficients.
template <typename Coeff, typename Point>
Point poly_eval(std::span<const Coeff> coeffs, const Point& x) {
  Point sum{};
  Point power = Point(Fp::one());
  for (const Coeff& c : coeffs) {
    sum += power * c;
    power *= x;
  }
  return sum;
}

}  // namespace ornix
