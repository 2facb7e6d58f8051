// The accumulation checks of the big-integer arms 4 to 6 and the fraction sums of the arms
// Misc0 to Mul0 and the first fourteen of Div0, all as extension values.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// A forwards a column and a row offset to ext_accum, so A(c) − A(c, 1) is column c's change from
// the previous row.
XE A(size_t column, size_t back = 0) { return ext_accum(column, back); }
// M forwards a mix index to ext_mix; the denominators below combine M[28] with other mix entries.
XE M(size_t i) { return ext_mix(i); }
// Y is mix entry 32, the variable of every power series in this file.
XE Y() { return M(32); }

// P = d13 · Σ d(34 + i)·Y^i, the big-integer limb polynomial.
XE limbs() {
  // The power walk starts at Y^0 and multiplies by Y after each term, so data columns 34 to 49 are
  // the coefficients of Y^0 to Y^15; the whole sum is then scaled by data column 13.
  return XE([](const Cells& c) {
    const FpExt y = Y()(c);
    FpExt sum, power = FpExt::one();
    for (size_t i = 0; i < 16; ++i, power *= y) sum += power * c.data(34 + i);
    return sum * c.data(13);
  });
}
// S = 128 · Σ Y^i over i = 0..15.
XE lowered() {
  // The same walk as limbs with every coefficient 128, so it is the limb polynomial of sixteen
  // limbs all equal to 128; at Y = 1 it would be 16·128 = 2048.
  return XE([](const Cells& c) {
    const FpExt y = Y()(c);
    FpExt sum, power = FpExt::one();
    for (size_t i = 0; i < 16; ++i, power *= y) sum += power;
    return sum * Fp(128);
  });
}

// The three arm blocks sit at paths 442 to 444 and are paired with a(16), a(17) and a(18).
TEST(ChainTermsAccumBigInt, ArmsFourToSix) {
  expect_blocks({
      {"big-integer arm 4", {442}, a(16)},
      {"big-integer arm 5", {443}, a(17)},
      {"big-integer arm 6", {444}, a(18)},
  });
  // step4 and step8 are the row changes of columns 4 and 8, shared by arms 4 and 5 as their
  // registers 1 and 2.
  const XE step4 = A(4) - A(4, 1), step8 = A(8) - A(8, 1);
  // Arm 4 subtracts the all-128 polynomial from P and scales by 16384 = 128·128, arm 5 scales P by
  // 256, and arm 6 adds a carry term plus three terms that vanish when columns 0, 4 and 8 hold 0,
  // 1 and 0.
  expect_ext_terms({
      {"arm 4 register 0", {442, 0}, A(0) - A(0, 1) - ext(16384) * (limbs() - lowered())},
      {"arm 4 register 1", {442, 1}, step4},
      {"arm 4 register 2", {442, 2}, step8},
      {"arm 5 register 0", {443, 0}, A(0) - A(0, 1) - ext(256) * limbs()},
      {"arm 5 register 1", {443, 1}, step4},
      {"arm 5 register 2", {443, 2}, step8},
      {"arm 6 carry", {444, 0}, A(8, 1) + (A(0, 1) + limbs()) * (Y() - ext(256))},
      {"arm 6 register 0", {444, 1}, A(0)},
      {"arm 6 register 1", {444, 2}, A(4) - ext(1)},
      {"arm 6 register 2", {444, 3}, A(8)},
  });
}

// One entry of a fraction sum: its count column and its denominator.
struct Entry {
  // A data column index: fraction_term reads it as d(count) for the numerator, while the
  // denominator is already a whole expression.
  size_t count;
  XE denominator;
};
// Each denominator is M[28] plus a challenge times the value column: M[4] for e16, M[0] for e8 and
// M[24] for cyc.
Entry e16(size_t count, size_t v) { return {count, M(28) + M(4) * d(v)}; }
Entry e8(size_t count, size_t v) { return {count, M(28) + M(0) * d(v)}; }
Entry cyc(size_t count, size_t v) { return {count, M(28) + M(24) * d(v)}; }
// The first argument is the count column and the next four are weighted by M[8], M[12], M[16] and
// M[20]; entries in one term often share w, as in mem(55, 54, …) and mem(59, 54, …).
Entry mem(size_t count, size_t w, size_t x, size_t y, size_t z) {
  return {count, M(28) + M(8) * d(w) + M(12) * d(x) + M(16) * d(y) + M(20) * d(z)};
}

