// Zero and equality tests.
#pragma once

#include "circuit-rv32im/components/registers.h"

namespace ornix::circuit::rv32im_v2::components {

// 1 when v = 0, else 0; the second cell holds the inverse of v.
template <class X>
ValOf<X> exec_IsZero(X& x, const ValOf<X>& v, Layout l) {
  // The hint is v's numeric value; the bit and the inverse cell are filled from it, and the checks
  // below bind both to v.
  const Fp h = x.hint(v);
  const ValOf<X> z = exec_NondetReg(x, Fp(canonical(h) == 0 ? 1u : 0u), l);
  const ValOf<X> inv = exec_NondetReg(x, h.inv(), l + 1);
  const ValOf<X> one = x.konst(1);
  x.eqz(z * (one - z),
        "loc(callsite( AssertBit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :7:20) at  IsZero ( "
        "qalgen/circuit/rv32im/v2/dsl/is_zero.qal :14:13)))");
  // With z a bit, this forces z = 1 when v = 0 (0 = 1 − z); v·z = 0 then forces z = 0 when v ≠ 0,
  // and z·inv = 0 keeps the inverse cell at zero when z = 1.
  x.eqz(v * inv - (one - z), "IsZero(qalgen/circuit/rv32im/v2/dsl/is_zero.qal:16)");
  x.eqz(v * z, "IsZero(qalgen/circuit/rv32im/v2/dsl/is_zero.qal:18)");
  x.eqz(z * inv, "IsZero(qalgen/circuit/rv32im/v2/dsl/is_zero.qal:20)");
  return z;
}

// Halves compare as field elements, so words equal as integers but one unnormalized (low 0x10000,
// high 0 against low 0, high 1) give 0; the flag product is stored at l + 4.
template <class X>
ValOf<X> exec_EqualU32(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b, Layout l) {
  const ValOf<X> lo = exec_IsZero(x, a.low - b.low, l);
  const ValOf<X> hi = exec_IsZero(x, a.high - b.high, l + 2);
  return exec_Reg(x, lo * hi, l + 4);
}

}  // namespace ornix::circuit::rv32im_v2::components
