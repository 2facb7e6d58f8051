// The ECall0 arm: its own terms, the machine ecall dispatch, terminate, the host read and write
// calls, the illegal ecalls and the next state and pc.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// ECall0 is folded into the row at 420; its minors 0 to 7 at 14, 59, 96, 169, 208, 270, and
// one inner total at both 284 and 296.
constexpr size_t kECall0 = 420;
// Term paths into the ECall0 block at 420. kIllegal6 and kIllegal7 sit at different offsets, yet
// IllegalEcallSharesOneTotal checks that their terms are identical.
const Path kMachine{kECall0, 14}, kTerminate{kECall0, 59}, kReadSetup{kECall0, 96}, kWrite{kECall0, 169},
    kReadBytes{kECall0, 208}, kReadWords{kECall0, 270}, kIllegal6{kECall0, 284}, kIllegal7{kECall0, 296};

// The ECall0 layout: memory group j on b = 29 + 9j, its cycle look-up on e = 65 + 2j.
size_t group(size_t j) { return 29 + 9 * j; }
// Each memory group spans nine cells while its look-up pair spans two. Groups 0 to 3 therefore
// start at 29, 38, 47 and 56, and their pairs at 65, 67, 69 and 71.
size_t cycle_pair(size_t j) { return 65 + 2 * j; }

// Register word addresses: a0, a1, a2 and a7 of the machine register file.
constexpr int kA0 = 1073725450, kA1 = 1073725451, kA2 = 1073725452, kA7 = 1073725457;

// Reads of the given registers through groups 0, 1, ... from index 1 on, nine terms each.
void read_registers(BlockTerms& b, std::initializer_list<int> registers) {
  // j is the register's position in the list. It picks both the group and the term offset, so the
  // order of the list fixes which group reads which register.
  size_t j = 0;
  for (int r : registers) {
    // Each memory_read takes nine terms: terms 0 to 8 hold the ECall0 selector, and the next add
    // starts at 9. Three registers fill terms 1 to 27, which is why HostReadSetup and HostWrite
    // continue at 28; Terminate reads two and continues at 19.
    b.memory_read(1 + 9 * j, group(j), cycle_pair(j), r, read_cycle());
    ++j;
  }
}

// Groups 2 and 3 idle and the eight look-up pairs d73 to d88 idle.
const std::vector<size_t> kIdleUpper{47, 52, 56, 61, 69, 71, 73, 75, 77, 79, 81, 83, 85, 87};

