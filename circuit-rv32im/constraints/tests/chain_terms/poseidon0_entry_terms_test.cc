// The Poseidon0 arm's own terms, its entry (a zero pc starts a fresh state; otherwise a0 to a3
// are read and give the state's controls) and the start of its consecutive-word read.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Poseidon0 is folded into the row at 421; its entry at 3 with the zero-pc branch at 4 and the
// register branch at 52, the consecutive-word read (minor 1) at 176.
constexpr size_t kPoseidon0 = 421;
const Path kEntry{kPoseidon0, 3}, kRead{kPoseidon0, 176};
const Path kZeroPc = at(kEntry, 4), kRegisters = at(kEntry, 52);

// The Poseidon0 layout: memory group j on b = 68 + 9j, its cycle look-up on e = 140 + 2j.
size_t group(size_t j) { return 68 + 9 * j; }
size_t cycle_pair(size_t j) { return 140 + 2 * j; }

constexpr int kA0 = 1073725450, kA1 = 1073725451, kA2 = 1073725452, kA3 = 1073725453;

// The extension register data[64..67].
XE ext_register() { return ext_data(64); }
// A word from its 16-bit halves as a word address: lo/4 + 2^14·hi.
X word_address(size_t lo) { return konst(-503316480) * d(lo) + pow2(14) * d(lo + 1); }

// The scratch slots the entry and the consecutive-word read take their terms from.
const bool kSlotsRegistered = [] {
  auto& slots = SlotTable::instance();
  const char* where = "Poseidon0 entry";
  const std::pair<size_t, X> values[] = {
      {311, carried(16)},
      {312, carried_mode()},
      {432, d(195) - 2 * d(0) - 1},
      {433, bit(d(202))},
      {434, 1 - d(202)},
      {335, (1 - d(18)) * (d(14, 1) + d(15, 1))},
      {506, -d(29)},
      {507, -d(30)},
      {572, 1 - d(32)},
      {573, 1 - d(33)},
      {574, 1 - d(34)},
      {508, -d(34)},
      {447, -d(36)},
      {509, -d(37)},
      {510, -d(38)},
      {511, -d(56)},
      {512, -d(57)},
      {561, d(68) + 1},
      {246, d(73) - 1},
      {474, d(71) - d(75)},
      {475, d(72) - d(76)},
      {986, d(74) - 1},
      {309, d(140) - 1},
      {476, d(70) - d(74) + d(141) + 1},
      {477, d(77) + 1},
      {478, d(82) - 1},
      {479, d(83) - 2 * d(0)},
      {480, d(80) - d(84)},
      {481, d(81) - d(85)},
      {482, d(142) - 1},
      {483, d(79) - d(83) + d(143) + 1},
      {484, d(86) + 1},
      {485, d(91) - 1},
      {486, d(92) - 2 * d(0)},
      {487, d(89) - d(93)},
      {488, d(90) - d(94)},
      {489, d(144) - 1},
      {490, d(88) - d(92) + d(145) + 1},
      {436, d(95) + 1},
      {437, d(100) - 1},
      {491, d(101) - 2 * d(0)},
      {438, d(98) - d(102)},
      {492, d(99) - d(103)},
      {493, d(146) - 1},
      {494, d(97) - d(101) + d(147) + 1},
      {495, d(104) + 1},
      {324, d(109) - 1},
      {496, d(110) - 2 * d(0)},
      {439, d(107) - d(111)},
      {440, d(108) - d(112)},
      {497, d(148) - 1},
      {498, d(106) - d(110) + d(149) + 1},
      {499, d(113) + 1},
      {441, d(118) - 1},
      {442, d(119) - 2 * d(0)},
      {536, 1 - d(196)},
      {566, 1 - d(198)},
      {568, 1 - d(199)},
      {569, 1 - d(200)},
      {472, bit(d(196))},
      {473, bit(d(198))},
      {470, bit(d(199))},
      {471, bit(d(200))},
      {537, d(196) * d(197)},
      {464, d(75) + pow2(16) * d(76)},
      {465, d(84) + pow2(16) * d(85)},
      {466, d(93) + pow2(16) * d(94)},
      {467, d(102) + pow2(16) * d(103)},
      {468, d(111) + pow2(16) * d(112)},
      {286, d(110) - 1},
      {435, d(92) - 1},
      {703, d(30, 1) + 3},
      {443, d(30, 1) + 5},
  };
  for (const auto& [slot, v] : values) slots.add(slot, v, where);
  for (size_t j = 0; j < 10; ++j) slots.add(448 + j, -d(40 + j), where);
  for (size_t j = 0; j < 6; ++j) slots.add(458 + j, -d(50 + j), where);
  for (size_t j = 0; j < 6; ++j) slots.add(513 + j, -d(58 + j), where);
  const size_t address_slots[] = {577, 580, 583, 587, 591};
  for (size_t j = 0; j < 5; ++j) slots.add(address_slots[j], d(69 + 9 * j) - d(30, 1) - static_cast<int>(j), where);
  return true;
}();

