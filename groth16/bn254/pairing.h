// The optimal ate pairing of BN254: Miller loops over prepared G2 points (their line
// coefficients, computed once per point), and the final exponentiation to the power
// (q^12 - 1) / r.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "groth16/bn254/fq12.h"
#include "groth16/bn254/groups.h"

namespace ornix::bn254 {

// One Miller-loop line of a G2 point, independent of the G1 point it is evaluated at:
// the line's value at P is (a * y_P) + (b * x_P + c v) w.
struct LineCoefficients {
  Fq2 a, b, c;
};

// The line coefficients of a G2 point over the whole loop; none for the point at infinity.
struct G2Prepared {
  std::vector<LineCoefficients> lines;
  bool infinity = false;

  static G2Prepared from(const G2Affine& q);
};

struct MillerPair {
  const G1Affine* p;
  const G2Prepared* q;
};

// The product of the Miller-loop values of all pairs; a pair with a point at infinity
// contributes one.
Fq12 multi_miller_loop(std::span<const MillerPair> pairs);

// f^((q^12 - 1) / r); nothing for f = 0.
std::optional<Fq12> final_exponentiation(const Fq12& f);

// e(p, q) = final_exponentiation(miller_loop(p, q)).
std::optional<Fq12> pairing(const G1Affine& p, const G2Affine& q);

}  // namespace ornix::bn254
