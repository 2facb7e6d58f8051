// Half-words and words taken apart into bytes, and a value split into its quotient by 4 and
// its low two bits.
#pragma once

#include <array>

#include "circuit-rv32im/components/arguments.h"
#include "circuit-rv32im/components/one_hot.h"
#include "circuit-rv32im/components/zero.h"

namespace ornix::circuit::rv32im_v2::components {

// The two bytes of a value below 2^16, at l and l + 2. Each is range-checked as a byte, and the
// constraint below pins v = b0 + 256·b1. For example, 0x1234 gives b0 = 0x34 and b1 = 0x12.
template <class X>
std::array<ValOf<X>, 2> exec_SplitWord(X& x, const ValOf<X>& v, Layout l) {
  const uint32_t h = canonical(x.hint(v));
  const ValOf<X> b0 = exec_NondetU8Reg(x, Fp(h & 0xFF), l);
  const ValOf<X> b1 = exec_NondetU8Reg(x, Fp((h & 0xFF00) >> 8), l + 2);
  x.eqz(v - (b0 + x.konst(256) * b1), "SplitWord(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:36)");
  return {b0, b1};
}

// Four bytes of a word, least significant first: the low half's two bytes, then the high half's.
template <class X>
std::array<ValOf<X>, 4> exec_BigIntSplitWord(X& x, const ValU32Struct<ValOf<X>>& w, Layout l) {
  const auto lo = exec_SplitWord(x, w.low, l);
  const auto hi = exec_SplitWord(x, w.high, l + 4);
  return {lo[0], lo[1], hi[0], hi[1]};
}

// v split as 4·high + low2, with flags derived from that split.
template <class V>
struct DecomposeLow2Struct {
  V high;
  V low2;
  std::array<V, 4> low2Hot;
  V highZero;
  V isZero;
  V low2Nonzero;
};

template <class X>
DecomposeLow2Struct<ValOf<X>> exec_DecomposeLow2(X& x, const ValOf<X>& v, Layout l) {
  const uint32_t h = canonical(x.hint(v));
  DecomposeLow2Struct<ValOf<X>> r;
  // high is range-checked as 16 bits and low2 is the remainder. For example, v = 13 gives high 3
  // and low2 1, and 4·3 + 1 = 13.
  r.high = exec_NondetU16Reg(x, Fp((h & 0xFFFC) >> 2), l);
  r.low2 = exec_NondetReg(x, Fp(h & 3), l + 2);
  x.eqz(v - (x.konst(4) * r.high + r.low2), "DecomposeLow2(qalgen/circuit/rv32im/v2/dsl/inst_ecall.qal:61)");
  // One-hot flags of low2. Entry k is 1 exactly when low2 = k.
  r.low2Hot = exec_OneHot<4>(x, r.low2, l + 3);
  r.highZero = exec_IsZero(x, r.high, l + 7);
  // Both factors are 1 only when high = 0 and low2 = 0, i.e. v = 0. The product is stored in its
  // own checked cell.
  r.isZero = exec_Reg(x, r.highZero * r.low2Hot[0], l + 9);
  // 1 when low2 is 1, 2 or 3, and 0 when low2 is 0.
  r.low2Nonzero = r.low2Hot[1] + r.low2Hot[2] + r.low2Hot[3];
  return r;
}

}  // namespace ornix::circuit::rv32im_v2::components
