// Bitwise instructions. The field has no bitwise operation, so AND of two 16-bit halves is
// built from their bits; OR and XOR follow per half from a + b - (a AND b) and
// a + b - 2 (a AND b).
#pragma once

#include "circuit-rv32im/components/inst_input.h"

namespace ornix::circuit::rv32im_v2::components {

namespace bitwise_detail {

// The witness picks sixteen bits from the hint. The check then forces v to equal their weighted
// sum, which only reaches 0 to 65535.
template <class X>
std::array<ValOf<X>, 16> bits_of(X& x, const ValOf<X>& v, const char* location, Layout l) {
  const auto bits = exec_NondetBitsU16(x, x.hint(v), l);
  ValOf<X> sum = bits[0];
  for (uint32_t i = 1; i < 16; ++i) sum = sum + x.konst(1u << i) * bits[i];
  x.eqz(v - sum, location);
  return bits;
}

}  // namespace bitwise_detail

// Entries 0..15 the bits of a, 16..31 those of b; a value of 2^16 or more fails its check.
template <class X>
ValOf<X> exec_BitwiseAndU16(X& x, const ValOf<X>& a, const ValOf<X>& b, Layout l) {
  // The bits of a fill entries 0 to 15 and those of b fill entries 16 to 31.
  const auto ba = bitwise_detail::bits_of(x, a, "BitwiseAndU16(qalgen/circuit/rv32im/v2/dsl/u32.qal:145)", l);
  const auto bb = bitwise_detail::bits_of(x, b, "BitwiseAndU16(qalgen/circuit/rv32im/v2/dsl/u32.qal:147)", l + 16);
  // Each bit of the AND is the product of the two input bits. For a = 6 (110) and b = 3 (011),
  // only bit 1 survives, giving 2.
  ValOf<X> r = ba[0] * bb[0];
  for (uint32_t i = 1; i < 16; ++i) r = r + x.konst(1u << i) * ba[i] * bb[i];
  return r;
}

// The low halves use entries 0 to 31 and the high halves 32 to 63, so one 32-bit AND spans 64
// entries.
template <class X>
ValU32Struct<ValOf<X>> exec_BitwiseAnd(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b,
                                       Layout l) {
  const ValOf<X> low = exec_BitwiseAndU16(x, a.low, b.low, l);
  return {low, exec_BitwiseAndU16(x, a.high, b.high, l + 32)};
}

// Each half is computed on its own, so nothing carries between them. For 6 and 3: 9 - 2 = 7.
template <class X>
ValU32Struct<ValOf<X>> exec_BitwiseOr(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b,
                                      Layout l) {
  const auto c = exec_BitwiseAnd(x, a, b, l);
  return {a.low + b.low - c.low, a.high + b.high - c.high};
}

// Each half is computed on its own. For 6 and 3: 9 - 2 * 2 = 5.
template <class X>
ValU32Struct<ValOf<X>> exec_BitwiseXor(X& x, const ValU32Struct<ValOf<X>>& a, const ValU32Struct<ValOf<X>>& b,
                                       Layout l) {
  const auto c = exec_BitwiseAnd(x, a, b, l);
  const ValOf<X> two = x.konst(2);
  return {a.low + b.low - two * c.low, a.high + b.high - two * c.high};
}

// Builds a location string at compile time by literal concatenation of the check name, two
// positions and the op name.
#define ORNIX_BITWISE_LOC(CHECK, LINE, OP, SITE)                                        \
  "loc(callsite( " CHECK " ( qalgen/circuit/rv32im/v2/dsl/inst.qal :" LINE ") at  " OP \
  " ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :" SITE ")))"
// Register form: opcode 0x33, the given funct3, and funct7 zero and checked, with one location per
// check.
#define ORNIX_BITWISE_REG(NAME, SITE, FUNCT3)                                                        \
  struct NAME##Encoding {                                                                            \
    static constexpr uint32_t kOpcode = 0x33, kFunct3 = FUNCT3, kFunct7 = 0;                         \
    static constexpr bool kChecksFunct7 = true;                                                      \
    static constexpr const char* kLoc[3] = {ORNIX_BITWISE_LOC("VerifyOpcodeF3F7", "102:19", #NAME, SITE), \
                                            ORNIX_BITWISE_LOC("VerifyOpcodeF3F7", "103:18", #NAME, SITE), \
                                            ORNIX_BITWISE_LOC("VerifyOpcodeF3F7", "104:18", #NAME, SITE)}; \
  }
// Immediate form: opcode 0x13 and the given funct3, with funct7 not checked.
#define ORNIX_BITWISE_IMM(NAME, SITE, FUNCT3)                                                        \
  struct NAME##Encoding {                                                                            \
    static constexpr uint32_t kOpcode = 0x13, kFunct3 = FUNCT3, kFunct7 = 0;                         \
    static constexpr bool kChecksFunct7 = false;                                                     \
    static constexpr const char* kLoc[3] = {ORNIX_BITWISE_LOC("VerifyOpcodeF3", "96:19", #NAME, SITE),   \
                                            ORNIX_BITWISE_LOC("VerifyOpcodeF3", "97:18", #NAME, SITE), ""}; \
  }

// funct3 is 4 for XOR, 6 for OR and 7 for AND, the same in both forms.
ORNIX_BITWISE_REG(OpXOR, "100:20", 4);
ORNIX_BITWISE_REG(OpOR, "105:20", 6);
ORNIX_BITWISE_REG(OpAND, "110:20", 7);
ORNIX_BITWISE_IMM(OpXORI, "132:18", 4);
ORNIX_BITWISE_IMM(OpORI, "137:18", 6);
ORNIX_BITWISE_IMM(OpANDI, "142:18", 7);

#undef ORNIX_BITWISE_IMM
#undef ORNIX_BITWISE_REG
#undef ORNIX_BITWISE_LOC

namespace bitwise_detail {

// Checks the encoding, then applies combine to rs1 and the second operand. The next pc adds 4 to
// the low half only, and the carry is left to the arm's write-back normalization.
template <class Encoding, class X, class Combine>
InstResult<ValOf<X>> op(X& x, const RegInputStruct<ValOf<X>>& in, const ValU32Struct<ValOf<X>>& second,
                        Combine combine, Layout l) {
  verify_opcode<Encoding>(x, in.decoded);
  return {x.konst(1), combine(x, in.rs1Value, second, l), {in.ii.pc.low + x.konst(4), in.ii.pc.high}};
}

}  // namespace bitwise_detail

// Defines exec_NAME. The lambda wraps COMBINE, a function template, so it can be passed as an
// object with X fixed.
#define ORNIX_BITWISE_OP(NAME, SECOND, COMBINE)                                                       \
  template <class X>                                                                                  \
  InstResult<ValOf<X>> exec_##NAME(X& x, const RegInputStruct<ValOf<X>>& in, Layout l) {              \
    return bitwise_detail::op<NAME##Encoding>(                                                        \
        x, in, in.SECOND, [](X& y, const auto& a, const auto& b, Layout m) { return COMBINE(y, a, b, m); }, l); \
  }

// The register forms take rs2Value as the second operand and the immediate forms take
// decoded.immI, with the same combine.
ORNIX_BITWISE_OP(OpXOR, rs2Value, exec_BitwiseXor)
ORNIX_BITWISE_OP(OpOR, rs2Value, exec_BitwiseOr)
ORNIX_BITWISE_OP(OpAND, rs2Value, exec_BitwiseAnd)
ORNIX_BITWISE_OP(OpXORI, decoded.immI, exec_BitwiseXor)
ORNIX_BITWISE_OP(OpORI, decoded.immI, exec_BitwiseOr)
ORNIX_BITWISE_OP(OpANDI, decoded.immI, exec_BitwiseAnd)

#undef ORNIX_BITWISE_OP

}  // namespace ornix::circuit::rv32im_v2::components