// The immediately invoked lambda runs during static initialisation of this file. The slot table is
// therefore filled before any test body runs, and the bool lets TermsReadFromScratchSlots assert
// that it did.
const bool kSlotsRegistered = [] {
  // Each pair maps a scratch slot to the expression it must equal. The slot test rewrites a term
  // through t(slot) and expects the same term, so a wrong value here shows up as a mismatch there
  // and not at this table.
  const std::pair<size_t, X> values[] = {
      // Read here, stored by earlier parts of the chain.
      {80, 2 * d(0) + 1},
      {149, 2 * d(0)},
      {151, 49151 + pow2(14) * d(18) - (1 - d(18)) * (d(15, 1) - pow2(14) * d(17, 1))},
      {152, pow2(14) * carried(15)},
      {383, d(98) - 1},
      {198, d(65) - 1},
      {396, 4 * d(78)},
      {240, d(67) - 1},
      {241, d(69) - 1},
      {245, d(71) - 1},
      {246, d(73) - 1},
      {247, d(75) - 1},
      {248, d(77) - 1},
      {282, bit(d(97))},
      {382, bit(d(96))},
      {384, bit(d(100))},
      {385, 1 - d(100)},
      {388, bit(d(104))},
      {389, bit(d(105))},
      {391, bit(d(107))},
      {386, d(35) - d(31) - 1},
      {387, d(44) - d(40) - 1},
      {393, d(53) - d(49) - 1},
      {394, d(62) - 2 * d(0) - 1},
      {395, d(62) - d(58) - 1},
      {390, bit(d(106))},
      {392, bit(d(109))},
      {397, 1 - d(109)},
      // Stored here for later parts.
      {400, d(106) + d(107) + d(108)},
      {401, carried(16) - 11},
      {412, carried(16) - 12},
      {422, carried(16) - 13},
      {402, d(30) - kA0},
      {404, d(39) - kA1},
      {406, d(48) - kA2},
      {409, d(57) - kA0},
      {403, d(66) + d(31) - d(35) + 1},
      {405, d(68) + d(40) - d(44) + 1},
      {407, d(70) + d(49) - d(53) + 1},
      {408, d(74) + d(76) - d(54)},
      {410, d(72) - d(62) + d(58) + 1},
      {411, d(63) - d(74)},
      {413, bit(d(108))},
      {414, d(105) + d(106) + d(107) + d(108) - 1},
      {415, d(106) + 2 * d(107) + 3 * d(108) - d(104)},
      {416, d(109) * d(110)},
      {417, d(105) * d(109) - d(111)},
      {424, 4 * d(22)},
      {425, 48 * d(24)},
      {992, d(93) - 2 * d(0)},
      {996, d(102) - 1},
      // Read by the later minors and the closing terms (stored by earlier parts, or by the
      // closing part itself for the parts after it).
      {3, bit(d(139))},
      {6, bit(d(142))},
      {67, bit(d(133))},
      {69, bit(d(135))},
      {70, 1 - d(135)},
      {430, 1 - d(133)},
      {91, carried(14)},
      {94, carried(15)},
      {104, 4 * d(76)},
      {201, d(43) - 1},
      {420, 256 * d(84)},
      {426, bit(d(127))},
      {427, 1 - d(127)},
      {219, d(81) - 1},
      {221, d(83) - 1},
      {223, d(85) - 1},
      {249, d(79) - 1},
      {421, d(87) - 1},
      {330, d(38) + 1},
      {331, d(44) - 2 * d(0)},
      {332, d(41) - d(45)},
      {333, d(42) - d(46)},
      {338, d(29) + 1},
      {339, d(34) - 1},
      {340, d(35) - 2 * d(0)},
      {341, d(32) - d(36)},
      {342, d(33) - d(37)},
      {344, d(47) + 1},
      {345, d(52) - 1},
      {346, d(53) - 2 * d(0)},
      {347, d(50) - d(54)},
      {348, d(51) - d(55)},
      {351, d(56) + 1},
      {373, d(35) - 2 * d(0) - 1},
      {375, d(44) - 2 * d(0) - 1},
      {423, d(53) - 2 * d(0) - 1},
      {398, bit(d(113))},
      {399, bit(d(114))},
      {418, 1 - d(113)},
      {419, d(113) * d(114)},
      {428, bit(d(129))},
      {429, 1 - d(129)},
      {431, d(141) + pow2(16) * d(142)},
      {744, bit(d(115))},
      {745, bit(d(116))},
      {746, bit(d(117))},
      {747, bit(d(118))},
      {748, bit(d(119))},
      {749, bit(d(124))},
      {988, d(82) - d(86)},
      {621, bit(d(131))},
      {446, d(137) - 1},
      {469, d(138) + pow2(16) * d(139)},
  };
  // Every slot is registered under the "ECall0" tag.
  for (const auto& [slot, v] : values) SlotTable::instance().add(slot, v, "ECall0");
  return true;
}();

TEST(ChainTermsECall0, MinorSelectors) {
  // The top-level block is gated by d(9) and each minor by one of d(21) to d(28). Inside
  // ReadBytes, the sub-blocks at 43/44 and at 51/52 are complementary pairs chosen by d(119) and
  // by d(118).
  expect_blocks({
      {"ECall0 arm", {kECall0}, d(9)},
      {"MachineECall", kMachine, d(21)},
      {"ECallTerminate", kTerminate, d(22)},
      {"ECallHostReadSetup", kReadSetup, d(23)},
      {"ECallHostWrite", kWrite, d(24)},
      {"ECallHostReadBytes", kReadBytes, d(25)},
      {"ECallHostReadBytes high half", at(kReadBytes, 43), d(119)},
      {"ECallHostReadBytes low half", at(kReadBytes, 44), 1 - d(119)},
      {"ECallHostReadBytes high byte", at(kReadBytes, 51), d(118)},
      {"ECallHostReadBytes low byte", at(kReadBytes, 52), 1 - d(118)},
      {"ECallHostReadWords", kReadWords, d(26)},
      {"IllegalECall minor 6", kIllegal6, d(27)},
      {"IllegalECall minor 7", kIllegal7, d(28)},
  });
}

