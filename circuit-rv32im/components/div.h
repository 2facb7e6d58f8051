// Division and right shifts. One component takes quotient and remainder from the host's
// divide callback and proves them: numerator = quotient * denominator + remainder, the
// remainder smaller in magnitude than the denominator and of the numerator's sign, with the
// division by zero and the signed overflow as arms of their own. The right shifts divide by
// a power of two, the arithmetic ones between two ones' complements.
#pragma once

#include "circuit-rv32im/components/inst_input.h"
#include "circuit-rv32im/components/mult.h"
#include "circuit-rv32im/components/mux.h"
#include "circuit-rv32im/components/po2.h"

namespace ornix::circuit::rv32im_v2::components {

// Quotient and remainder as exec_DoDiv proves them; each caller returns one of the two.
template <class V>
struct DivideReturnStruct {
  ValU32Struct<V> quot;
  ValU32Struct<V> rem;
};

namespace div_detail {

// Location texts for the two halves of one word equality, the low half's text first, as
// assert_eq_u32 indexes them.
#define ORNIX_DODIV_EQ_LOC(HALF, AT)                                                              \
  "loc(callsite( AssertEqU32 ( qalgen/circuit/rv32im/v2/dsl/u32.qal :" HALF ") at  DoDiv ( " \
  "qalgen/circuit/rv32im/v2/dsl/inst_div.qal :" AT ")))"
#define ORNIX_DODIV_EQ(AT) {ORNIX_DODIV_EQ_LOC("106:10", AT), ORNIX_DODIV_EQ_LOC("107:11", AT)}
// One pair for each word equality in exec_DoDiv, named for the check it labels.
inline constexpr const char* kProductLow[2] = ORNIX_DODIV_EQ("64:15");
inline constexpr const char* kProductHigh[2] = ORNIX_DODIV_EQ("67:15");
inline constexpr const char* kZeroDenom[2] = ORNIX_DODIV_EQ("100:17");
inline constexpr const char* kZeroRem[2] = ORNIX_DODIV_EQ("101:17");
inline constexpr const char* kZeroQuot[2] = ORNIX_DODIV_EQ("102:17");
inline constexpr const char* kOverflowNumer[2] = ORNIX_DODIV_EQ("106:17");
inline constexpr const char* kOverflowDenom[2] = ORNIX_DODIV_EQ("107:17");
inline constexpr const char* kOverflowQuot[2] = ORNIX_DODIV_EQ("108:17");
inline constexpr const char* kOverflowRem[2] = ORNIX_DODIV_EQ("109:17");
#undef ORNIX_DODIV_EQ
#undef ORNIX_DODIV_EQ_LOC

// Word equality as two field checks, one for each 16-bit half, each with its own location text.
template <class X>
void assert_eq_u32(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b, const char* const (&loc)[2]) {
  x.eqz(a.low - b.low, loc[0]);
  x.eqz(a.high - b.high, loc[1]);
}

template <class X>
ValU32Struct<ValOf<X>> word(X& x, uint32_t w) {
  return {x.konst(w & 0xFFFF), x.konst(w >> 16)};
}

// v, or its two's complement negation when neg is 1, in halves that the caller normalizes.
template <class X>
ValU32Struct<ValOf<X>> signed_magnitude(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& neg) {
  // Negation as 0x10000 - low and 0xFFFF - high: for v = 1 this gives halves 0xFFFF and 0xFFFF,
  // the word -1, and for v = 0 it gives 65536 and 65535, which only normalizing carries back to 0.
  const ValOf<X> keep = x.konst(1) - neg;
  return {neg * (x.konst(65536) - v.low) + keep * v.low, neg * (x.konst(65535) - v.high) + keep * v.high};
}

// v, or its ones' complement when s is 1.
template <class X>
ValU32Struct<ValOf<X>> ones_complement_if(X& x, const ValU32Struct<ValOf<X>>& v, const ValOf<X>& s) {
  // Each half becomes 0xFFFF minus itself, so 0x0000FFFF turns into 0xFFFF0000; a second call with
  // the same s undoes the first.
  const ValOf<X> keep = x.konst(1) - s;
  return {s * (x.konst(65535) - v.low) + keep * v.low, s * (x.konst(65535) - v.high) + keep * v.high};
}

// Turns a host-side test into the 0 or 1 hint for a bit register.
inline Fp flag(bool b) { return Fp(b ? 1u : 0u); }

}  // namespace div_detail

// The signedness and the ones'-complement flag are fixed by each caller, so they are template
// constants: the overflow arm's check that the division is signed compares two constants, and
// where they agree it is no term of the circuit.
// Entries: quotient halves 0, 1; remainder halves 2-3, 4-5; the product 6-52; high-word flag
// 53; numerator top bit 54 and its range check 55-56; denominator magnitude 57-62; remainder
// magnitude 63-68; denominator-zero flag 69; overflow flag 70; the magnitude comparison 71-76.
template <uint32_t kSignType, uint32_t kOnesComp, class X>
DivideReturnStruct<ValOf<X>> exec_DoDiv(X& x, const ValU32Struct<ValOf<X>>& numer, const ValU32Struct<ValOf<X>>& denom,
                                        Layout l) {
  using namespace div_detail;
  using V = ValOf<X>;
  // kSignType + 2 * kOnesComp is also the mode the host divide callback gets: SRA and SRAI pass 2,
  // DIV and REM pass 1, and the logical shifts, DIVU and REMU pass 0.
  static_assert(kSignType <= 1 && kOnesComp <= 1);
  const V one = x.konst(1), sign_type = x.konst(kSignType);
  const std::array<Fp, 4> qr = x.divide(x.hint(numer.low), x.hint(numer.high), x.hint(denom.low),
                                        x.hint(denom.high), Fp(kSignType + 2 * kOnesComp));
  // The quotient's halves go into plain registers, the remainder's into 16-bit checked ones.
  const ValU32Struct<V> quot{exec_NondetReg(x, qr[0], l), exec_NondetReg(x, qr[1], l + 1)};
  const V rem_low = exec_NondetU16Reg(x, qr[2], l + 2);
  const ValU32Struct<V> rem{rem_low, exec_NondetU16Reg(x, qr[3], l + 4)};
  // Accumulates quot * denom + rem into a two-word result under the signedness flags; its low word
  // must equal the numerator.
  const auto product = exec_MultiplyAccumulate(x, quot, denom, rem, sign_type, sign_type, sign_type, l + 6);
  assert_eq_u32(x, product.low, numer, kProductLow);
  // This is a hint only: the high word is taken as all ones when its low half is nonzero, else as
  // zero, and the equality below holds the prover to that choice.
  const V high_word = exec_NondetBitReg(x, flag(canonical(x.hint(product.high.low)) != 0), l + 53);
  const V all_ones = x.konst(65535) * high_word;
  assert_eq_u32(x, product.high, {all_ones, all_ones}, kProductHigh);
  const V top = exec_NondetBitReg(x, bit_of(x.hint(numer.high), 15), l + 54);
  // 2 * (numer.high - 32768 * top) fits in 16 bits only if top is bit 15: for high 0x8001, top = 1
  // gives 2, while top = 0 gives 0x10002.
  exec_U16Reg(x, x.konst(2) * (numer.high - x.konst(32768) * top), l + 55);
  // The numerator counts as negative only for signed division.
  const V numer_neg = sign_type * top;
  // Both magnitudes are normalized before the comparison at entry 71; the remainder takes the
  // numerator's sign, which matches the sign rule that the normal arm enforces.
  const auto denom_mag = exec_NormalizeU32(x, signed_magnitude(x, denom, product.negB), l + 57).value;
  const auto rem_mag = exec_NormalizeU32(x, signed_magnitude(x, rem, numer_neg), l + 63).value;
  const uint32_t nl = canonical(x.hint(numer.low)), nh = canonical(x.hint(numer.high));
  const uint32_t dl = canonical(x.hint(denom.low)), dh = canonical(x.hint(denom.high));
  // The zero and overflow flags are host hints; selecting an arm makes its equalities binding, so
  // a flag of 1 where its case does not hold fails that arm.
  const V denom_zero = exec_NondetBitReg(x, flag(canonical(x.hint(denom.low + denom.high)) == 0), l + 69);
  const V overflow = exec_NondetBitReg(
      x, flag(kSignType == 1 && nl == 0 && nh == 32768 && dl == 65535 && dh == 65535), l + 70);
  const V below = exec_LessThanU32(x, rem_mag, denom_mag, l + 71);
  // With division by zero, the quotient is 0xFFFFFFFF and the remainder is the numerator; with
  // 0x80000000 / -1, the quotient is 0x80000000 and the remainder is 0.
  mux(
      x, std::array<V, 3>{denom_zero, overflow, one - denom_zero - overflow},
      [&] {
        assert_eq_u32(x, denom, word(x, 0), kZeroDenom);
        assert_eq_u32(x, rem, numer, kZeroRem);
        assert_eq_u32(x, quot, word(x, 0xFFFFFFFF), kZeroQuot);
      },
      [&] {
        // For unsigned division this emits the constant check -1 = 0 inside the overflow arm, so
        // that arm can never be selected.
        if constexpr (kSignType != 1) x.eqz(sign_type - one, "DoDiv(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:105)");
        assert_eq_u32(x, numer, word(x, 0x80000000), kOverflowNumer);
        assert_eq_u32(x, denom, word(x, 0xFFFFFFFF), kOverflowDenom);
        assert_eq_u32(x, quot, word(x, 0x80000000), kOverflowQuot);
        assert_eq_u32(x, rem, word(x, 0), kOverflowRem);
      },
      [&] {
        // The product's high word must be all ones exactly when the numerator is negative, and the
        // remainder's magnitude must be strictly below the denominator's: signed 7 / -2 gives
        // quotient -3 and remainder 1, and |1| < |-2|.
        x.eqz(high_word - numer_neg, "DoDiv(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:112)");
        x.eqz(below - one, "DoDiv(qalgen/circuit/rv32im/v2/dsl/inst_div.qal:113)");
      });
  return {quot, rem};
}

// Location texts for verify_opcode's three field checks at one instruction's call site.
#define ORNIX_DIV_LOC(LINE, OP, SITE)                                                                   \
  "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :" LINE ") at  " OP        \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_div.qal :" SITE ")))"
