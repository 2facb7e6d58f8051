// The two prime fields of BN254: the base field Fq of the curve coordinates and the scalar
// field Fr of the group orders, both on the shared 256-bit Montgomery arithmetic.
#pragma once

#include "core/mont256.h"
#include "zkp/core/hash/bn254_fr.h"

namespace ornix::bn254 {

using Limbs = mont256::Limbs;

struct FqParams {
  // q = 21888242871839275222246405745257275088696311157297823662689037894645226208583
  static constexpr Limbs kModulus = {0x3c208c16d87cfd47ULL, 0x97816a916871ca8dULL, 0xb85045b68181585dULL,
                                     0x30644e72e131a029ULL};
};

using Fq = Mont256<FqParams>;
using Fr = Bn254Fr;

// The curve parameter x of BN254 (q and r are polynomials in it); positive.
inline constexpr uint64_t kCurveX = 4965661367192848881ULL;

}  // namespace ornix::bn254