TEST(ChainTermsECall0, OwnTerms) {
  std::vector<TermCase> cases;
  // Terms 0 to 13 belong to the arm itself, ahead of any minor. Term 12 splits carried(14) as d96
  // + 2·d97 + 4·d103, and term 13 is the low part d96 + 2·d97 alone. Term 5 is the negation of
  // slot 151, subtracted from d(99).
  BlockTerms(cases, "ECall0", {kECall0})
      .add(0, d(93) - 2 * d(0))
      .add(1, d(95) - 2 * d(0) - 1)
      .add(2, bit(d(96)))
      .add(3, bit(d(97)))
      .add(4, d(98) - 1)
      .add(5, d(99) - 49151 - pow2(14) * d(18) + (1 - d(18)) * (d(15, 1) - pow2(14) * d(17, 1)))
      .add(6, bit(d(100)))
      .add(7, carried(15) * d(101) + d(100) - 1)
      .add(8, carried(15) * d(100))
      .add(9, d(100) * d(101))
      .add(10, d(100))
      .add(11, d(102) - 1)
      .add(12, d(96) + 2 * d(97) + 4 * d(103) - carried(14))
      .add(13, d(96) + 2 * d(97));
  expect_terms(cases);
}

TEST(ChainTermsECall0, MachineEcallAndTerminate) {
  std::vector<TermCase> cases;
  BlockTerms m(cases, "MachineECall", kMachine);
  // The read address is pow2(14)·carried(15) + d(103). Slot term 4 restates it as d(30) − d(103) −
  // t(152), where t(152) = pow2(14)·carried(15).
  m.memory_read(0, group(0), cycle_pair(0), pow2(14) * carried(15) + d(103), read_cycle());
  m.add(9, carried(16) - 48).add(10, d(37)).add(11, d(36) - 115).add(12, carried_mode() - 1);
  m.memory_read(13, group(1), cycle_pair(1), kA7, read_cycle());
  m.add(22, d(46));
  // Six bit terms at 23 to 28 cover d(104) to d(109). Term 29 makes them sum to one, and term 30
  // makes their weights 0 to 5 sum to d(45). For example, d(45) = 3 needs d(107) = 1.
  for (size_t j = 0; j < 6; ++j) m.add(23 + j, bit(d(104 + j)));
  m.add(29, d(104) + d(105) + d(106) + d(107) + d(108) + d(109) - 1)
      .add(30, d(105) + 2 * d(106) + 3 * d(107) + 4 * d(108) + 5 * d(109) - d(45))
      .zeros(31, kIdleUpper);

  BlockTerms tm(cases, "ECallTerminate", kTerminate);
  // Each minor opens with carried(16) minus its own constant: 9, 10, 11, 12 or 13. Slots 401, 412
  // and 422 store the last three.
  tm.add(0, carried(16) - 9);
  read_registers(tm, {kA0, kA1});
  // After the two reads, terms 19 to 22 tie d(36), d(37), d(45) and d(46) to g cells, and the idle
  // groups follow from 23.
  tm.add(19, d(36) - g(87)).add(20, d(37) - g(86)).add(21, d(45) - g(89)).add(22, d(46) - g(88)).zeros(23, kIdleUpper);
  expect_terms(cases);
}

