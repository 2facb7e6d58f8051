// The Poseidon2 permutation's non-linear steps in register cells: the x^7 S-box through a
// register holding x^3, one external (full) round, one internal (partial) round and the run
// of all 21 internal rounds. Round constants and the diagonal are the hash suite's own.
#pragma once

#include <array>

#include "circuit-rv32im/components/registers.h"
#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
using Sponge = std::array<V, 24>;

// Entry 0 holds x^7, entry 1 x^3.
template <class X>
ValOf<X> exec_PoseidonSBox(X& x, const ValOf<X>& v, Layout l) {
  const ValOf<X> c = exec_Reg(x, v * v * v, l + 1);
  return exec_Reg(x, c * c * v, l);
}

// The external linear layer: the 4 x 4 block matrix on each block of four, then each element
// plus the sum of its lane over the six blocks.
template <class X>
Sponge<ValOf<X>> external_linear_layer(X& x, const Sponge<ValOf<X>>& s) {
  using V = ValOf<X>;
  const V two = x.konst(2), four = x.konst(4);
  Sponge<V> y;
  for (size_t j = 0; j < 6; ++j) {
    const V a = s[4 * j], b = s[4 * j + 1], e = s[4 * j + 2], d = s[4 * j + 3];
    const V t0 = a + b, t1 = e + d, t2 = two * b + t1, t3 = two * d + t0;
    const V t4 = four * t1 + t3, t5 = four * t0 + t2, t6 = t3 + t5, t7 = t2 + t4;
    y[4 * j] = t6;
    y[4 * j + 1] = t5;
    y[4 * j + 2] = t7;
    y[4 * j + 3] = t4;
  }
  Sponge<V> out;
  for (size_t k = 0; k < 4; ++k) {
    V lane = y[k];
    for (size_t j = 1; j < 6; ++j) lane = lane + y[4 * j + k];
    for (size_t j = 0; j < 6; ++j) out[4 * j + k] = y[4 * j + k] + lane;
  }
  return out;
}

template <class X>
Sponge<ValOf<X>> exec_Poseidon24Step(X& x, const Sponge<ValOf<X>>& s, const Sponge<ValOf<X>>& c, Layout l) {
  Sponge<ValOf<X>> boxed;
  for (size_t i = 0; i < 24; ++i) boxed[i] = exec_PoseidonSBox(x, s[i] + c[i], l + 2 * i);
  return external_linear_layer(x, boxed);
}

// Only element 0 gets the round constant and the S-box; the linear layer adds the sum of all
// elements to each element times its diagonal constant.
template <class X>
Sponge<ValOf<X>> exec_PoseidonInternalRound(X& x, const ValOf<X>& rc, const Sponge<ValOf<X>>& s, Layout l) {
  const ValOf<X> y = exec_PoseidonSBox(x, s[0] + rc, l);
  ValOf<X> sum = y;
  for (size_t i = 1; i < 24; ++i) sum = sum + s[i];
  Sponge<ValOf<X>> out;
  out[0] = sum + x.konst(kPoseidon2InternalDiag[0].as_u32()) * y;
  for (size_t i = 1; i < 24; ++i) out[i] = sum + x.konst(kPoseidon2InternalDiag[i].as_u32()) * s[i];
  return out;
}

template <class X>
Sponge<ValOf<X>> exec_PoseidonInternalRounds(X& x, Sponge<ValOf<X>> s, Layout l) {
  for (size_t i = 0; i < kPoseidon2PartialRounds; ++i)
    s = exec_PoseidonInternalRound(x, x.konst(kPoseidon2RoundConstants[kPoseidon2FullRoundsHalf + i][0].as_u32()), s,
                                   l + 2 * i);
  return s;
}

}  // namespace ornix::circuit::rv32im_v2::components
