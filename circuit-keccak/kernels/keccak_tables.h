// The constants of Keccak-f[1600] that the circuit's rows follow: rotation offsets of rho by
// lane, the pi lane map and the round constants of iota.
#pragma once

#include <array>
#include <cstdint>

namespace ornix::circuit::keccak {

// kRho[x + 5y]: the rotation of lane (x, y).
inline constexpr std::array<int, 25> kRho = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                             25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

inline constexpr std::array<uint64_t, 24> kRoundConstants = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// Output lane L = X + 5Y of rho and pi takes source lane (x, y) = ((X + 3Y) mod 5, X).
constexpr int pi_source(int out_lane) {
  const int X = out_lane % 5, Y = out_lane / 5;
  return (X + 3 * Y) % 5 + 5 * X;
}

}  // namespace ornix::circuit::keccak