// The accumulator step of term k: the first group from the previous row's running sum A[99]@1,
// each later group from the one before.
XE step(size_t k) { return k == 0 ? A(23) - A(99, 1) : A(23 + 4 * k) - A(19 + 4 * k); }

// (A[g] − A[g′])·ΠD − Σ c_i·Π_{j≠i} D_j.
XE fraction_term(const XE& accumulator_step, const std::vector<Entry>& entries) {
  // Clears the denominators of step = Σ c_i / D_i: the step is multiplied by every D, then each
  // count times the other denominators is subtracted; for two entries this gives step·D0·D1 −
  // c0·D1 − c1·D0.
  XE v = accumulator_step;
  for (const auto& e : entries) v = v * e.denominator;
  for (size_t i = 0; i < entries.size(); ++i) {
    XE others = ext(d(entries[i].count));
    // Only the entry's own denominator is skipped, so for a single entry others is just its count.
    for (size_t j = 0; j < entries.size(); ++j)
      if (j != i) others = others * entries[j].denominator;
    v = v - others;
  }
  return v;
}

// A block of fraction-sum terms, then (when `closing`) A[99] minus its last group.
std::vector<ExtTermCase> fraction_block(const char* where, const Path& block,
                                        const std::vector<std::vector<Entry>>& terms, bool closing) {
  std::vector<ExtTermCase> cases;
  // Term k uses step(k), where group k's accumulator is column 23 + 4k: k = 0 runs from A[99] one
  // row back to A[23], and k = 2 runs from A[27] to A[31].
  for (size_t k = 0; k < terms.size(); ++k) cases.push_back({where, at(block, k), fraction_term(step(k), terms[k])});
  // The closing term ties A[99] to the last group, at path index terms.size(); with nine terms it
  // is A[99] − A[55], since 19 + 4·9 = 55.
  if (closing) cases.push_back({where, at(block, terms.size()), A(99) - A(19 + 4 * terms.size())});
  return cases;
}

TEST(ChainTermsAccumFractions, Misc0ToMisc2SharedBlock) {
  // The three Misc arms are paired with d(1), d(2) and d(3) and differ only in block path; their
  // nine terms hold 25 entries.
  expect_blocks({{"Misc0 fractions", {445}, d(1)}, {"Misc1 fractions", {446}, d(2)}, {"Misc2 fractions", {447}, d(3)}});
  const std::vector<std::vector<Entry>> terms{
      {e16(39, 40), e16(42, 43), e16(45, 46)},
      {e16(48, 49), mem(55, 54, 56, 57, 58), mem(59, 54, 60, 61, 62)},
      {cyc(63, 64), cyc(65, 66), cyc(67, 68)},
      {e16(86, 87), e16(90, 91), mem(93, 92, 94, 95, 96)},
      {mem(97, 92, 98, 99, 100), cyc(101, 102), mem(103, 104, 105, 106, 107)},
      {mem(108, 104, 109, 110, 111), mem(112, 113, 114, 115, 116), mem(117, 113, 118, 119, 120)},
      {cyc(121, 122), cyc(123, 124), e16(29, 30)},
      {e16(31, 32), e16(33, 34), e16(35, 36)},
      {e16(37, 38)},
  };
  // The same term list and label are checked under each of the three blocks.
  for (size_t block : {445, 446, 447}) expect_ext_terms(fraction_block("Misc fractions", {block}, terms, true));
}