// Opcode, funct3 and funct7 values that verify_opcode checks against the decoded instruction, with
// funct7 checked as well.
#define ORNIX_DIV_ENCODING(NAME, SITE, OPCODE, FUNCT3, FUNCT7)                                          \
  struct NAME##Encoding {                                                                              \
    static constexpr uint32_t kOpcode = OPCODE, kFunct3 = FUNCT3, kFunct7 = FUNCT7;                    \
    static constexpr bool kChecksFunct7 = true;                                                        \
    static constexpr const char* kLoc[3] = {ORNIX_DIV_LOC("102:19", #NAME, SITE),                      \
                                            ORNIX_DIV_LOC("103:18", #NAME, SITE),                      \
                                            ORNIX_DIV_LOC("104:18", #NAME, SITE)};                     \
  }
// The shifts share funct3 5 and differ by funct7 0 or 0x20 and by opcode 0x33 or 0x13; the
// divisions all have funct7 1 and funct3 4 to 7.
ORNIX_DIV_ENCODING(OpSRL, "134:20", 0x33, 5, 0);
ORNIX_DIV_ENCODING(OpSRA, "140:20", 0x33, 5, 0x20);
ORNIX_DIV_ENCODING(OpSRLI, "148:20", 0x13, 5, 0);
ORNIX_DIV_ENCODING(OpSRAI, "154:20", 0x13, 5, 0x20);
ORNIX_DIV_ENCODING(OpDIV, "162:20", 0x33, 4, 1);
ORNIX_DIV_ENCODING(OpDIVU, "167:20", 0x33, 5, 1);
ORNIX_DIV_ENCODING(OpREM, "172:20", 0x33, 6, 1);
ORNIX_DIV_ENCODING(OpREMU, "177:20", 0x33, 7, 1);
#undef ORNIX_DIV_ENCODING
#undef ORNIX_DIV_LOC

namespace div_detail {

// Logical shift: DynPo2 at 0, the division at 10.
template <class Encoding, class X>
ValU32Struct<ValOf<X>> shift_right(X& x, const RegInputStruct<ValOf<X>>& in, const ValOf<X>& amount, Layout l) {
  verify_opcode<Encoding>(x, in.decoded);
  // The shift is an unsigned division by the power of two that DynPo2 gives for the amount: 0x80
  // >> 3 is 0x80 / 8 = 0x10.
  const auto po2 = exec_DynPo2(x, amount, l);
  return exec_DoDiv<0, 0>(x, in.rs1Value, po2, l + 10).quot;
}

// Arithmetic shift: DynPo2 at 0, TopBit at 10, the division at 13.
template <class Encoding, class X>
ValU32Struct<ValOf<X>> shift_right_arithmetic(X& x, const RegInputStruct<ValOf<X>>& in, const ValOf<X>& amount,
                                              Layout l) {
  verify_opcode<Encoding>(x, in.decoded);
  const auto po2 = exec_DynPo2(x, amount, l);
  const ValOf<X> sign = exec_TopBit(x, in.rs1Value, l + 10);
  // Floor division of a negative value through ones' complements: for -5 >> 1, ~(-5) = 4, 4 / 2 =
  // 2 and ~2 = -3; for a nonnegative value both complements are skipped.
  const auto numer = ones_complement_if(x, in.rs1Value, sign);
  const auto r = exec_DoDiv<0, 1>(x, numer, po2, l + 13);
  return ones_complement_if(x, r.quot, sign);
}

// kSigned selects signed division; kRemainder picks the remainder over the quotient.
template <class Encoding, uint32_t kSigned, bool kRemainder, class X>
ValU32Struct<ValOf<X>> divide(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  verify_opcode<Encoding>(x, in.decoded);
  const auto r = exec_DoDiv<kSigned, 0>(x, in.rs1Value, in.rs2Value, l);
  return kRemainder ? r.rem : r.quot;
}

}  // namespace div_detail

template <class X>
ValU32Struct<ValOf<X>> exec_OpSRL(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // The register forms take the shift amount from rs2's low half.
  return div_detail::shift_right<OpSRLEncoding>(x, in, in.rs2Value.low, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpSRA(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return div_detail::shift_right_arithmetic<OpSRAEncoding>(x, in, in.rs2Value.low, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpSRLI(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  // The immediate forms take it from the decoded rs2 field, which sits in instruction bits 24..20
  // where the shift amount is encoded.
  return div_detail::shift_right<OpSRLIEncoding>(x, in, in.decoded.rs2, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpSRAI(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return div_detail::shift_right_arithmetic<OpSRAIEncoding>(x, in, in.decoded.rs2, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpDIV(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return div_detail::divide<OpDIVEncoding, 1, false>(x, in, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpDIVU(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return div_detail::divide<OpDIVUEncoding, 0, false>(x, in, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpREM(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return div_detail::divide<OpREMEncoding, 1, true>(x, in, l);
}
template <class X>
ValU32Struct<ValOf<X>> exec_OpREMU(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {
  return div_detail::divide<OpREMUEncoding, 0, true>(x, in, l);
}

}  // namespace ornix::circuit::rv32im_v2::components
