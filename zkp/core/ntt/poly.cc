#include "zkp/core/ntt/poly.h"

namespace ornix {

FpExt synthetic_divide(std::span<FpExt> coeffs, const FpExt& z) {
  // Horner's rule from the top; the accumulator before each step is the quotient coefficient.
  FpExt acc;
  for (size_t i = coeffs.size(); i-- > 0;) {
    FpExt t = coeffs[i];
    coeffs[i] = acc;
    acc = acc * z + t;
  }
  return acc;
}

}  // namespace ornix
