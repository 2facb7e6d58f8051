// The BN254 scalar field, r = 21888242871839275222246405745257275088548364400416034343698204186575808495617,
// as four 64-bit limbs in Montgomery form (R = 2^256).
#pragma once

#include "core/mont256.h"

namespace ornix {

struct Bn254FrParams {
  static constexpr mont256::Limbs kModulus = {0x43e1f593f0000001ULL, 0x2833e84879b97091ULL,
                                              0xb85045b68181585dULL, 0x30644e72e131a029ULL};
};

using Bn254Fr = Mont256<Bn254FrParams>;

}  // namespace ornix