// The slot of -d(40 + j), the zeroed state element j.
size_t zero_state_slot(size_t j) { return j < 10 ? 448 + j : j < 16 ? 458 + (j - 10) : j < 18 ? 511 + (j - 16) : 513 + (j - 18); }

TEST(ChainTermsPoseidon0Entry, Selectors) {
  expect_blocks({
      {"Poseidon0 arm", {kPoseidon0}, d(10)},
      {"PoseidonEntry", kEntry, d(21)},
      {"zero-pc entry", kZeroPc, d(202)},
      {"register entry", kRegisters, 1 - d(202)},
      {"consecutive-word read", kRead, d(22)},
  });
}

TEST(ChainTermsPoseidon0Entry, OwnTermsAndEntry) {
  std::vector<TermCase> cases;
  BlockTerms(cases, "Poseidon0", {kPoseidon0})
      .add(0, d(193) - 2 * d(0))
      .add(1, d(195) - 2 * d(0) - 1)
      .add(2, carried(16) - 16 - d(20));
  std::vector<size_t> idle{104, 109, 113, 118, 122, 127, 131, 136, 148, 150, 152, 154};
  for (size_t c = 156; c < 188; c += 4) idle.insert(idle.end(), {c, c + 1, c + 2});
  idle.insert(idle.end(), {188, 190});
  BlockTerms(cases, "PoseidonEntry", kEntry).is_zero(0, (1 - d(18)) * (d(14, 1) + d(15, 1)), 202, 203).zeros(135, idle);

  const X f = carried_mode();
  BlockTerms zero(cases, "zero-pc entry", kZeroPc);
  zero.add(0, -d(29))
      .add(1, -d(30))
      .add(2, 648719019 * f - d(31) + 1140850688)
      .add(3, 1 - d(32))
      .add(4, 1 - d(33))
      .add(5, 1 - d(34))
      .add(6, 22 - d(35))
      .add(7, -d(36))
      .add(8, -d(37))
      .add(9, -d(38))
      .add(10, f - d(39));
  for (size_t j = 0; j < 24; ++j) zero.add(11 + j, -d(40 + j));
  zero.zeros(36, {68, 73, 77, 82, 86, 91, 95, 100, 140, 142, 144, 146});

  BlockTerms regs(cases, "register entry", kRegisters);
  const int registers[] = {kA0, kA1, kA2, kA3};
  for (size_t j = 0; j < 4; ++j) regs.memory_read(9 * j, group(j), cycle_pair(j), registers[j], read_cycle());
  regs.is_zero(36, word_address(75), 196, 197)
      .add(40, bit(d(198)))
      .add(41, bit(d(199)))
      .add(42, d(103) - pow2(15) * d(198) - pow2(14) * d(199))
      .is_zero(43, d(102), 200, 201)
      .add(47, 1 - d(196) - d(29))
      .add(48, word_address(75) - d(30))
      .add(49, word_address(93) - d(31))
      .add(50, d(198) - d(32))
      .add(51, d(199) - d(33))
      .add(52, -d(34))
      .add(53, 17 + d(196) + 31 * d(200) - d(196) * d(200) - d(35))
      .add(54, -d(36))
      .add(55, word_address(84) - d(37))
      .add(56, d(102) - d(38))
      .add(57, f - d(39));
  for (size_t j = 0; j < 24; ++j) regs.add(58 + j, -d(40 + j));
  expect_terms(cases);

  // The extension register is 0 in both branches: a full extension term.
  expect_ext_terms({
      {"zero-pc entry extension register", at(kZeroPc, 35), ext_register()},
      {"register entry extension register", at(kRegisters, 82), ext_register()},
  });
}

