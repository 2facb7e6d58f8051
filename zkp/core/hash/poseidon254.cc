#include "zkp/core/hash/poseidon254.h"

namespace ornix {
namespace {

// x^8 by three squarings.
inline Bn254Fr sbox(const Bn254Fr& x) { return x.square().square().square(); }

}  // namespace

void poseidon254_permute(Poseidon254State& s) {
  const Poseidon254Constants& k = poseidon254_constants();
  for (size_t r = 0; r < kPoseidon254Rounds; ++r) {
    s[0] += k.round[3 * r];
    s[1] += k.round[3 * r + 1];
    s[2] += k.round[3 * r + 2];
    const bool full = r < kPoseidon254FullHalf || r >= kPoseidon254Rounds - kPoseidon254FullHalf;
    s[0] = sbox(s[0]);
    if (full) {
      s[1] = sbox(s[1]);
      s[2] = sbox(s[2]);
    }
    const auto& m = k.matrix;
    const Poseidon254State in = s;
    for (size_t row = 0; row < 3; ++row)
      s[row] = m[3 * row] * in[0] + m[3 * row + 1] * in[1] + m[3 * row + 2] * in[2];
  }
}

}  // namespace ornix
