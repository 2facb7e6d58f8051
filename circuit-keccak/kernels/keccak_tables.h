// The constants of Keccak-f[1600] that the circuit's rows follow: rotation offsets of rho by
// lane, the pi lane map and the round constants of iota (those of the permutation).
#pragma once

#include <array>
#include <cstdint>

#include "zkp/core/hash/keccak.h"

namespace ornix::circuit::keccak {

// kRho[x + 5y]: the rotation of lane (x, y).
inline constexpr std::array<int, 25> kRho = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                             25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

inline constexpr const auto& kRoundConstants = kKeccakRoundConstants;

// Output lane L = X + 5Y of rho and pi takes source lane (x, y) = ((X + 3Y) mod 5, X).
constexpr int pi_source(int out_lane) {
  const int X = out_lane % 5, Y = out_lane / 5;
  return (X + 3 * Y) % 5 + 5 * X;
}

}  // namespace ornix::circuit::keccak
