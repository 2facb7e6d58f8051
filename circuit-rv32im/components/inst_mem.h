// Byte and half-word loads and the byte store of the memory groups.
#pragma once

#include "circuit-rv32im/components/inst_input.h"
#include "circuit-rv32im/components/split_word.h"

namespace ornix::circuit::rv32im_v2::components {

namespace mem_detail {

// The addressed half-word of the memory word.
template <class X, class In>
ValOf<X> addressed_half(X& x, const In& in) {
  // Picks the half by address bit 1, treated as a bit: 0 gives data.low and 1 gives data.high. For
  // example, byte offset 2 or 3 gives the high half.
  return (x.konst(1) - in.addr.low1) * in.data.low + in.addr.low1 * in.data.high;
}

// Splits the addressed half into bytes b[0] (low) and b[1] (high), then picks one by address bit
// 0. Offset 3, for example, sets both bits and gives the high byte of the high half.
template <class X>
ValOf<X> addressed_byte(X& x, const LoadInputStruct<ValOf<X>>& in, Layout l) {
  const auto b = exec_SplitWord(x, addressed_half(x, in), l);
  return (x.konst(1) - in.addr.low0) * b[0] + in.addr.low0 * b[1];
}

}  // namespace mem_detail

template <class X>
ValU32Struct<ValOf<X>> exec_OpLB(X& x, const LoadInputStruct<ValOf<X>>& in, Layout l) {
  verify_opcode<OpLBEncoding>(x, in.decoded);
  const ValOf<X> byte = mem_detail::addressed_byte(x, in, l);
  // The sign and low bits come from the witness's byte value; the check on the next lines ties
  // them back to the byte.
  const uint32_t hb = canonical(x.hint(byte));
  const ValOf<X> sign = exec_NondetBitReg(x, Fp((hb >> 7) & 1), l + 4);
  // The register holds twice the low seven bits, so its eight-bit range limits them to 0..127.
  // Multiplying by the inverse of 2 in the check recovers them.
  const ValOf<X> low7 = exec_NondetU8Reg(x, Fp(2 * (hb & 0x7F)), l + 5);
  x.eqz(byte - (x.konst(128) * sign + low7 * x.konst(inverse_of(2))),
        "OpLB(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:92)");
  // Sign extension: for byte 0xF3 the sign is 1, giving low 0xFFF3 and high 0xFFFF; for 0x73 the
  // result is 0x0073, 0.
  return {byte + x.konst(0xFF00) * sign, x.konst(0xFFFF) * sign};
}

template <class X>
ValU32Struct<ValOf<X>> exec_OpLH(X& x, const LoadInputStruct<ValOf<X>>& in, Layout l) {
  verify_opcode<OpLHEncoding>(x, in.decoded);
  // The byte address must be even, so the half-word never crosses the word's halves.
  x.eqz(in.addr.low0, "OpLH(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:98)");
  const ValOf<X> half = mem_detail::addressed_half(x, in);
  const uint32_t hh = canonical(x.hint(half));
  const ValOf<X> sign = exec_NondetBitReg(x, Fp((hh >> 15) & 1), l);
  // Same doubling as in OpLB: the sixteen-bit range on 2·low15 limits low15 to 0..0x7FFF.
  const ValOf<X> low15 = exec_NondetU16Reg(x, Fp(2 * (hh & 0x7FFF)), l + 1);
  x.eqz(half - (x.konst(0x8000) * sign + low15 * x.konst(inverse_of(2))),
        "OpLH(qalgen/circuit/rv32im/v2/dsl/inst_mem.qal:102)");
  // The low half is stored as is; only the high half carries the sign, 0xFFFF or 0.
  return {half, x.konst(0xFFFF) * sign};
}

template <class X>
ValU32Struct<ValOf<X>> exec_OpLBU(X& x, const LoadInputStruct<ValOf<X>>& in, Layout l) {
  verify_opcode<OpLBUEncoding>(x, in.decoded);
  // Zero-extended, with no sign split, so no registers beyond the byte split are used.
  return {mem_detail::addressed_byte(x, in, l), x.konst(0)};
}

// The memory word with the addressed byte replaced by the low byte of rs2.
template <class X>
ValU32Struct<ValOf<X>> exec_OpSB(X& x, const StoreInputStruct<ValOf<X>>& in, Layout l) {
  verify_opcode<OpSBEncoding>(x, in.decoded);
  const ValOf<X> one = x.konst(1);
  const ValOf<X> bit0 = in.addr.low0, bit1 = in.addr.low1;
  const auto old = exec_SplitWord(x, mem_detail::addressed_half(x, in), l);
  const auto stored = exec_SplitWord(x, in.rs2Value.low, l + 4);
  // Bit 0 set keeps the old low byte and puts rs2's low byte in the high byte; clear does the
  // reverse.
  const ValOf<X> new_low = bit0 * old[0] + (one - bit0) * stored[0];
  const ValOf<X> new_high = bit0 * stored[0] + (one - bit0) * old[1];
  const ValOf<X> half = new_low + x.konst(256) * new_high;
  // Bit 1 set keeps data.low and replaces the high half, else the low half. Offset 1 gives low =
  // old low byte + 256·stored byte and leaves the high half untouched.
  return {bit1 * in.data.low + (one - bit1) * half, bit1 * half + (one - bit1) * in.data.high};
}

}  // namespace ornix::circuit::rv32im_v2::components