TEST(ChainTermsAccumFractions, Mul0) {
  // Mul0 has thirteen terms, so its closing term, at index 13, is A[99] − A[71].
  expect_blocks({{"Mul0 fractions", {448}, d(4)}});
  expect_ext_terms(fraction_block("Mul0 fractions", {448},
                                  {
                                      {cyc(67, 68), cyc(69, 70), e16(88, 89)},
                                      {e16(92, 93), mem(95, 94, 96, 97, 98), mem(99, 94, 100, 101, 102)},
                                      {cyc(103, 104), mem(105, 106, 107, 108, 109), mem(110, 106, 111, 112, 113)},
                                      {mem(114, 115, 116, 117, 118), mem(119, 115, 120, 121, 122), cyc(123, 124)},
                                      {cyc(125, 126), e16(29, 30), e16(31, 32)},
                                      {e16(33, 34), e16(35, 36), e16(37, 38)},
                                      {e16(39, 40), e8(41, 42), e8(43, 44)},
                                      {e8(45, 46), e8(47, 48), e8(49, 50)},
                                      {e8(51, 52), e8(53, 54), e8(55, 56)},
                                      {e8(57, 58), e8(59, 60), e8(61, 62)},
                                      {e8(63, 64), e8(65, 66), mem(157, 156, 158, 159, 160)},
                                      {mem(161, 156, 162, 163, 164), cyc(165, 166), e16(167, 168)},
                                      {e16(170, 171)},
                                  },
                                  true));
}

TEST(ChainTermsAccumFractions, Div0FirstFourteen) {
  // No closing term is added here; Div0's term 14 and its closing term at index 16 are checked
  // through the scratch entries in the last test.
  expect_ext_terms(fraction_block("Div0 fractions", {449},
                                  {
                                      {cyc(87, 88), cyc(89, 90), e16(108, 109)},
                                      {e16(112, 113), mem(115, 114, 116, 117, 118), mem(119, 114, 120, 121, 122)},
                                      {cyc(123, 124), mem(125, 126, 127, 128, 129), mem(130, 126, 131, 132, 133)},
                                      {mem(134, 135, 136, 137, 138), mem(139, 135, 140, 141, 142), cyc(143, 144)},
                                      {cyc(145, 146), e16(29, 30), e16(31, 32)},
                                      {e16(33, 34), e16(35, 36), e16(37, 38)},
                                      {e16(39, 40), e16(41, 42), e16(43, 44)},
                                      {e16(45, 46), e16(47, 48), e16(49, 50)},
                                      {e16(51, 52), e16(53, 54), e16(55, 56)},
                                      {e16(57, 58), e16(59, 60), e8(61, 62)},
                                      {e8(63, 64), e8(65, 66), e8(67, 68)},
                                      {e8(69, 70), e8(71, 72), e8(73, 74)},
                                      {e8(75, 76), e8(77, 78), e8(79, 80)},
                                      {e8(81, 82), e8(83, 84), e8(85, 86)},
                                  },
                                  false));
}

XE y_power(size_t j) {
  // Y^j by repeated multiplication from one: y_power(0) is one, and y_power(15) is the top power
  // used by limbs().
  return XE([j](const Cells& c) {
    const FpExt y = Y()(c);
    FpExt p = FpExt::one();
    for (size_t i = 0; i < j; ++i) p *= y;
    return p;
  });
}

