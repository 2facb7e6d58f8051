/*
 * Multiplies and inverts in Fq6, where v^3 = xi folds every v^3 and v^4 term back down times xi.
 */
#include "groth16/bn254/fq6.h"

namespace ornix::bn254 {

Fq6 Fq6::operator*(const Fq6& b) const {
  const Fq2 t0 = c0 * b.c0;
  const Fq2 t1 = c1 * b.c1;
  const Fq2 t2 = c2 * b.c2;
  // Karatsuba interpolation: six Fq2 products instead of nine.
  return {t0 + ((c1 + c2) * (b.c1 + b.c2) - t1 - t2).mul_by_xi(),
          (c0 + c1) * (b.c0 + b.c1) - t0 - t1 + t2.mul_by_xi(),
          (c0 + c2) * (b.c0 + b.c2) - t0 - t2 + t1};
}

Fq6 Fq6::mul_by_01(const Fq2& b0, const Fq2& b1) const {
  const Fq2 t0 = c0 * b0;
  const Fq2 t1 = c1 * b1;
  return {t0 + (c2 * b1).mul_by_xi(), (c0 + c1) * (b0 + b1) - t0 - t1, c2 * b0 + t1};
}

// The cofactors t0..t2 over the norm in Fq2 give the inverse; a zero norm yields zero.
Fq6 Fq6::inv() const {
  const Fq2 t0 = c0.square() - (c1 * c2).mul_by_xi();
  const Fq2 t1 = c2.square().mul_by_xi() - c0 * c1;
  const Fq2 t2 = c1.square() - c0 * c2;
  const Fq2 norm = c0 * t0 + (c2 * t1 + c1 * t2).mul_by_xi();
  const Fq2 n = norm.inv();
  return {t0 * n, t1 * n, t2 * n};
}

}  // namespace ornix::bn254
