// Forms that the explicit terms of several arms share: bit and two-bit checks, exclusive or,
// four cells as one extension value, and the Poseidon2 external linear layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "core/fp.h"
#include "core/fp_ext.h"

namespace ornix::chain_terms {

// x · (1 − x): x is a bit.
inline Fp bit_check(Fp x) { return x * (Fp(1) - x); }
// x · (1 − x) · (2 − x) · (3 − x): x is a two-bit value.
inline Fp two_bit_check(Fp x) { return x * (Fp(1) - x) * (Fp(2) - x) * (Fp(3) - x); }
inline Fp xor2(Fp a, Fp b) { return a + b - Fp(2) * a * b; }
inline Fp xor3(Fp a, Fp b, Fp c) { return xor2(xor2(a, b), c); }

// data[c..c+3] at one back as the lanes of an extension value.
inline FpExt data_ext(const Cells& c, size_t column, size_t back = 0) {
  return FpExt(c.data(column, back), c.data(column + 1, back), c.data(column + 2, back), c.data(column + 3, back));
}

// Row i of the width-24 Poseidon2 external layer applied to x: M4 in every block of four,
// doubled in the diagonal blocks.
inline Fp poseidon2_external_row(const std::array<Fp, 24>& x, size_t i) {
  static constexpr std::array<std::array<uint32_t, 4>, 4> kM4 = {
      {{5, 7, 1, 3}, {4, 6, 1, 1}, {1, 3, 5, 7}, {1, 1, 4, 6}}};
  Fp y;
  for (size_t k = 0; k < 24; ++k) y += Fp(kM4[i % 4][k % 4] * (i / 4 == k / 4 ? 2 : 1)) * x[k];
  return y;
}

}  // namespace ornix::chain_terms