// The extension scratch entries as the description states them: entries 5 to 30 stored by the
// part before (powers of Y, the limb polynomial, the big-integer registers), and those stored
// here for the parts after (challenges, accumulator steps, pieces of denominators).
XE entry(size_t n) {
  auto m = [](size_t i) { return M(i); };
  // Most entries are written out in the switch; the step and memory-piece entries fall through to
  // the two tables below.
  switch (n) {
    case 5: return y_power(15);
    case 20: return limbs();
    // Entry 21 is column 0 one row back and entries 22 and 28 its current value, so arm 4's
    // register 0 reads entry(22) − entry(21).
    case 21: return A(0, 1);
    case 22: case 28: return A(0);
    case 23: return A(4) - A(4, 1);
    case 24: return A(8) - A(8, 1);
    case 25: return Y();
    case 26: return A(0, 1) + limbs();
    case 27: return A(8, 1);
    case 29: return A(4) - ext(1);
    case 30: return A(8);
    case 31: return m(20);
    // Entry 32 is three weighted data cells without M[28]; Div0 term 14 adds M[28] and
    // d(193)·M[20] to it.
    case 32: return d(189) * m(8) + d(191) * m(12) + d(192) * m(16);
    case 33: return m(28);
    case 34: return m(12);
    case 35: return d(189) * m(8);
    case 36: return m(16);
    case 37: return m(24);
    case 38: return A(75);
    case 39: return m(4);
    case 40: return A(99);
    // Entry 41 is step(0), the first group's change from the previous row's running sum; Mul0 term
    // 0 uses it.
    case 41: return A(23) - A(99, 1);
    case 42: return m(8);
    // Entries from 45 on that include M[28] are whole denominators; entry 45 is e16(90, 91)'s,
    // used as is by Misc term 3.
    case 45: return m(28) + d(91) * m(4);
    case 51: return m(0);
    case 53: return m(28) + d(36) * m(4);
    case 58: return m(28) + d(126) * m(24);
    // Entry 61 is the Misc closing term itself, since nine groups end at column 55.
    case 61: return A(99) - A(55);
    case 62: return m(28) + d(113) * m(4);
    case 77: return m(28) + d(102) * m(24);
    case 78: return m(28) + d(104) * m(24);
    case 86: return m(28) + d(66) * m(24);
    case 87: return m(28) + d(68) * m(24);
    case 88: return m(28) + d(70) * m(24);
    // Entries 89 to 91 are the e8 denominators of columns 82, 84 and 86, which make up Div0 term
    // 13.
    case 89: return m(28) + d(82) * m(0);
    case 90: return m(28) + d(84) * m(0);
    case 91: return m(28) + d(86) * m(0);
    // The first field of a memory denominator whose w is column 114; Div0 term 1 adds it to both
    // its memory entries.
    case 97: return d(114) * m(8);
    case 101: return m(28) + d(93) * m(4);
    case 103: return m(28) + d(171) * m(4);
    default: break;
  }
  // The accumulator steps 43 to 82 and the memory-denominator pieces, from their tables.
  const std::pair<size_t, size_t> steps[] = {{43, 1}, {44, 2}, {46, 3}, {47, 4}, {52, 5}, {54, 6}, {59, 7},
                                             {60, 8}, {69, 9}, {79, 10}, {80, 11}, {81, 12}, {82, 13}};
  // Each pair maps an entry to a step index; for example, entry 44 holds step(2) = A[31] − A[27].
  for (const auto& [e, k] : steps)
    if (e == n) return step(k);
  // A piece is the last three fields of a memory denominator; entry 71 (first 94) is d(94)·M[12] +
  // d(95)·M[16] + d(96)·M[20], the tail of mem(93, 92, 94, 95, 96).
  const std::pair<size_t, size_t> pieces[] = {{48, 107}, {55, 118}, {63, 120}, {66, 131}, {71, 94}, {74, 98}};
  for (const auto& [e, first] : pieces)
    if (e == n) return d(first) * m(12) + d(first + 1) * m(16) + d(first + 2) * m(20);
  // ADD_FAILURE records the failure without leaving the test, and ext(0) is returned so the caller
  // still gets an expression.
  ADD_FAILURE() << "extension scratch entry " << n << " not transcribed";
  return ext(0);
}
// 128·Y^j in entries 6 to 19.
XE scaled_power(size_t j) { return ext(128) * y_power(j); }
// M[28] + w·M[8] + (the piece in entry n).
XE memory_from(size_t w, size_t n) { return entry(33) + d(w) * entry(42) + entry(n); }

