// The Mul0 block's minor arms (shifts by register and immediate, the four multiplications,
// the illegal minors) and the start of its write of rd.
#include <gtest/gtest.h>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "circuit-rv32im/constraints/tests/chain_terms/shorthands.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Index of Mul0 among the top block's items; the constants after it are its minors.
constexpr size_t kMul0 = 410;
// Term indices of the Mul0 minors. Together with the illegal minors 287 and 307, they are selected
// by data[21..28] in this order.
constexpr size_t kSll = 79, kSlli = 132, kMul = 184, kMulh = 220, kMulhsu = 264, kMulhu = 276;

// -1/2 in the field; 30720 is -1/65536 and 7864320 is -1/256.
const Fp kMinusHalf(1006632960);

// Shorthand for reading a data column. Mul0's layout reads columns from 66 onward two further than
// Misc's, so funct3, funct7, rd and rs2 below use the shifted columns.
Fp d(const Cells& c, size_t col) { return c.data(col); }
// Same as Misc's funct3 on data[79, 80], moved two columns along.
Fp funct3(const Cells& c) { return Fp(4) * d(c, 81) + d(c, 82); }
Fp funct7(const Cells& c) { return Fp(64) * d(c, 71) + Fp(16) * d(c, 72) + Fp(4) * d(c, 73) + d(c, 74); }
// rd and rs2 each range over 0..31, built from two two-bit fields and one bit.
Fp rd(const Cells& c) { return Fp(8) * d(c, 83) + Fp(2) * d(c, 84) + d(c, 85); }
Fp rs2(const Cells& c) { return Fp(8) * d(c, 75) + Fp(2) * d(c, 76) + d(c, 77); }
Fp regbase(const Cells& c) { return Fp(1073725472) - Fp(32) * mode(c); }
// one_less requires a count column to hold 1.
Fp one_less(const Cells& c, size_t col) { return d(c, col) - Fp(1); }
// Reads two bit columns as a single value in 0..3.
Fp pair(const Cells& c, size_t lo, size_t hi) { return d(c, lo) + Fp(2) * d(c, hi); }

// The byte-wise product of the factors (a0..a3) = data[42, 44, 46, 48] and
// (b0..b3) = data[52, 54, 56, 58] in four 16-bit columns: `digit` the column's result cells,
// `carry` the byte carries and `cbit` the first of the six carry-bit columns.
struct ProductColumns {
  size_t digit[4];
  size_t carry[3];
  size_t cbit;
};

// The first factor's bytes sit at even columns 42..48 and the second's at 52..58. The odd column
// before each byte holds a count that factor_terms requires to be 1.
Fp a(const Cells& c, int i) { return d(c, 42 + 2 * i); }
Fp bb(const Cells& c, int i) { return d(c, 52 + 2 * i); }

