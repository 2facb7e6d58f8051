// The end of the Poseidon0 arm: the paging step's last mode and idle columns, and minor 7,
// which turns eight state elements into canonical words (FieldToWord), writes them to
// consecutive words and carries the state registers over.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Poseidon0 at 421; the paging step at 415 with its mode 5 at 190; minor 7 at 416.
constexpr size_t kPoseidon0 = 421;
// Paths of the paging step and minor 7, both children of Poseidon0.
const Path kPaging{kPoseidon0, 415}, kWriteOut{kPoseidon0, 416};
// Mode 5 is the paging step's last state branch, at child 190, and it is selected by data[203].
const Path kMode5 = at(kPaging, 190);

// First column of instance i's nine-column group; for example, instance 2 starts at 86.
size_t group(size_t i) { return 68 + 9 * i; }
// First of instance i's two-column pair, from 140 to 154.
size_t cycle_pair(size_t i) { return 140 + 2 * i; }
// Instance i's FieldToWord flag, data[196+i]. It selects the top block when 1 and the below-top
// block when 0.
X flag(size_t i) { return d(196 + i); }

// The scratch slots the write-out reads, per instance i: the flag's bit check and complement,
// the two FieldToWord ones (instances 1 to 7), and the memory write's terms.
constexpr size_t kBitSlot[8] = {472, 563, 473, 470, 471, 570, 433, 602};
constexpr size_t kNotSlot[8] = {536, 565, 566, 568, 569, 571, 434, 603};
constexpr size_t kOne0Slot[8] = {0, 578, 581, 584, 588, 592, 596, 600};
constexpr size_t kOne1Slot[8] = {0, 562, 179, 585, 589, 593, 597, 601};
constexpr size_t kPrevCountSlot[8] = {561, 477, 484, 436, 495, 499, 522, 529};
constexpr size_t kCountSlot[8] = {246, 478, 485, 437, 324, 441, 445, 530};
constexpr size_t kCycleSlot[8] = {576, 579, 582, 586, 590, 594, 598, 604};
constexpr size_t kAddressSlot[8] = {577, 580, 583, 587, 591, 595, 599, 605};
constexpr size_t kLookupCountSlot[8] = {309, 482, 489, 493, 497, 519, 526, 534};
constexpr size_t kLookupValueSlot[8] = {476, 483, 490, 494, 498, 520, 527, 535};
// The carried registers d29..d34, d39 and the 24 state elements: their unchanged-value slots.
constexpr size_t kCarrySlot[6] = {538, 539, 540, 541, 542, 543};
// For j < 8 the slot is 606+j; otherwise it is 545+(j-8). For example, j = 8 gives 545 and j = 23
// gives 560.
size_t state_slot(size_t j) { return j < 8 ? 606 + j : 545 + (j - 8); }

const bool kSlotsRegistered = [] {
  auto& slots = SlotTable::instance();
  const char* where = "Poseidon0 write-out";
  for (size_t j = 0; j < 6; ++j) slots.add(513 + j, -d(58 + j), where);
  for (size_t i = 0; i < 8; ++i) {
    const size_t b = group(i), e = cycle_pair(i);
    slots.add(kBitSlot[i], bit(flag(i)), where);
    slots.add(kNotSlot[i], 1 - flag(i), where);
    if (i > 0) {
      slots.add(kOne0Slot[i], d(156 + 4 * i) - 1, where);
      slots.add(kOne1Slot[i], d(157 + 4 * i) - 1, where);
    }
    slots.add(kPrevCountSlot[i], d(b) + 1, where);
    slots.add(kCountSlot[i], d(b + 5) - 1, where);
    slots.add(kCycleSlot[i], d(b + 6) - 2 * d(0) - 1, where);
    slots.add(kAddressSlot[i], d(b + 1) - d(30, 1) - static_cast<int>(i), where);
    slots.add(kLookupCountSlot[i], d(e) - 1, where);
    slots.add(kLookupValueSlot[i], d(e + 1) + d(b + 2) - d(b + 6) + 1, where);
  }
  for (size_t j = 0; j < 6; ++j) slots.add(kCarrySlot[j], d(29 + j, 1) - d(29 + j), where);
  slots.add(447, -d(36), where);
  slots.add(509, -d(37), where);
  slots.add(510, -d(38), where);
  slots.add(544, d(39, 1) - d(39), where);
  for (size_t j = 0; j < 24; ++j) slots.add(state_slot(j), d(40 + j, 1) - d(40 + j), where);
  // Slot 967 holds 48 - data[35], which minor 7 reads as item 150.
  slots.add(967, 48 - d(35), where);
  return true;
}();

// Each of the eight instances has two nested blocks, at 18i+4 and 18i+7, gated by the flag and its
// complement.
TEST(ChainTermsPoseidon0WriteOut, Selectors) {
  std::vector<BlockCase> cases{
      {"PoseidonPaging", kPaging, d(27)},
      {"PoseidonPaging mode 5", kMode5, d(203)},
      {"Poseidon0 minor 7", kWriteOut, d(28)},
  };
  for (size_t i = 0; i < 8; ++i) {
    cases.push_back({"FieldToWord at the top", at(kWriteOut, 18 * i + 4), flag(i)});
    cases.push_back({"FieldToWord below the top", at(kWriteOut, 18 * i + 7), 1 - flag(i)});
  }
  expect_blocks(cases);
}