TEST(ChainTermsECall0, HostReadSetup) {
  std::vector<TermCase> cases;
  BlockTerms r(cases, "ECallHostReadSetup", kReadSetup);
  r.add(0, carried(16) - 10);
  read_registers(r, {kA0, kA1, kA2});
  // Term 31 ties d(74) + d(76) to d(54). Term 42 then splits d(45) as 4·d(78) + d(104); the slot
  // form writes 4·d(78) as t(396).
  r.add(28, d(55)).add(29, d(73) - 1).add(30, d(75) - 1).add(31, d(74) + d(76) - d(54));
  r.memory_write(32, group(3), cycle_pair(3), kA0, write_cycle());
  r.add(39, d(63) - d(74)).add(40, d(64)).add(41, d(77) - 1).add(42, d(45) - 4 * d(78) - d(104));
  // one_hot4 takes six terms (43 to 48: three bits, the three slot-checked sums) and is_zero takes
  // four (49 to 52), so term 53 follows directly.
  r.one_hot4(43, 105, d(104)).is_zero(49, d(78), 109, 110).add(53, d(105) * d(109) - d(111));
  // The rest, after the hand-over to the next part of the chain.
  r.add(54, d(79) - 1).add(55, d(74) - 4 * d(80) - d(112));
  // d(74) is decomposed the same way, as 4·d(80) + d(112), with its one-hot bits at 113 to 116 and
  // its IsZero cells at 117 and 118.
  r.one_hot4(56, 113, d(112)).is_zero(62, d(80), 117, 118);
  r.add(66, d(117) * d(113) - d(119))
      .add(67, d(117) * (d(114) + d(115) + d(116)) - d(120))
      .add(68, (d(106) + d(107) + d(108)) * (1 - d(120)) + d(120) - d(121))
      .zeros(69, {81, 83, 85, 87});
  expect_terms(cases);
}

TEST(ChainTermsECall0, HostWrite) {
  std::vector<TermCase> cases;
  BlockTerms w(cases, "ECallHostWrite", kWrite);
  w.add(0, carried(16) - 11);
  read_registers(w, {kA0, kA1, kA2});
  w.add(28, d(37)).add(29, d(55)).add(30, d(73) - 1).add(31, d(75) - 1).add(32, d(74) + d(76) - d(54));
  w.memory_write(33, group(3), cycle_pair(3), kA0, write_cycle());
  // Each memory_write takes seven terms (33 to 39 here), so the d(74) check lands on 40.
  w.add(40, d(63) - d(74)).add(41, d(64)).zeros(42, {77, 79, 81, 83, 85, 87});
  expect_terms(cases);
}

TEST(ChainTermsECall0, HostReadBytes) {
  std::vector<TermCase> cases;
  BlockTerms r(cases, "ECallHostReadBytes", kReadBytes);
  // Term 2 splits d(91,1) − 1 as 4·d(74) + d(104). For example, d(91,1) = 7 gives d(74) = 1 and
  // d(104) = 2.
  r.add(0, carried(16) - 12).add(1, d(73) - 1).add(2, d(91, 1) - 1 - 4 * d(74) - d(104));
  r.one_hot4(3, 105, d(104)).is_zero(9, d(74), 109, 110);
  r.add(13, d(105) * d(109) - d(111)).add(14, (d(106) + d(107) + d(108)) * d(109) - d(112));
  r.is_zero(15, d(90, 1) - 3, 113, 114).add(19, d(112) * d(113) - d(113) - d(115) + 1);
  r.is_zero(20, d(91, 1) - 1, 116, 117).add(24, bit(d(118))).add(25, bit(d(119)));
  // Half of d(90,1) − d(118) must equal d(119). For example, d(90,1) = 3 takes d(118) = 1 and
  // d(119) = 1.
  r.add(26, inv_pow2(1) * (d(90, 1) - d(118)) - d(119));
  r.memory_read(27, group(0), cycle_pair(0), d(89, 1), read_cycle());
  r.memory_write(36, group(1), cycle_pair(1), d(89, 1), write_cycle());
  // d(119) picks d(36) when zero and d(37) when one. The chosen value is then split into a low
  // part d(82) and a high part d(84)·256.
  r.add(45, d(81) - 1).add(46, d(83) - 1).add(47, d(36) + d(119) * (d(37) - d(36)) - d(82) - 256 * d(84));
  r.add(48, d(85) - 1).add(49, d(87) - 1).add(50, d(45) + d(119) * (d(46) - d(45)) - d(86) - 256 * d(88));
  // Indices 43, 44, 51 and 52 are left to the selected sub-blocks below, so the zeros start at 53.
  r.zeros(53, {47, 52, 56, 61, 69, 71, 75, 77, 79});
  BlockTerms(cases, "ECallHostReadBytes high half", at(kReadBytes, 43)).add(0, d(36) - d(45));
  BlockTerms(cases, "ECallHostReadBytes low half", at(kReadBytes, 44)).add(0, d(37) - d(46));
  BlockTerms(cases, "ECallHostReadBytes high byte", at(kReadBytes, 51)).add(0, d(82) - d(86));
  BlockTerms(cases, "ECallHostReadBytes low byte", at(kReadBytes, 52)).add(0, d(84) - d(88));
  expect_terms(cases);
}

