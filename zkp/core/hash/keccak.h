// The Keccak-f[1600] permutation (24 rounds, FIPS 202) on a state of 25 lanes of 64 bits, lane
// (x, y) at index x + 5y.
#pragma once

#include <array>
#include <cstdint>

namespace ornix {

using KeccakLanes = std::array<uint64_t, 25>;

void keccak_f1600(KeccakLanes& state);

}  // namespace ornix