TEST(ChainTermsPoseidon0Entry, ConsecutiveWordReadStart) {
  std::vector<TermCase> cases;
  BlockTerms r(cases, "consecutive-word read", kRead);
  for (size_t j = 0; j < 5; ++j)
    r.memory_read(9 * j, group(j), cycle_pair(j), d(30, 1) + static_cast<int>(j), read_cycle());
  r.add(45, d(113) + 1).add(46, d(118) - 1);
  expect_terms(cases);
  // Its first four terms are the register entry's (one shared partial sum).
  std::vector<SameCase> same;
  for (size_t k = 0; k < 4; ++k) same.push_back({"shared start of the reads", at(kRead, k), at(kRegisters, k)});
  expect_same(same);
}

// The terms the description takes from scratch slots, at the terms that use them.
TEST(ChainTermsPoseidon0Entry, TermsReadFromScratchSlots) {
  ASSERT_TRUE(kSlotsRegistered);
  std::vector<TermCase> cases;
  BlockTerms(cases, "Poseidon0 slots", {kPoseidon0}).add(1, t(432)).add(2, t(311) - 16 - d(20));
  BlockTerms(cases, "PoseidonEntry slots", kEntry)
      .add(0, t(433))
      .add(1, t(335) * d(203) - t(434))
      .add(2, t(335) * d(202));
  BlockTerms zero(cases, "zero-pc entry slots", kZeroPc);
  zero.add(0, t(506)).add(1, t(507)).add(3, t(572)).add(4, t(573)).add(5, t(574));
  zero.add(7, t(447)).add(8, t(509)).add(9, t(510)).add(10, t(312) - d(39));
  for (size_t j = 0; j < 24; ++j) zero.add(11 + j, t(zero_state_slot(j)));
  // The memory reads of groups 0 to 3, shared by the register entry and the consecutive-word
  // read (which has its own address terms).
  const std::pair<size_t, size_t> reads[] = {
      {0, 561},  {1, 246},  {5, 474},  {6, 475},  {7, 309},  {8, 476},  {9, 477},  {10, 478},
      {11, 479}, {14, 480}, {15, 481}, {16, 482}, {17, 483}, {18, 484}, {19, 485}, {20, 486},
      {23, 487}, {24, 488}, {25, 489}, {26, 490}, {27, 436}, {28, 437}, {29, 491}, {32, 438},
      {33, 492}, {34, 493}, {35, 494}};
  for (const Path& p : {kRegisters, kRead}) {
    BlockTerms b(cases, "memory read slots", p);
    for (const auto& [k, slot] : reads) b.add(k, t(slot));
  }
  BlockTerms regs(cases, "register entry slots", kRegisters);
  regs.add(36, t(472)).add(39, t(537)).add(40, t(473)).add(41, t(470)).add(43, t(471));
  regs.add(44, d(102) * d(201) - t(569)).add(47, t(536) - d(29)).add(52, t(508)).add(54, t(447)).add(57, t(312) - d(39));
  for (size_t j = 0; j < 10; ++j) regs.add(58 + j, t(448 + j));
  BlockTerms read(cases, "consecutive-word read slots", kRead);
  const size_t address_slots[] = {577, 580, 583, 587, 591};
  for (size_t j = 0; j < 5; ++j) read.add(4 + 9 * j, t(address_slots[j]));
  read.add(36, t(495)).add(37, t(324)).add(38, t(496)).add(41, t(439)).add(42, t(440));
  read.add(43, t(497)).add(44, t(498)).add(45, t(499)).add(46, t(441));
  read.add(47, t(442));  // continued by the next part from its slot
  expect_terms(cases);
  expect_blocks({{"register entry from its slot", kRegisters, t(434)}});
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