TEST(ChainTermsECall0, HostReadWords) {
  std::vector<TermCase> cases;
  BlockTerms r(cases, "ECallHostReadWords", kReadWords);
  // The word count d(91,1) splits as 4·d(74) + d(104), with no minus one as in ReadBytes. d(74)
  // itself splits again at term 15 as 4·d(76) + d(112).
  r.add(0, carried(16) - 13).add(1, d(73) - 1).add(2, d(91, 1) - 4 * d(74) - d(104));
  r.one_hot4(3, 105, d(104)).is_zero(9, d(74), 109, 110).add(13, d(105) * d(109) - d(111));
  r.add(14, d(75) - 1).add(15, d(74) - 4 * d(76) - d(112));
  r.one_hot4(16, 113, d(112)).is_zero(22, d(76), 117, 118).add(26, d(117) * d(113) - d(119));
  // Word n goes to d89@1 + n, or to 0x3FFFC040 + n where it lies beyond the remaining words.
  const X s[4] = {d(114) + d(115) + d(116), d(115) + d(116), d(116), 0};
  for (size_t n = 0; n < 4; ++n) {
    // When s[n] = 1 the correction vanishes and the address is d(89,1) + n. When s[n] = 0 and
    // d(117) = 1, d(89,1) is replaced by 1073725504, giving 1073725504 + n. s[3] is always 0, so
    // word 3 takes that replacement whenever d(117) = 1.
    const X address = d(89, 1) + static_cast<int>(n) + d(117) * (s[n] - 1) * (d(89, 1) - 1073725504) - d(120 + n);
    // Each word uses eight terms: the address check at 27, 35, 43 or 51, then its write.
    r.add(27 + 8 * n, address);
    r.memory_write(28 + 8 * n, group(n), cycle_pair(n), d(120 + n), write_cycle());
  }
  // The IsZero cells 124 and 125 follow the last write, which ends at 58.
  r.is_zero(59, d(74) - 4 + d(117) * (4 - d(114) - 2 * d(115) - 3 * d(116)), 124, 125);
  r.add(63, d(124) * (1 - d(106) - d(107) - d(108)) - d(126)).zeros(64, {77, 79, 81, 83, 85, 87});
  expect_terms(cases);
}

TEST(ChainTermsECall0, IllegalEcallSharesOneTotal) {
  std::vector<TermCase> cases;
  // Both illegal minors must produce the same 21 terms: −1, d(29), and nineteen zeros at indices 2
  // to 20.
  for (const Path& p : {kIllegal6, kIllegal7}) {
    BlockTerms(cases, "IllegalECall", p)
        .add(0, -1)
        .add(1, d(29))
        .zeros(2, {34, 38, 43, 47, 52, 56, 61, 65, 67, 69, 71, 73, 75, 77, 79, 81, 83, 85, 87});
  }
  expect_terms(cases);
  std::vector<SameCase> same;
  // k stops at 20 because that is the last term each illegal minor defines.
  for (size_t k = 0; k <= 20; ++k) same.push_back({"IllegalECall inner total", at(kIllegal7, k), at(kIllegal6, k)});
  expect_same(same);
}