// The terms rebuilt from the entries where the description says the terms use them: the
// big-integer arms from entries 5 to 30, and fraction-sum terms whose steps and denominators
// are entries stored here.
TEST(ChainTermsAccumFractions, TermsFromTheExtensionScratchEntries) {
  // Entry 5 is Y^15 and the loop adds 128·Y^1 through 128·Y^14, so lowered_sum equals lowered(),
  // which is 128 times Y^0 through Y^15.
  XE lowered_sum = ext(128) + ext(128) * entry(5);
  for (size_t j = 1; j <= 14; ++j) lowered_sum = lowered_sum + scaled_power(j);
  // These cases revisit paths checked directly above, such as {442, 1} (step4 there, entry 23
  // here), so each entry formula must agree with the direct form.
  expect_ext_terms({
      {"arm 4 from entries", {442, 0}, entry(22) - entry(21) - ext(16384) * (entry(20) - lowered_sum)},
      {"arm 4 from entries", {442, 1}, entry(23)},
      {"arm 4 from entries", {442, 2}, entry(24)},
      {"arm 5 from entries", {443, 0}, entry(28) - entry(21) - ext(256) * entry(20)},
      {"arm 6 from entries", {444, 0}, entry(27) + entry(26) * (entry(25) - ext(256))},
      {"arm 6 from entries", {444, 1}, entry(22)},
      {"arm 6 from entries", {444, 2}, entry(29)},
      {"arm 6 from entries", {444, 3}, entry(30)},
      {"Misc 2 from entries", {445, 2},
       fraction_term(entry(44), {{63, entry(33) + d(64) * entry(37)}, {65, entry(86)}, {67, entry(33) + d(68) * entry(37)}})},
      {"Misc 3 from entries", {445, 3},
       fraction_term(entry(46), {{86, entry(33) + d(87) * entry(39)}, {90, entry(45)}, {93, memory_from(92, 71)}})},
      {"Misc 4 from entries", {445, 4},
       fraction_term(entry(47), {{97, memory_from(92, 74)}, {101, entry(77)}, {103, mem(103, 104, 105, 106, 107).denominator}})},
      {"Misc 5 from entries", {445, 5},
       fraction_term(entry(52), {{108, mem(108, 104, 109, 110, 111).denominator}, {112, mem(112, 113, 114, 115, 116).denominator},
                                 {117, memory_from(113, 55)}})},
      {"Misc 7 from entries", {445, 7},
       fraction_term(entry(59), {{31, entry(33) + d(32) * entry(39)}, {33, entry(33) + d(34) * entry(39)}, {35, entry(53)}})},
      {"Misc closing from entries", {445, 9}, entry(61)},
      {"Mul0 0 from entries", {448, 0}, fraction_term(entry(41), {{67, entry(87)}, {69, entry(88)}, {88, entry(33) + d(89) * entry(39)}})},
      {"Mul0 1 from entries", {448, 1},
       fraction_term(entry(43), {{92, entry(101)}, {95, mem(95, 94, 96, 97, 98).denominator},
                                 {99, mem(99, 94, 100, 101, 102).denominator}})},
      {"Mul0 2 from entries", {448, 2},
       fraction_term(entry(44), {{103, entry(78)}, {105, memory_from(106, 48)}, {110, mem(110, 106, 111, 112, 113).denominator}})},
      {"Mul0 4 from entries", {448, 4},
       fraction_term(entry(47), {{125, entry(58)}, {29, entry(33) + d(30) * entry(39)}, {31, entry(33) + d(32) * entry(39)}})},
      {"Mul0 12 from entries", {448, 12}, fraction_term(entry(81), {{170, entry(103)}})},
      {"Div0 1 from entries", {449, 1},
       fraction_term(entry(43), {{112, entry(62)}, {115, entry(33) + entry(97) + d(116) * entry(34) + d(117) * entry(36) + d(118) * entry(31)},
                                 {119, entry(33) + entry(97) + entry(63)}})},
      {"Div0 2 from entries", {449, 2},
       fraction_term(entry(44), {{123, entry(33) + d(124) * entry(37)}, {125, mem(125, 126, 127, 128, 129).denominator},
                                 {130, memory_from(126, 66)}})},
      {"Div0 9 from entries", {449, 9},
       fraction_term(entry(69), {{57, entry(33) + d(58) * entry(39)}, {59, entry(33) + d(60) * entry(39)}, {61, entry(33) + d(62) * entry(51)}})},
      {"Div0 13 from entries", {449, 13}, fraction_term(entry(82), {{81, entry(89)}, {83, entry(90)}, {85, entry(91)}})},
      // The arm's last terms, added by the next part from the entries stored here.
      {"Div0 14 from entries", {449, 14},
       fraction_term(A(79) - entry(38), {{190, entry(32) + d(193) * entry(31) + entry(33)},
                                         {194, entry(33) + entry(35) + d(195) * entry(34) + d(196) * entry(36) + d(197) * entry(31)},
                                         cyc(198, 199)})},
      {"Div0 closing from entries", {449, 16}, entry(40) - A(83)},
  });
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