// Mode 5's items 29 to 34 negate data[58..63]. The paging step's idle items run as follows: 226 to
// 241 are the group's first and sixth columns, 242 to 249 are the pair's first column, 250 is
// data[158], and 251 to 271 are triples from data[160+4i].
TEST(ChainTermsPoseidon0WriteOut, PagingEnd) {
  std::vector<TermCase> cases;
  BlockTerms mode5(cases, "PoseidonPaging mode 5", kMode5);
  for (size_t j = 0; j < 6; ++j) mode5.add(29 + j, -d(58 + j));
  BlockTerms paging(cases, "PoseidonPaging idle columns", kPaging);
  for (size_t i = 0; i < 8; ++i) {
    paging.add(226 + 2 * i, d(group(i))).add(227 + 2 * i, d(group(i) + 5)).add(242 + i, d(cycle_pair(i)));
  }
  paging.add(250, d(158));
  for (size_t i = 0; i < 7; ++i) {
    paging.add(251 + 3 * i, d(160 + 4 * i)).add(252 + 3 * i, d(161 + 4 * i)).add(253 + 3 * i, d(162 + 4 * i));
  }
  expect_terms(cases);
  expect_ext_terms({{"PoseidonPaging mode 5 extension register", at(kMode5, 35), ext_data(64)}});
}

// Per instance, items k to k+17 hold: two columns equal to one, the word relation, the flag's bit
// check, the two blocks at k+4 and k+7, a memory write from k+9, and zeros at k+16 and k+17. After
// the records come carried registers at 144 to 149, data[35] to data[39] at 150 to 154, state at
// 155 to 178, D at 179, and 180 and 181.
TEST(ChainTermsPoseidon0WriteOut, FieldToWordAndWrites) {
  std::vector<TermCase> cases;
  BlockTerms m(cases, "Poseidon0 minor 7", kWriteOut);
  for (size_t i = 0; i < 8; ++i) {
    const size_t k = 18 * i;
    const X x = d(56 + i, 1), lo = d(75 + 9 * i), hi = d(76 + 9 * i);
    m.add(k, d(156 + 4 * i) - 1).add(k + 1, d(157 + 4 * i) - 1).add(k + 2, hi - 30720 * lo + 30720 * x);
    m.add(k + 3, bit(flag(i)));
    m.memory_write(k + 9, group(i), cycle_pair(i), d(30, 1) + static_cast<int>(i), write_cycle());
    m.add(k + 16, 0).add(k + 17, 0);
    BlockTerms(cases, "FieldToWord at the top", at(kWriteOut, k + 4))
        .add(0, lo)
        .add(1, d(158 + 4 * i) - 1)
        .add(2, hi + d(159 + 4 * i) - 30720);
    BlockTerms(cases, "FieldToWord below the top", at(kWriteOut, k + 7))
        .add(0, d(158 + 4 * i) - 1)
        .add(1, hi + d(159 + 4 * i) - 30719);
  }
  for (size_t j = 0; j < 6; ++j) m.add(144 + j, d(29 + j, 1) - d(29 + j));
  m.add(150, 48 - d(35)).add(151, -d(36)).add(152, -d(37)).add(153, -d(38)).add(154, d(39, 1) - d(39));
  for (size_t j = 0; j < 24; ++j) m.add(155 + j, d(40 + j, 1) - d(40 + j));
  m.add(180, d(188)).add(181, d(190));
  expect_terms(cases);
  expect_ext_terms({{"Poseidon0 minor 7 extension register", at(kWriteOut, 179), ext_data(64)}});
}

// The terms the description reads from scratch slots, at the indices it names.
TEST(ChainTermsPoseidon0WriteOut, TermsReadFromScratchSlots) {
  // Fails early if the registration lambda did not produce true.
  ASSERT_TRUE(kSlotsRegistered);
  std::vector<TermCase> cases;
  BlockTerms mode5(cases, "mode 5 slots", kMode5);
  for (size_t j = 0; j < 6; ++j) mode5.add(29 + j, t(513 + j));
  BlockTerms m(cases, "minor 7 slots", kWriteOut);
  for (size_t i = 0; i < 8; ++i) {
    const size_t k = 18 * i;
    if (i > 0) m.add(k, t(kOne0Slot[i])).add(k + 1, t(kOne1Slot[i]));
    m.add(k + 3, t(kBitSlot[i]))
        .add(k + 9, t(kPrevCountSlot[i]))
        .add(k + 10, t(kCountSlot[i]))
        .add(k + 11, t(kCycleSlot[i]))
        .add(k + 13, t(kAddressSlot[i]))
        .add(k + 14, t(kLookupCountSlot[i]))
        .add(k + 15, t(kLookupValueSlot[i]));
  }
  for (size_t j = 0; j < 6; ++j) m.add(144 + j, t(kCarrySlot[j]));
  m.add(150, t(967)).add(151, t(447)).add(152, t(509)).add(153, t(510)).add(154, t(544));
  for (size_t j = 0; j < 24; ++j) m.add(155 + j, t(state_slot(j)));
  expect_terms(cases);
  std::vector<BlockCase> conditions;
  // Only the below-top block's condition, 1 - flag, is read from a slot.
  for (size_t i = 0; i < 8; ++i) conditions.push_back({"FieldToWord condition slot", at(kWriteOut, 18 * i + 7), t(kNotSlot[i])});
  expect_blocks(conditions);
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
