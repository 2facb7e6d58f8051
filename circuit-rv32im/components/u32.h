// Words: the normal form after an addition, comparisons, sign bits and address splits.
#pragma once

#include <array>

#include "circuit-rv32im/components/arguments.h"
#include "circuit-rv32im/components/bits.h"
#include "circuit-rv32im/components/zero.h"

namespace ornix::circuit::rv32im_v2::components {

// The normalized word in 16-bit halves, and the bit that the high half carries out past bit 31.
template <class V>
struct NormalizeU32Struct {
  ValU32Struct<V> value;
  V carry;
};

// Each half may carry one bit into the next: x.low < 2^17 and x.high + carry < 2^17.
template <class X>
NormalizeU32Struct<ValOf<X>> exec_NormalizeU32(X& x, const ValU32Struct<ValOf<X>>& v, Layout l) {
  // The halves come from the hinted field value, and the constraints below tie them back to the
  // input. The layout uses six entries: low half at 0 (a u16 register takes two), low carry at 2,
  // high half at 3, outgoing carry at 5.
  const Fp hl = x.hint(v.low);
  const ValOf<X> lo = exec_NondetU16Reg(x, Fp(canonical(hl) & 0xFFFF), l);
  const ValOf<X> c0 = exec_NondetBitReg(x, bit_of(hl, 16), l + 2);
  // If the input low half is 2^17 or more, the low 16 bits plus bit 16 cannot rebuild it and this
  // check fails. The check on the high half below works the same way.
  x.eqz(v.low - (lo + x.konst(65536) * c0), "NormalizeU32(qalgen/circuit/rv32im/v2/dsl/u32.qal:46)");
  const ValOf<X> t = v.high + c0;
  const Fp ht = x.hint(t);
  const ValOf<X> hi = exec_NondetU16Reg(x, Fp(canonical(ht) & 0xFFFF), l + 3);
  const ValOf<X> c1 = exec_NondetBitReg(x, bit_of(ht, 16), l + 5);
  x.eqz(t - (hi + x.konst(65536) * c1), "NormalizeU32(qalgen/circuit/rv32im/v2/dsl/u32.qal:52)");
  // Only the carry out of the high half is returned; the low carry is already folded into the high
  // half.
  return {{lo, hi}, c1};
}

// a - b + 2^32 in halves.
template <class X>
ValU32Struct<ValOf<X>> difference_plus_2_32(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b) {
  // 65535 * 65536 + 65536 = 2^32, so the two halves together add 2^32. The low half stays in [1,
  // 131071] and the high half in [0, 131070], so neither goes negative before normalization.
  return {a.low + x.konst(65536) - b.low, a.high + x.konst(65535) - b.high};
}

template <class X>
ValOf<X> exec_LessThanU32(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b, Layout l) {
  // a - b + 2^32 reaches 2^32 exactly when a >= b, so the carry is 1 - (a < b). For example, 0 - 1
  // + 2^32 = 2^32 - 1 has no carry, so the result is 1.
  return x.konst(1) - exec_NormalizeU32(x, difference_plus_2_32(x, a, b), l).carry;
}

namespace u32_detail {

template <class X>
ValOf<X> sign_bit(X& x, const ValOf<X>& high, Fp twice_rest, const char* location, Layout l) {
  // The sign bit sits at entry 0 and the two-entry register at entries 1 and 2. The constraint
  // rebuilds the high half as 32768 s + r / 2; for high 0x8001 that gives s = 1 and r = 2.
  const ValOf<X> s = exec_NondetBitReg(x, bit_of(x.hint(high), 15), l);
  const ValOf<X> r = exec_NondetU16Reg(x, twice_rest, l + 1);
  x.eqz(high - (x.konst(32768) * s + r * x.konst(inverse_of(2))), location);
  return s;
}

}  // namespace u32_detail

// Bit 31; twice the low fifteen bits of the high half in a u16 register prove them < 32768.
template <class X>
ValOf<X> exec_GetSignU32(X& x, const ValU32Struct<ValOf<X>>& v, Layout l) {
  return u32_detail::sign_bit(x, v.high, Fp(2 * (canonical(x.hint(v.high)) & 0x7FFF)),
                              "GetSignU32(qalgen/circuit/rv32im/v2/dsl/u32.qal:127)", l);
}

// The same cells; the register is given 2 (high - 32768 s) computed in the field.
template <class X>
ValOf<X> exec_TopBit(X& x, const ValU32Struct<ValOf<X>>& v, Layout l) {
  // Unlike GetSignU32 no mask is applied: the register receives exactly the field value that makes
  // the constraint hold.
  const Fp h = x.hint(v.high);
  return u32_detail::sign_bit(x, v.high, Fp(2) * (h - Fp(32768) * bit_of(h, 15)),
                              "TopBit(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:121)", l);
}

template <class X>
ValOf<X> exec_SignedLessThanU32(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b, Layout l) {
  // d is a - b mod 2^32, since the carry is dropped. The entries are: normalize 0..5, the signs of
  // a, b and d at 6, 9 and 12, the overflow flag at 15, and the result at 16.
  const auto d = exec_NormalizeU32(x, difference_plus_2_32(x, a, b), l).value;
  const ValOf<X> sa = exec_GetSignU32(x, a, l + 6);
  const ValOf<X> sb = exec_GetSignU32(x, b, l + 9);
  const ValOf<X> sd = exec_GetSignU32(x, d, l + 12);
  const ValOf<X> one = x.konst(1);
  // The overflow flag is 1 when the operands' signs differ and d's sign is the wrong one. The
  // result is sd XOR ov. Example: 0x7FFFFFFF minus 0x80000000 gives d = 0xFFFFFFFF, so sd = 1 and
  // ov = 1, and the result is 1 + 1 - 2 = 0.
  const ValOf<X> ov = exec_Reg(x, sa * (one - sb) * (one - sd) + sb * (one - sa) * sd, l + 15);
  return exec_Reg(x, sd + ov - x.konst(2) * sd * ov, l + 16);
}

template <class V>
struct AddrDecomposeStruct {  // word address, low two bits
  V addr;
  V low2;
};
template <class V>
struct AddrDecomposeBitsStruct {
  V addr;
  V low0;
  V low1;
  V low2;
};

namespace u32_detail {

// The high half is at most 0xBFFF (mode 0) or 0xFFFF (mode 1), and not 0.
template <class X>
void high_half_range(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& m, const char* nonzero_location,
                     Layout l) {
  const ValOf<X> one = x.konst(1);
  // A u16 register holding limit - high proves high <= limit, because a negative difference wraps
  // to a field value outside 16 bits. IsZero then takes entries l + 2 and l + 3.
  exec_U16Reg(x, (one - m) * x.konst(0xBFFF) + m * x.konst(0xFFFF) - v.high, l);
  x.eqz(exec_IsZero(x, v.high, l + 2), nonzero_location);
}

template <class X>
ValOf<X> word_part(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& l2, const char* location, Layout l) {
  // w is (low - l2) / 4, computed in the field. The u16 register and the check 4w + l2 = low pin
  // it to the low half's upper 14 bits. Since 2^16 / 4 = 16384, w + 16384 * high equals the full
  // word's address divided by 4.
  const ValOf<X> w = exec_NondetU16Reg(x, (x.hint(v.low) - x.hint(l2)) * Fp(inverse_of(4)), l);
  x.eqz(x.konst(4) * w + l2 - v.low, location);
  return w + x.konst(16384) * v.high;
}

}  // namespace u32_detail

template <class X>
AddrDecomposeStruct<ValOf<X>> exec_AddrDecompose(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& m, Layout l) {
  // Seven entries: the low two bits at 0, the high-half range at 1..4, and the word part at 5 and
  // 6.
  const ValOf<X> l2 = exec_NondetTwitReg(x, Fp(canonical(x.hint(v.low)) & 3), l);
  u32_detail::high_half_range(x, v, m, "AddrDecompose(qalgen/circuit/rv32im/v2/dsl/u32.qal:67)", l + 1);
  return {u32_detail::word_part(x, v, l2, "AddrDecompose(qalgen/circuit/rv32im/v2/dsl/u32.qal:71)", l + 5), l2};
}

template <class X>
AddrDecomposeBitsStruct<ValOf<X>> exec_AddrDecomposeBits(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& m,
                                                         Layout l) {
  const Fp lo = x.hint(v.low);
  // Like AddrDecompose, but the low two bits are held as two separate bit cells. This shifts the
  // range check to 2..5 and the word part to 6 and 7, eight entries in total.
  const ValOf<X> b0 = exec_NondetBitReg(x, bit_of(lo, 0), l);
  const ValOf<X> b1 = exec_NondetBitReg(x, bit_of(lo, 1), l + 1);
  u32_detail::high_half_range(x, v, m, "AddrDecomposeBits(qalgen/circuit/rv32im/v2/dsl/u32.qal:87)", l + 2);
  const ValOf<X> l2 = b0 + x.konst(2) * b1;
  return {u32_detail::word_part(x, v, l2, "AddrDecomposeBits(qalgen/circuit/rv32im/v2/dsl/u32.qal:91)", l + 6), b0,
          b1, l2};
}

}  // namespace ornix::circuit::rv32im_v2::components