TEST(ChainTermsECall0, NextStateAndPc) {
  // With the minor selectors taken as 0 or 1, terminate yields 4 and write yields 48. For the read
  // setup, d(119) = 1 with d(121) = 0 gives 13 + 35 = 48, and both at 1 give 13 − 1 + 35 + 1 = 48.
  const X next_state = 4 * d(22) + 48 * d(24) +
                       d(21) * (9 * d(104) + 10 * d(105) + 11 * d(106) + 16 * d(107) + 32 * d(108) + 40 * d(109)) +
                       d(23) * (13 - d(121) + 35 * d(119) + d(119) * d(121)) +
                       d(25) * (13 - d(115) + 35 * d(116) + d(115) * d(116)) +
                       d(26) * (13 - d(124) + 35 * d(126) + d(124) * d(126));
  // For example, d(114) = 1 leaves 3 and d(116) = 1 leaves 1.
  const X words_left = 4 - d(114) - 2 * d(115) - 3 * d(116);
  std::vector<TermCase> cases;
  // The closing terms use indices 317 and up of the arm block, well past its own terms 0 to 13.
  BlockTerms e(cases, "ECall0 closing", {kECall0});
  e.add(317, d(23) * (d(78) + pow2(14) * d(46)) + d(25) * (d(89, 1) + d(113)) +
                 d(26) * (d(89, 1) + 4 - d(117) * words_left) - d(89))
      .add(318, d(23) * d(104) + d(25) * (1 - d(113)) * (d(90, 1) + 1) - d(90))
      .add(319, d(23) * d(74) + d(25) * (d(91, 1) - 1) + d(26) * (d(91, 1) - 16 + 4 * d(117) * words_left) - d(91));
  const int states[] = {4, 48, 16, 32, 40};
  // Each candidate n compares next_state with states[n] at term 320 + 4n, using cells 127 + 2n and
  // 128 + 2n. For example, n = 4 checks 40 at term 336 with cells 135 and 136.
  for (size_t n = 0; n < 5; ++n) e.is_zero(320 + 4 * n, next_state - states[n], 127 + 2 * n, 128 + 2 * n);
  // Term 342 adds four times the number of matched states to carried(14) and splits the sum at
  // 2^16. The overflow d(139) is then carried into term 345. For example, 65534 + 4 = 65538 gives
  // d(138) = 2, d(139) = 1.
  e.add(340, d(137) - 1)
      .add(341, bit(d(139)))
      .add(342, carried(14) + 4 * (d(127) + d(129) + d(131) + d(133) + d(135)) - d(138) - pow2(16) * d(139))
      .add(343, d(140) - 1)
      .add(344, bit(d(142)))
      .add(345, carried(15) + d(139) - d(141) - pow2(16) * d(142));
  expect_terms(cases);
}

