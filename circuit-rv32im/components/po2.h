// Powers of two for the shifts: 2^(s mod 32) as a word, for s < 2^21.
#pragma once

#include "circuit-rv32im/components/arguments.h"
#include "circuit-rv32im/components/bits.h"

namespace ornix::circuit::rv32im_v2::components {

template <class X>
ValU32Struct<ValOf<X>> exec_DynPo2(X& x, const ValOf<X>& s, Layout l) {
  const Fp hs = x.hint(s);
  const auto b = exec_NondetBits5(x, hs, l);
  const ValOf<X> low5 = b[0] + x.konst(2) * b[1] + x.konst(4) * b[2] + x.konst(8) * b[3] + x.konst(16) * b[4];
  // h = (s - low5)/32 sits in a 16-bit cell, so s = 32h + low5 holds only for s below 2^21.
  const ValOf<X> h = exec_NondetU16Reg(x, (hs - x.hint(low5)) * Fp(inverse_of(32)), l + 5);
  x.eqz(x.konst(32) * h + low5 - s, "DynPo2(qalgen/circuit/rv32im/v2/dsl/po2.qal:41)");
  const ValOf<X> one = x.konst(1);
  // (1+b0)(1+3b1)(1+15b2)(1+255b3) is 2^(low four bits of s), and bit 4 moves that power into the
  // high half. For s 20, the bits are 0,0,1,0,1, so n is 16 and high is 16, giving 2^20.
  const ValOf<X> q = exec_Reg(x, (one + b[0]) * (one + x.konst(3) * b[1]) * (one + x.konst(15) * b[2]), l + 7);
  const ValOf<X> n = q * (one + x.konst(255) * b[3]);
  const ValOf<X> low = exec_Reg(x, n * (one - b[4]), l + 8);
  const ValOf<X> high = exec_Reg(x, b[4] * n, l + 9);
  return {low, high};
}

}  // namespace ornix::circuit::rv32im_v2::components
