// The 32 x 32 -> 64-bit multiply-accumulate on bytes, signed or unsigned operand by operand.
#pragma once

#include <array>

#include "circuit-rv32im/components/arguments.h"
#include "circuit-rv32im/components/bits.h"

namespace ornix::circuit::rv32im_v2::components {

// Byte view of a 32-bit word held as two 16-bit halves; cells are taken at offsets 0 to 10 from l,
// so the next caller starts at l+11.
template <class V>
struct ExpandU32Struct {
  V byte0, byte1, byte2, byte3;
  V neg;  // signed * bit 31
};

template <class X>
ExpandU32Struct<ValOf<X>> exec_ExpandU32(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& is_signed, Layout l) {
  const uint32_t lo = canonical(x.hint(v.low)), hi = canonical(x.hint(v.high));
  const ValOf<X> b0 = exec_NondetU8Reg(x, Fp(lo & 0xFF), l);
  const ValOf<X> b1 = exec_NondetU8Reg(x, Fp((lo & 0xFF00) >> 8), l + 2);
  const ValOf<X> b2 = exec_NondetU8Reg(x, Fp(hi & 0xFF), l + 4);
  const ValOf<X> b3 = exec_NondetU8Reg(x, Fp((hi & 0xFF00) >> 8), l + 6);
  // t7 is twice bits 8..14 of the high half and top is bit 31, so b3 = t7/2 + 128*top. For
  // example, high 0x8001 gives b2 1, t7 0, top 1 and b3 128, and 1 + 32768 = 0x8001.
  const ValOf<X> t7 = exec_NondetU8Reg(x, Fp((hi & 0x7F00) >> 7), l + 8);
  const ValOf<X> top = exec_NondetBitReg(x, Fp((hi >> 15) & 1), l + 10);
  x.eqz(v.low - (b0 + x.konst(256) * b1), "ExpandU32(qalgen/circuit/rv32im/v2/dsl/mult.qal:63)");
  x.eqz(v.high - (b2 + x.konst(128) * t7 + x.konst(32768) * top), "ExpandU32(qalgen/circuit/rv32im/v2/dsl/mult.qal:64)");
  x.eqz(b3 - (t7 * x.konst(inverse_of(2)) + x.konst(128) * top), "ExpandU32(qalgen/circuit/rv32im/v2/dsl/mult.qal:68)");
  return {b0, b1, b2, b3, is_signed * top};
}

// (t mod 65536, t div 65536) for t < 2^26.
template <class X>
std::array<ValOf<X>, 2> exec_SplitTotal(X& x, const ValOf<X>& t, Layout l) {
  // Splits t into its low 16 bits and the carry above them, with bits 16..23 and 24..27 held
  // apart; t 0x1234567 gives 0x4567 and carry 0x123. Uses six cells from l.
  const uint32_t ht = canonical(x.hint(t));
  const ValOf<X> lo = exec_NondetU16Reg(x, Fp(ht & 0xFFFF), l);
  const ValOf<X> mid = exec_NondetU8Reg(x, Fp((ht & 0xFF0000) >> 16), l + 2);
  const ValOf<X> top = exec_FakeTwitBits(x, Fp((ht & 0xF000000) >> 24), l + 4);
  x.eqz(t - (lo + x.konst(65536) * mid + x.konst(1u << 24) * top),
        "SplitTotal(qalgen/circuit/rv32im/v2/dsl/mult.qal:101)");
  return {lo, mid + x.konst(256) * top};
}

template <class V>
struct MultiplyAccumulateStruct {
  ValU32Struct<V> low;
  ValU32Struct<V> high;
  V negB;
};

// a * b + c modulo 2^64; c is sign-extended when signed_c and its bit 31 are 1.
template <class X>
MultiplyAccumulateStruct<ValOf<X>> exec_MultiplyAccumulate(X& x, const ValU32Struct<ValOf<X>>& a,
                                                           const ValU32Struct<ValOf<X>>& b,
                                                           const ValU32Struct<ValOf<X>>& c, const ValOf<X>& signed_a,
                                                           const ValOf<X>& signed_b, const ValOf<X>& signed_c,
                                                           Layout l) {
  using V = ValOf<X>;
  // Witness mode checks that each sign flag is 0 or 1.
  if constexpr (X::kWitness) {
    for (const V& flag : {signed_a, signed_b, signed_c})
      x.check_message(Fp(1) - inRange(Fp(0), flag, Fp(2)), "value out of range!");
  }
  const auto ea = exec_ExpandU32(x, a, signed_a, l);
  const auto eb = exec_ExpandU32(x, b, signed_b, l + 11);
  // c.high is split into bit 15 and the doubled rest so that c's sign is known. ext is 65535 only
  // for a signed c with bit 31 set, filling halves 2 and 3.
  const uint32_t ch = canonical(x.hint(c.high));
  const V top_c = exec_NondetBitReg(x, Fp((ch >> 15) & 1), l + 22);
  const V r = exec_NondetU16Reg(x, Fp(2 * (ch & 0x7FFF)), l + 23);
  x.eqz(c.high - (x.konst(32768) * top_c + r * x.konst(inverse_of(2))),
        "MultiplyAccumulate(qalgen/circuit/rv32im/v2/dsl/mult.qal:124)");
  const V ext = signed_c * top_c * x.konst(65535);
  const V k256 = x.konst(256);
  const V a0 = ea.byte0, a1 = ea.byte1, a2 = ea.byte2, a3 = ea.byte3;
  const V b0 = eb.byte0, b1 = eb.byte1, b2 = eb.byte2, b3 = eb.byte3;

  // Column sums by 16-bit half: t_k gathers the byte products of weight 2^(16k), the carry and c's
  // half. t0, t1 and t2 stay within 0..2^26, as SplitTotal needs.
  const V t0 = a0 * b0 + k256 * (a1 * b0 + a0 * b1) + c.low;
  const auto s0 = exec_SplitTotal(x, t0, l + 25);
  const V t1 = c.high + s0[1] + (a0 * b2 + a1 * b1 + a2 * b0) + k256 * (a0 * b3 + a1 * b2 + a2 * b1 + a3 * b0);
  const auto s1 = exec_SplitTotal(x, t1, l + 31);
  // A signed operand counts as its unsigned value minus 2^32, so the other operand's low 32 bits
  // times neg are subtracted in halves 2 and 3. The added 131072 and 131070 keep t2 and t3 from
  // going negative, and 131072*2^32 + 131070*2^48 = 2^65, which is 0 modulo 2^64.
  const V t2 = s1[1] + ext + x.konst(131072) - (a0 + k256 * a1) * eb.neg - (b0 + k256 * b1) * ea.neg +
               (a1 * b3 + a2 * b2 + a3 * b1) + k256 * (a2 * b3 + a3 * b2);
  const auto s2 = exec_SplitTotal(x, t2, l + 37);
  const V t3 =
      s2[1] + ext + x.konst(131070) - (a2 + k256 * a3) * eb.neg - (b2 + k256 * b3) * ea.neg + a3 * b3;
  // Only the low 16 bits of t3 are kept; the quotient above them, the part past 2^64, goes to a
  // register at l+45 and is not returned.
  const V w3 = exec_NondetU16Reg(x, Fp(canonical(x.hint(t3)) & 0xFFFF), l + 43);
  exec_FakeTwitReg(x, (t3 - w3) * x.konst(inverse_of(65536)), l + 45);
  return {{s0[0], s1[0]}, {s2[0], w3}, eb.neg};
}

// Full 64-bit product of a and b, with c and signed_c zero; signed_a and signed_b choose each
// operand's reading.
template <class X>
std::array<ValU32Struct<ValOf<X>>, 2> exec_MultiplyU32(X& x, const ValU32Struct<ValOf<X>>& a,
                                                       const ValU32Struct<ValOf<X>>& b, const ValOf<X>& signed_a,
                                                       const ValOf<X>& signed_b, Layout l) {
  const ValOf<X> zero = x.konst(0);
  const auto r = exec_MultiplyAccumulate(x, a, b, {zero, zero}, signed_a, signed_b, zero, l);
  return {r.low, r.high};
}

}  // namespace ornix::circuit::rv32im_v2::components
