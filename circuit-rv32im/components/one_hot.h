// One-hot selectors: N bits of which exactly the one at `index` is set.
#pragma once

#include <array>

#include "circuit-rv32im/components/bits.h"

namespace ornix::circuit::rv32im_v2::components {

// In the witness, bit i is set when index equals i. The constraints force exactly one set bit
// whose position equals index, so an index outside 0..N-1 cannot be met. With N 3 and index 2, the
// bits are 0,0,1, the sum is 1 and the weighted sum is 2.
template <size_t N, class X>
std::array<ValOf<X>, N> exec_OneHot(X& x, const ValOf<X>& index, Layout l) {
  const Fp h = x.hint(index);
  std::array<ValOf<X>, N> bits;
  for (size_t i = 0; i < N; ++i)
    bits[i] = exec_NondetBitReg(x, Fp(h == Fp(static_cast<uint32_t>(i)) ? 1u : 0u), l + i);
  ValOf<X> sum = bits[0];
  for (size_t i = 1; i < N; ++i) sum = sum + bits[i];
  ValOf<X> weighted = N > 1 ? bits[1] : x.konst(0);
  for (size_t i = 2; i < N; ++i) weighted = weighted + x.konst(static_cast<uint32_t>(i)) * bits[i];
  x.eqz(sum - x.konst(1), "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)");
  x.eqz(weighted - index, "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:11)");
  return bits;
}

}  // namespace ornix::circuit::rv32im_v2::components