// Limb 0 uses bytes 0 and 1 of both factors. With every byte 255 the sum is 33357825, which gives
// digit[0] = 1, carry[0] = 253 and a carry-bit pair of 1, since 65536 * 253 + 16777216 * 1 =
// 33357824.
Fp column0(const Cells& c, const ProductColumns& p) {
  return a(c, 0) * bb(c, 0) + Fp(256) * (a(c, 0) * bb(c, 1) + a(c, 1) * bb(c, 0)) - d(c, p.digit[0]) -
         Fp(65536) * d(c, p.carry[0]) - Fp(16777216) * pair(c, p.cbit, p.cbit + 1);
}
// Limb 1 adds column 0's carry (carry[0] plus 256 times its bit pair) to the byte products of
// weights 2 and 3.
Fp column1(const Cells& c, const ProductColumns& p) {
  return a(c, 0) * bb(c, 2) + a(c, 1) * bb(c, 1) + a(c, 2) * bb(c, 0) +
         Fp(256) * (a(c, 0) * bb(c, 3) + a(c, 1) * bb(c, 2) + a(c, 2) * bb(c, 1) + a(c, 3) * bb(c, 0)) +
         d(c, p.carry[0]) + Fp(256) * pair(c, p.cbit, p.cbit + 1) - d(c, p.digit[1]) - Fp(65536) * d(c, p.carry[1]) -
         Fp(16777216) * pair(c, p.cbit + 2, p.cbit + 3);
}
// Limb 2 takes the remaining products of weights 4 and 5 and the carries from column 1, plus a
// constant offset.
Fp column2(const Cells& c, const ProductColumns& p) {
  return a(c, 1) * bb(c, 3) + a(c, 2) * bb(c, 2) + a(c, 3) * bb(c, 1) +
         Fp(256) * (a(c, 2) * bb(c, 3) + a(c, 3) * bb(c, 2)) + d(c, p.carry[1]) +
         Fp(256) * pair(c, p.cbit + 2, p.cbit + 3) - d(c, p.digit[2]) - Fp(65536) * d(c, p.carry[2]) -
         Fp(16777216) * pair(c, p.cbit + 4, p.cbit + 5) + Fp(131072);
}
// Limb 3 multiplies its digit, its incoming carry and the top-byte product by -1/65536, and its
// incoming carry pair by -1/256, then adds a constant offset.
Fp column3(const Cells& c, const ProductColumns& p) {
  return Fp(30720) * (d(c, p.digit[3]) - d(c, p.carry[2]) - a(c, 3) * bb(c, 3)) -
         Fp(7864320) * pair(c, p.cbit + 4, p.cbit + 5) - pair(c, p.cbit + 6, p.cbit + 7) + Fp(61442);
}

// The two factors' bytes, with the top bits `top_a` and `top_b`: terms first..first+17 of the
// shift and multiplication arms.
void factor_terms(std::vector<TermCase>& t, size_t minor, size_t first, size_t top_a, size_t top_b, size_t b_lo,
                  size_t b_hi) {
  const size_t m = minor;
  // The five counts data[41..49] of the first factor's bytes must each be 1.
  for (size_t i = 0; i < 5; ++i)
    t.push_back({"factor byte count", {kMul0, m, first + i}, [i](const Cells& c) { return one_less(c, 41 + 2 * i); }});
  // The top bit splits off the first factor's top byte, and data[50] holds twice that byte's other
  // seven bits.
  t.push_back({"first factor top bit", {kMul0, m, first + 5}, [=](const Cells& c) { return bit_check(d(c, top_a)); }});
  t.push_back({"first factor low", {kMul0, m, first + 6},
               [](const Cells& c) { return d(c, 130) - d(c, 42) - Fp(256) * d(c, 44); }});
  // Since data[48] = data[50] / 2 + 128 * top, this equals data[46] + 256 * data[48]. For example,
  // data[48] = 200 gives top = 1 and data[50] = 144.
  t.push_back({"first factor high", {kMul0, m, first + 7},
               [=](const Cells& c) { return d(c, 131) - d(c, 46) - Fp(128) * d(c, 50) - Fp(32768) * d(c, top_a); }});
  t.push_back({"first factor top byte", {kMul0, m, first + 8},
               [=](const Cells& c) { return d(c, 48) + kMinusHalf * d(c, 50) - Fp(128) * d(c, top_a); }});
  for (size_t i = 0; i < 5; ++i)
    t.push_back(
        {"factor byte count", {kMul0, m, first + 9 + i}, [i](const Cells& c) { return one_less(c, 51 + 2 * i); }});
  // The second factor works the same way: counts data[51..59], bytes data[52..58], seven-bit part
  // data[60], and halves b_lo and b_hi.
  t.push_back({"second factor top bit", {kMul0, m, first + 14}, [=](const Cells& c) { return bit_check(d(c, top_b)); }});
  t.push_back({"second factor low", {kMul0, m, first + 15},
               [=](const Cells& c) { return d(c, b_lo) - d(c, 52) - Fp(256) * d(c, 54); }});
  t.push_back({"second factor high", {kMul0, m, first + 16},
               [=](const Cells& c) { return d(c, b_hi) - d(c, 56) - Fp(128) * d(c, 60) - Fp(32768) * d(c, top_b); }});
  t.push_back({"second factor top byte", {kMul0, m, first + 17},
               [=](const Cells& c) { return d(c, 58) + kMinusHalf * d(c, 60) - Fp(128) * d(c, top_b); }});
}

