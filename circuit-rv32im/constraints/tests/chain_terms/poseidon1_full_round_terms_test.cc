// The start of the Poseidon1 arm: its own terms and the full-round step's round counter checks,
// the one-hot round selector and the S-box cells of the 24 round inputs.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"
#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Poseidon1 is folded into the row at 422, its full-round step at 3.
constexpr size_t kPoseidon1 = 422;
const Path kFullRound{kPoseidon1, 3};

// The round constant of element j in full round r: the permutation's first four rounds, then
// its last four.
Fp round_constant(size_t r, size_t j) { return kPoseidon2RoundConstants[r < 4 ? r : r + 21][j]; }

// Round input of element j: the carried element plus the selected round's constant.
X round_input(size_t j) {
  X x = d(40 + j, 1);
  for (size_t r = 0; r < 8; ++r) x = x + round_constant(r, j) * d(126 + r);
  return x;
}

// The slot of the square of cube cell d(79 + 2j), j = 0..17.
size_t square_slot(size_t j) { return j < 6 ? 630 + j : j == 6 ? 637 : 661 + (j - 7); }

const bool kSlotsRegistered = [] {
  auto& slots = SlotTable::instance();
  const char* where = "Poseidon1 full rounds";
  const std::pair<size_t, X> values[] = {
      {149, 2 * d(0)},
      {614, d(71) - 2 * d(0) - 1},
      {311, carried(16)},
      {615, bit(d(72))},
      {617, bit(d(74))},
      {619, bit(d(76))},
      {616, 1 - d(72)},
      {618, 1 - d(74)},
      {620, 1 - d(76)},
      {426, bit(d(127))},
      {428, bit(d(129))},
      {621, bit(d(131))},
      {66, bit(d(132))},
      {67, bit(d(133))},
      {751, bit(d(126))},
      {752, bit(d(128))},
      {753, bit(d(130))},
      {626, 3 * d(74) * d(76) + d(72) - 6 * d(74) + 24},
      {627, (d(36, 1) + 1) * (1 - d(72) - d(74))},
      {629, d(38, 1) - d(74)},
      {622, sq(d(125)) * round_input(23)},
  };
  for (const auto& [slot, v] : values) slots.add(slot, v, where);
  for (size_t j = 0; j < 18; ++j) slots.add(square_slot(j), sq(d(79 + 2 * j)), where);
  return true;
}();

TEST(ChainTermsPoseidon1FullRound, TheRoundConstantsAreThePermutations) {
  EXPECT_EQ(round_constant(0, 0), Fp(262278199));
  EXPECT_EQ(round_constant(0, 1), Fp(127253399));
  EXPECT_EQ(round_constant(0, 2), Fp(314968988));
  EXPECT_EQ(round_constant(3, 0), Fp(128479034));
  EXPECT_EQ(round_constant(4, 0), Fp(53041581));
  EXPECT_EQ(round_constant(7, 0), Fp(1206940496));
  EXPECT_EQ(round_constant(7, 23), Fp(1380248020));
}

TEST(ChainTermsPoseidon1FullRound, Terms) {
  expect_blocks({{"Poseidon1 arm", {kPoseidon1}, d(11)}, {"full rounds", kFullRound, d(21)}});
  std::vector<TermCase> cases;
  BlockTerms(cases, "Poseidon1", {kPoseidon1})
      .add(0, d(69) - 2 * d(0))
      .add(1, d(71) - 2 * d(0) - 1)
      .add(2, carried(16) - d(20) - 24);
  BlockTerms f(cases, "full rounds", kFullRound);
  f.is_zero(0, d(36, 1) - 3, 72, 73).is_zero(4, d(36, 1) - 7, 74, 75).is_zero(8, d(38, 1) - 1, 76, 77);
  X sum = -1, index = -d(36, 1);
  for (size_t r = 0; r < 8; ++r) {
    f.add(12 + r, bit(d(126 + r)));
    sum = sum + d(126 + r);
    index = index + static_cast<int>(r) * d(126 + r);
  }
  f.add(20, sum).add(21, index);
  for (size_t j = 0; j < 24; ++j) {
    const X x = round_input(j);
    f.add(22 + 2 * j, x * x * x - d(79 + 2 * j));
    if (j < 23) f.add(23 + 2 * j, sq(d(79 + 2 * j)) * x - d(78 + 2 * j));
  }
  expect_terms(cases);
}

// The terms the description reads from scratch slots, at the indices it names.
TEST(ChainTermsPoseidon1FullRound, TermsReadFromScratchSlots) {
  ASSERT_TRUE(kSlotsRegistered);
  std::vector<TermCase> cases;
  BlockTerms(cases, "Poseidon1 slots", {kPoseidon1}).add(0, d(69) - t(149)).add(1, t(614)).add(2, t(311) - d(20) - 24);
  BlockTerms f(cases, "full-round slots", kFullRound);
  f.add(0, t(615)).add(4, t(617)).add(8, t(619));
  f.add(1, d(73) * (d(36, 1) - 3) - t(616)).add(5, d(75) * (d(36, 1) - 7) - t(618)).add(9, d(77) * (d(38, 1) - 1) - t(620));
  f.add(12, t(751)).add(13, t(426)).add(14, t(752)).add(15, t(428)).add(16, t(753)).add(17, t(621)).add(18, t(66)).add(19, t(67));
  for (size_t j = 0; j < 18; ++j) f.add(23 + 2 * j, t(square_slot(j)) * round_input(j) - d(78 + 2 * j));
  // The next part's terms from the slots stored here: element 23's seventh power and the round
  // counter's next values.
  f.add(69, t(622) - d(124)).add(76, t(626) - d(35)).add(77, t(627) - d(36)).add(79, t(629) - d(38));
  expect_terms(cases);
  expect_ext_terms({{"extension register kept", at(kFullRound, 105), ext_data(64) - ext_data(64, 1)}});
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