// The terms the description reads from scratch slots (or stores in them for later parts).
TEST(ChainTermsECall0, TermsReadFromScratchSlots) {
  // Asserting the bool also forces the static slot registration to be linked and run.
  ASSERT_TRUE(kSlotsRegistered);
  std::vector<TermCase> cases;
  // Repeated indices give alternative slot forms of the same term. Index 0 appears both as t(992)
  // and as d(93) − t(149); both equal d(93) − 2·d(0).
  BlockTerms(cases, "ECall0 slots", {kECall0})
      .add(0, t(992))
      .add(0, d(93) - t(149))
      .add(1, d(95) - t(80))
      .add(2, t(382))
      .add(3, t(282))
      .add(4, t(383))
      .add(5, d(99) - t(151))
      .add(6, t(384))
      .add(7, carried(15) * d(101) - t(385))
      .add(11, t(996));
  BlockTerms(cases, "MachineECall slots", kMachine)
      .add(4, d(30) - d(103) - t(152))
      .add(7, t(198))
      .add(8, d(66) - t(386))
      .add(23, t(388))
      .add(24, t(389))
      .add(25, t(390))
      .add(26, t(391))
      .add(28, t(392));
  BlockTerms(cases, "ECallTerminate slots", kTerminate)
      .add(5, t(402))
      .add(8, t(198))
      .add(9, t(403))
      .add(14, t(404))
      .add(17, t(240))
      .add(18, t(405))
      .add(18, d(68) - t(387));
  BlockTerms(cases, "ECallHostReadSetup slots", kReadSetup)
      .add(5, t(402))
      .add(9, t(403))
      .add(14, t(404))
      .add(18, t(405))
      .add(23, t(406))
      .add(26, t(241))
      .add(27, t(407))
      .add(27, d(70) - t(393))
      .add(29, t(246))
      .add(30, t(247))
      .add(31, t(408))
      .add(34, t(394))
      .add(36, t(409))
      .add(37, t(245))
      .add(38, t(410))
      .add(38, d(72) - t(395))
      .add(39, t(411))
      .add(41, t(248))
      .add(42, d(45) - t(396) - d(104))
      .add(46, t(413))
      .add(47, t(414))
      .add(48, t(415))
      .add(49, t(392))
      .add(50, d(78) * d(110) - t(397))
      .add(52, t(416))
      .add(53, t(417))
      .add(68, t(400) * (1 - d(120)) + d(120) - d(121));
  // Term 54 lies after the hand-over, so it is checked in a block of its own.
  BlockTerms(cases, "ECallHostReadSetup later slots", kReadSetup).add(54, t(249));
  BlockTerms(cases, "ECallHostWrite slots", kWrite)
      .add(0, t(401))
      .run(1, std::vector<size_t>{338, 339, 340}, [](size_t k) { return t(k); })
      .add(5, t(402))
      .add(6, t(341))
      .add(7, t(342))
      .add(8, t(198))
      .add(9, t(403))
      .add(10, t(330))
      .add(11, t(201))
      .add(12, t(331))
      .add(14, t(404))
      .add(15, t(332))
      .add(16, t(333))
      .add(17, t(240))
      .add(18, t(405))
      .run(19, std::vector<size_t>{344, 345, 346}, [](size_t k) { return t(k); })
      .add(23, t(406))
      .add(24, t(347))
      .add(25, t(348))
      .add(26, t(241))
      .add(27, t(407))
      .add(30, t(246))
      .add(31, t(247))
      .add(32, t(408))
      .add(33, t(351))
      .add(35, t(394))
      .add(37, t(409))
      .add(38, t(245))
      .add(39, t(410))
      .add(40, t(411));
  // The shared decomposition of the carried count: one-hot bits and the IsZero of d74.
  for (const Path& p : {kReadBytes, kReadWords}) {
    // ReadBytes and ReadWords lay out d(73) − 1, the one-hot bits of d(104) and the IsZero of
    // d(74) at the same indices 1 to 13. One loop therefore checks both.
    BlockTerms(cases, "carried-count slots", p)
        .add(1, t(246))
        .add(3, t(389))
        .add(4, t(390))
        .add(5, t(391))
        .add(6, t(413))
        .add(7, t(414))
        .add(8, t(415))
        .add(9, t(392))
        .add(10, d(74) * d(110) - t(397))
        .add(12, t(416))
        .add(13, t(417));
  }
  BlockTerms(cases, "ECallHostReadBytes slots", kReadBytes)
      .add(0, t(412))
      .add(14, t(400) * d(109) - d(112))
      .add(15, t(398))
      .add(16, (d(90, 1) - 3) * d(114) - t(418))
      .add(18, t(419))
      .add(24, t(747))
      .add(25, t(748))
      .add(27, t(338))
      .add(34, t(198))
      .add(37, t(201))
      .add(38, t(375))
      .add(41, t(240))
      .add(45, t(219))
      .add(46, t(221))
      .add(47, d(36) + d(119) * (d(37) - d(36)) - d(82) - t(420))
      .add(48, t(223))
      .add(49, t(421));
  // Slot 988 holds d(82) − d(86), the single term of the high-byte sub-block.
  BlockTerms(cases, "ECallHostReadBytes high byte slot", at(kReadBytes, 51)).add(0, t(988));
  BlockTerms(cases, "ECallHostReadWords slots", kReadWords)
      .add(0, t(422))
      .add(14, t(247))
      .add(15, d(74) - t(104) - d(112))
      .add(16, t(398))
      .add(17, t(399))
      .add(18, t(744))
      .add(19, t(745))
      .add(22, t(746))
      .add(30, t(373))
      .add(38, t(375))
      .add(46, t(423))
      .add(54, t(394))
      .add(59, t(749))
      .add(63, d(124) * (1 - t(400)) - d(126));
  // The five state flags come from scattered slots (426, 428, 621, 67, 69), each being the bit of
  // d(127) to d(135).
  BlockTerms(cases, "ECall0 closing slots", {kECall0})
      .add(320, t(426))
      .add(324, t(428))
      .add(328, t(621))
      .add(332, t(67))
      .add(336, t(69))
      .add(340, t(446))
      .add(341, t(3))
      .add(342, t(91) + 4 * (d(127) + d(129) + d(131) + d(133) + d(135)) - t(469))
      .add(344, t(6))
      .add(345, t(94) + d(139) - t(431));
  // All the slot-rewritten cases are checked together with one expect_terms call.
  expect_terms(cases);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