// The byte-wise product from term `first` on: the extra bit of the shift amount or of the
// multiplication (column cbit - 1) with its rest, the counts from data[count] on (two apart)
// and data[61, 63, 65], the four columns with their carry bits.
void product_terms(std::vector<TermCase>& t, size_t m, size_t first, const ProductColumns& p, size_t count,
                   BaseExpr col2_extra, BaseExpr col3_extra) {
  // at appends an item at offset k from `first`, and counted requires data[col] = 1.
  auto at = [&](const char* where, size_t k, BaseExpr e) { t.push_back({where, {kMul0, m, first + k}, std::move(e)}); };
  auto counted = [&](size_t k, size_t col) { at("count", k, [col](const Cells& c) { return one_less(c, col); }); };
  // Carry pair `pair` occupies column cbit + 2 * pair and the column after it.
  auto carry_bits = [&](size_t k, size_t pair) {
    for (size_t i = 0; i < 2; ++i)
      at("carry bit", k + i, [col = p.cbit + 2 * pair + i](const Cells& c) { return bit_check(d(c, col)); });
  };
  // The extra bit sits just before the carry bits.
  const size_t extra = p.cbit - 1;
  at("extra bit", 0, [extra](const Cells& c) { return bit_check(d(c, extra)); });
  // The counts starting at `count` go two apart (count, +2, +4, +6, +8) and are interleaved with
  // data[61], data[63] and data[65].
  counted(1, count);
  at("extra", 2, [=](const Cells& c) { return kMinusHalf * d(c, count + 1) - Fp(32768) * d(c, extra); });
  counted(3, count + 2);
  counted(4, 61);
  carry_bits(5, 0);
  // Each column term follows the bit checks of the carry pair it produces, so the columns land at
  // terms 7, 12, 17 and 21, for 22 terms in all.
  at("column 0", 7, [p](const Cells& c) { return column0(c, p); });
  counted(8, count + 4);
  counted(9, 63);
  carry_bits(10, 1);
  at("column 1", 12, [p](const Cells& c) { return column1(c, p); });
  counted(13, count + 6);
  counted(14, 65);
  carry_bits(15, 2);
  // Signed variants add their corrections to columns 2 and 3 only.
  at("column 2", 17, [p, col2_extra](const Cells& c) { return column2(c, p) + col2_extra(c); });
  counted(18, count + 8);
  carry_bits(19, 3);
  at("column 3", 21, [p, col3_extra](const Cells& c) { return column3(c, p) + col3_extra(c); });
}

// The zero correction, used by the shifts and the unsigned arms.
BaseExpr nothing() {
  return [](const Cells&) { return Fp(); };
}

// Minor k is selected by data[21 + k].
TEST(ChainTermsMul0, Selectors) {
  const size_t minors[8] = {kSll, kSlli, kMul, kMulh, kMulhsu, kMulhu, 287, 307};
  std::vector<BlockCase> blocks;
  for (size_t k = 0; k < 8; ++k)
    blocks.push_back({"Mul0 minor", {kMul0, minors[k]}, [k](const Cells& c) { return c.data(21 + k); }});
  expect_blocks(blocks);
}

