/*
 * Computes the twist constant 3/xi once, and tests G2 membership by multiplying by r.
 */
#include "groth16/bn254/groups.h"

namespace ornix::bn254 {

Fq2 G2Curve::b() {
  static const Fq2 b = Fq2{Fq::from_u64(3), Fq::zero()} * kXi.inv();
  return b;
}

bool in_g2_subgroup(const G2Affine& q) {
  return scalar_mul(q, Fr::kModulus).is_infinity();
}

}  // namespace ornix::bn254
