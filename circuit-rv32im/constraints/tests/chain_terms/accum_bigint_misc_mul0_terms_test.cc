// The accumulation checks of the big-integer arms 4 to 6 and the fraction sums of the arms
// Misc0 to Mul0 and the first fourteen of Div0, all as extension values.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::circuit::rv32im_v2::chain_terms {
namespace {

XE A(size_t column, size_t back = 0) { return ext_accum(column, back); }
XE M(size_t i) { return ext_mix(i); }
XE Y() { return M(32); }

// P = d13 · Σ d(34 + i)·Y^i, the big-integer limb polynomial.
XE limbs() {
  return XE([](const Cells& c) {
    const FpExt y = Y()(c);
    FpExt sum, power = FpExt::one();
    for (size_t i = 0; i < 16; ++i, power *= y) sum += power * c.data(34 + i);
    return sum * c.data(13);
  });
}
// S = 128 · Σ Y^i over i = 0..15.
XE lowered() {
  return XE([](const Cells& c) {
    const FpExt y = Y()(c);
    FpExt sum, power = FpExt::one();
    for (size_t i = 0; i < 16; ++i, power *= y) sum += power;
    return sum * Fp(128);
  });
}

TEST(ChainTermsAccumBigInt, ArmsFourToSix) {
  expect_blocks({
      {"big-integer arm 4", {442}, a(16)},
      {"big-integer arm 5", {443}, a(17)},
      {"big-integer arm 6", {444}, a(18)},
  });
  const XE step4 = A(4) - A(4, 1), step8 = A(8) - A(8, 1);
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
  size_t count;
  XE denominator;
};
Entry e16(size_t count, size_t v) { return {count, M(28) + M(4) * d(v)}; }
Entry e8(size_t count, size_t v) { return {count, M(28) + M(0) * d(v)}; }
Entry cyc(size_t count, size_t v) { return {count, M(28) + M(24) * d(v)}; }
Entry mem(size_t count, size_t w, size_t x, size_t y, size_t z) {
  return {count, M(28) + M(8) * d(w) + M(12) * d(x) + M(16) * d(y) + M(20) * d(z)};
}

// The accumulator step of term k: the first group from the previous row's running sum A[99]@1,
// each later group from the one before.
XE step(size_t k) { return k == 0 ? A(23) - A(99, 1) : A(23 + 4 * k) - A(19 + 4 * k); }

// (A[g] − A[g′])·ΠD − Σ c_i·Π_{j≠i} D_j.
XE fraction_term(size_t k, const std::vector<Entry>& entries) {
  XE v = step(k);
  for (const auto& e : entries) v = v * e.denominator;
  for (size_t i = 0; i < entries.size(); ++i) {
    XE others = ext(d(entries[i].count));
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
  for (size_t k = 0; k < terms.size(); ++k) cases.push_back({where, at(block, k), fraction_term(k, terms[k])});
  if (closing) cases.push_back({where, at(block, terms.size()), A(99) - A(19 + 4 * terms.size())});
  return cases;
}

TEST(ChainTermsAccumFractions, Misc0ToMisc2SharedBlock) {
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
  for (size_t block : {445, 446, 447}) expect_ext_terms(fraction_block("Misc fractions", {block}, terms, true));
}

TEST(ChainTermsAccumFractions, Mul0) {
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

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::chain_terms