TEST(ChainTermsMul0, Shifts) {
  std::vector<TermCase> t;
  // The shift product uses digits data[34..40], carries 62, 64 and 66, and carry bits from 145,
  // with the extra bit at 144.
  const ProductColumns p{{34, 36, 38, 40}, {62, 64, 66}, 145};
  for (size_t m : {kSll, kSlli}) {
    // SLL uses opcode 51 and SLLI uses 19; both require funct3 1 and funct7 0.
    const uint32_t opcode = m == kSll ? 51 : 19;
    t.push_back({"shift opcode", {kMul0, m, 0}, [opcode](const Cells& c) { return d(c, 86) - Fp(opcode); }});
    t.push_back({"shift funct3", {kMul0, m, 1}, [](const Cells& c) { return funct3(c) - Fp(1); }});
    t.push_back({"shift funct7", {kMul0, m, 2}, funct7});
    for (size_t i = 0; i < 5; ++i)
      t.push_back({"shift amount bit", {kMul0, m, 3 + i}, [i](const Cells& c) { return bit_check(d(c, 134 + i)); }});
    t.push_back({"shift count", {kMul0, m, 8}, [](const Cells& c) { return one_less(c, 29); }});
    // SLL takes its amount from rs2's low half data[132], and SLLI from the instruction's rs2
    // field. data[30] holds whatever lies above the five low bits, so only those five bits set the
    // shift.
    t.push_back({"shift amount", {kMul0, m, 9}, [m](const Cells& c) {
                   const Fp amount = d(c, 134) + Fp(2) * d(c, 135) + Fp(4) * d(c, 136) + Fp(8) * d(c, 137) +
                                     Fp(16) * d(c, 138) + Fp(32) * d(c, 30);
                   return amount - (m == kSll ? d(c, 132) : rs2(c));
                 }});
    // (1 + b0)(1 + 3b1)(1 + 15b2) equals 2^(b0 + 2b1 + 4b2). For example, b0 = b1 = 1 and b2 = 0
    // give 2 * 4 = 8.
    t.push_back({"2^(shift mod 8)", {kMul0, m, 10}, [](const Cells& c) {
                   return (Fp(1) + d(c, 134)) * (Fp(1) + Fp(3) * d(c, 135)) * (Fp(1) + Fp(15) * d(c, 136)) - d(c, 139);
                 }});
    // Bit 3 multiplies by 256, and bit 4 moves the power into the high half. For example, shift 20
    // gives data[139] = 16, data[140] = 0 and data[141] = 16, which is 2^20.
    t.push_back({"2^shift low", {kMul0, m, 11}, [](const Cells& c) {
                   return d(c, 139) * (Fp(1) + Fp(255) * d(c, 137)) * (Fp(1) - d(c, 138)) - d(c, 140);
                 }});
    t.push_back({"2^shift high", {kMul0, m, 12}, [](const Cells& c) {
                   return d(c, 139) * (Fp(1) + Fp(255) * d(c, 137)) * d(c, 138) - d(c, 141);
                 }});
    // The product is rs1 times 2^shift: terms 13..30 hold the factors and terms 31..52 the
    // product.
    factor_terms(t, m, 13, 142, 143, 140, 141);
    product_terms(t, m, 31, p, 31, nothing(), nothing());
  }
  expect_terms(t);
}

