// Shift-left and multiply instructions of the Mul group, all through the multiplier.
#pragma once

#include "circuit-rv32im/components/inst_input.h"
#include "circuit-rv32im/components/mult.h"
#include "circuit-rv32im/components/po2.h"

namespace ornix::circuit::rv32im_v2::components {

namespace mul_detail {

// The sign flags are fixed per instruction and handed to the multiplier as constants. Entry 1 of
// its result is the high word (MULH family) and entry 0 the low word (MUL).
template <class Encoding, bool kHighWord, uint32_t kSignedA, uint32_t kSignedB, class X>
ValU32Struct<ValOf<X>> multiply(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  verify_opcode<Encoding>(x, in.decoded);
  const auto r = exec_MultiplyU32(x, in.rs1Value, in.rs2Value, x.konst(kSignedA), x.konst(kSignedB), l);
  return r[kHighWord ? 1 : 0];
}

// DynPo2 gives 2^amount as a word at l. Its unsigned product with rs1, laid out from l + 10, keeps
// the low word, so amount 5 multiplies rs1 by 32.
template <class Encoding, class X>
ValU32Struct<ValOf<X>> shift_left(X& x, const RegInputStruct<ValOf<X>>& in, const ValOf<X>& amount, Layout l) {
  verify_opcode<Encoding>(x, in.decoded);
  const auto po2 = exec_DynPo2(x, amount, l);
  const ValOf<X> zero = x.konst(0);
  return exec_MultiplyU32(x, in.rs1Value, po2, zero, zero, l + 10)[0];
}

}  // namespace mul_detail

template <class X>
ValU32Struct<ValOf<X>> exec_OpSLL(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // The shift amount is taken from the low half of rs2's value.
  return mul_detail::shift_left<OpSLLEncoding>(x, in, in.rs2Value.low, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpSLLI(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // The immediate shift amount is taken from the decoder's rs2 field, not from a register.
  return mul_detail::shift_left<OpSLLIEncoding>(x, in, in.decoded.rs2, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpMUL(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return mul_detail::multiply<OpMULEncoding, false, 0, 0>(x, in, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpMULH(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // Both operands signed.
  return mul_detail::multiply<OpMULHEncoding, true, 1, 1>(x, in, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpMULHSU(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // rs1 signed, rs2 unsigned.
  return mul_detail::multiply<OpMULHSUEncoding, true, 1, 0>(x, in, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpMULHU(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // Both unsigned; only the high word is kept.
  return mul_detail::multiply<OpMULHUEncoding, true, 0, 0>(x, in, l);
}

}  // namespace ornix::circuit::rv32im_v2::components
