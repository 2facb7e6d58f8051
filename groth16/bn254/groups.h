// The two groups of the BN254 pairing: G1 on y^2 = x^3 + 3 over Fq (cofactor 1), G2 on the
// twist y^2 = x^3 + 3/xi over Fq2, restricted to its subgroup of order r.
#pragma once

#include "groth16/bn254/curve.h"
#include "groth16/bn254/fq2.h"

namespace ornix::bn254 {

struct G1Curve {
  using F = Fq;
  static Fq b() { return Fq::from_u64(3); }
};

struct G2Curve {
  using F = Fq2;
  static Fq2 b();
};

using G1Affine = Affine<G1Curve>;
using G1Jacobian = Jacobian<G1Curve>;
using G2Affine = Affine<G2Curve>;
using G2Jacobian = Jacobian<G2Curve>;

// A point on the twist lies in G2 when r times it is the point at infinity.
bool in_g2_subgroup(const G2Affine& q);

}  // namespace ornix::bn254