TEST(ChainTermsMul0, Multiplications) {
  std::vector<TermCase> t;
  // The multiplication product uses digits data[32..38] and carry bits from 137, with the extra
  // bit at 136.
  const ProductColumns p{{32, 34, 36, 38}, {62, 64, 66}, 137};
  // The signed variants subtract the other factor where a top bit is set.
  auto a_lo = [](const Cells& c) { return d(c, 42) + Fp(256) * d(c, 44); };
  auto a_hi = [](const Cells& c) { return d(c, 46) + Fp(256) * d(c, 48); };
  auto b_lo = [](const Cells& c) { return d(c, 52) + Fp(256) * d(c, 54); };
  auto b_hi = [](const Cells& c) { return d(c, 56) + Fp(256) * d(c, 58); };
  struct Variant {
    size_t minor;
    uint32_t funct3;
    BaseExpr col2_extra, col3_extra;
  };
  // MULH corrects for both signs (data[134] for rs1, data[135] for rs2), MULHSU only for rs1's
  // sign, and MUL and MULHU for neither. The column-3 parts carry column3's -1/65536 scale.
  const Variant variants[] = {
      {kMul, 0, nothing(), nothing()},
      {kMulh, 1,
       [=](const Cells& c) { return -(d(c, 135) * a_lo(c)) - d(c, 134) * b_lo(c); },
       [=](const Cells& c) { return Fp(30720) * (d(c, 135) * a_hi(c) + d(c, 134) * b_hi(c)); }},
      {kMulhsu, 2, [=](const Cells& c) { return -(d(c, 134) * b_lo(c)); },
       [=](const Cells& c) { return Fp(30720) * d(c, 134) * b_hi(c); }},
      {kMulhu, 3, nothing(), nothing()},
  };
  for (const Variant& v : variants) {
    const size_t m = v.minor;
    const uint32_t f3 = v.funct3;
    t.push_back({"mul opcode", {kMul0, m, 0}, [](const Cells& c) { return d(c, 86) - Fp(51); }});
    t.push_back({"mul funct3", {kMul0, m, 1}, [f3](const Cells& c) { return funct3(c) - Fp(f3); }});
    // All four variants require funct7 1.
    t.push_back({"mul funct7", {kMul0, m, 2}, [](const Cells& c) { return funct7(c) - Fp(1); }});
    factor_terms(t, m, 3, 134, 135, 132, 133);
    // The product starts at term 21, after the factors at terms 3..20, with counts from data[29].
    product_terms(t, m, 21, p, 29, v.col2_extra, v.col3_extra);
    // Term 43, right after the 22 product terms, requires data[39] to be zero.
    t.push_back({"unused count", {kMul0, m, 43}, [](const Cells& c) { return d(c, 39); }});
  }
  expect_terms(t);
}

TEST(ChainTermsMul0, IllegalMinorsAndWriteOfRd) {
  std::vector<TermCase> t;
  for (size_t m : {287, 307}) {
    // -1 can never be met, so any row with an illegal minor selected fails. Terms 1..19 require
    // data[29], data[31], ..., data[65] to be zero.
    t.push_back({"illegal minor", {kMul0, m, 0}, [](const Cells&) { return neg(1); }});
    for (size_t j = 1; j < 20; ++j)
      t.push_back({"illegal minor count", {kMul0, m, j}, [j](const Cells& c) { return d(c, 27 + 2 * j); }});
  }
  // Items 327..336 write rd. data[153] = 1 exactly when rd = 0, and otherwise data[154] is rd's
  // inverse. The address data[155] is regbase + rd, or regbase + 64 when rd = 0, and the record's
  // cycle is 2 * data[0] + 1.
  const std::vector<BaseExpr> write = {
      [](const Cells& c) { return bit_check(d(c, 153)); },
      [](const Cells& c) { return d(c, 154) * rd(c) + d(c, 153) - Fp(1); },
      [](const Cells& c) { return d(c, 153) * rd(c); },
      [](const Cells& c) { return d(c, 153) * d(c, 154); },
      [](const Cells& c) { return (Fp(1) - d(c, 153)) * (rd(c) - Fp(64)) + regbase(c) + Fp(64) - d(c, 155); },
      [](const Cells& c) { return d(c, 157) + Fp(1); },
      [](const Cells& c) { return one_less(c, 161); },
      [](const Cells& c) { return d(c, 162) - Fp(2) * d(c, 0) - Fp(1); },
      [](const Cells&) { return Fp(); },
      [](const Cells& c) { return d(c, 156) - d(c, 155); },
  };
  for (size_t i = 0; i < write.size(); ++i) t.push_back({"write of rd", {kMul0, 327 + i}, write[i]});
  expect_terms(t);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
