// The Control0 arm's minors 2 to 7: the end of the user ecall, MRET, suspend, storing the
// memory root, the table rows and the end of the run.
#include <gtest/gtest.h>

#include "circuit-rv32im/constraints/tests/chain_terms/cell_expr.h"

namespace ornix::chain_terms::rv32im {
namespace {

// Control0 is folded into the row at 419; its minors 2 to 7 at 268, 292, 347, 355, 383, 388.
constexpr size_t kControl0 = 419;
// Each Path locates a block in the chain: the Control0 item, then the minor's index inside it.
// BlockTerms, expect_blocks and expect_same all address terms relative to these paths.
const Path kUserEcall{kControl0, 268}, kMret{kControl0, 292}, kSuspend{kControl0, 347}, kStoreRoot{kControl0, 355},
    kTable{kControl0, 383}, kDone{kControl0, 388};
// The two branches of the suspend minor, at its indices 4 and 97. MinorSelectors shows that d(182)
// selects the first and 1 - d(182) the second.
const Path kZeroPc = at(kSuspend, 4), kNonZeroPc = at(kSuspend, 97);
// The two table sub-blocks, at indices 3 and 39 of the table minor. They are selected by d(184)
// and 1 - d(184).
const Path kTable16 = at(kTable, 3), kTable8 = at(kTable, 39);

// The Control0 layout: memory group j on b = 29 + 9j, its cycle look-up on e = 101 + 2j.
size_t group(size_t j) { return 29 + 9 * j; }
// Each group has one cycle look-up pair. For example, j = 2 gives columns 105 and 106, so groups 0
// to 7 cover columns 101 to 116.
size_t cycle_pair(size_t j) { return 101 + 2 * j; }

// The entry counts of groups `from`..7, interleaved: d(29 + 9j), d(34 + 9j).
std::vector<size_t> idle_groups(size_t from) {
  // Two columns per group, so `from` = 2 yields 12 columns: 47, 52, 56, 61, …, 92, 97. That is why
  // MRET's zeros at index 41 are followed by new terms at 53.
  std::vector<size_t> v;
  for (size_t j = from; j < 8; ++j) {
    v.push_back(group(j));
    v.push_back(group(j) + 5);
  }
  return v;
}
// Every second column from `first`, `n` of them (look-up counts).
std::vector<size_t> every_second(size_t first, size_t n) {
  // For example, every_second(121, 30) gives 121, 123, …, 179, filling 30 consecutive indices.
  std::vector<size_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(first + 2 * i);
  return v;
}

// The scratch slots of the memory-argument terms per group: the previous-access count,
// this access's count, the access cycle (read, write), the unchanged halves and the cycle
// look-up; 0 where the description gives no slot.
constexpr size_t kGroupSlots[8][8] = {
    {338, 339, 340, 373, 341, 342, 321, 343}, {330, 201, 331, 375, 332, 333, 322, 334},
    {344, 345, 346, 0, 347, 348, 349, 350},   {351, 197, 352, 0, 353, 354, 355, 356},
    {313, 314, 357, 0, 315, 358, 324, 359},   {360, 249, 361, 0, 362, 301, 325, 363},
    {364, 316, 365, 0, 366, 367, 368, 369},   {370, 317, 318, 0, 319, 320, 371, 372},
};
// The enumerators index the columns of kGroupSlots. Their order matches the `values` array built
// for each group in kSlotsRegistered.
enum GroupSlot { kPrevCount, kCount, kReadCycle, kWriteCycle, kLowSame, kHighSame, kLookupCount, kLookupValue };

// The lambda runs once at static initialisation and registers each slot's stated value with
// SlotTable. TermsReadFromScratchSlots asserts the flag, which ties that registration to the test
// that reads the slots.
const bool kSlotsRegistered = [] {
  auto& slots = SlotTable::instance();
  for (size_t j = 0; j < 8; ++j) {
    const size_t b = group(j), e = cycle_pair(j);
    // These are the same expressions that BlockTerms::memory_head and is_cycle build for group j.
    // kReadCycle is read_cycle() and kWriteCycle is write_cycle(). For j = 0 (b = 29, e = 101),
    // kPrevCount is d(29) + 1.
    const X values[8] = {d(b) + 1,          d(b + 5) - 1,         d(b + 6) - 2 * d(0), d(b + 6) - 2 * d(0) - 1,
                         d(b + 3) - d(b + 7), d(b + 4) - d(b + 8), d(e) - 1,            d(e + 1) + d(b + 2) - d(b + 6) + 1};
    // Zero entries are skipped. Only groups 0 and 1 have a write-cycle slot, and they are the two
    // groups that the non-zero-pc branch writes.
    for (size_t k = 0; k < 8; ++k)
      if (kGroupSlots[j][k] != 0) slots.add(kGroupSlots[j][k], values[k], "Control0 memory groups");
  }
  // Single-slot values. For example, 374 is group 0's address term in the non-zero-pc write
  // (memory_write from index 3 puts it at 3 + 4 = 7), and 376 is group 1's address term at 12 + 4
  // = 16.
  const std::pair<size_t, X> other[] = {
      {328, d(36) - 115},
      {150, carried(16) - 48},
      {329, carried_mode() - 1},
      {291, d(121) - 1},
      {53, bit(d(186))},
      {167, d(123) - 1},
      {54, bit(d(187))},
      {49, bit(d(182))},
      {335, (1 - d(18)) * (d(14, 1) + d(15, 1))},
      {336, (1 - d(18)) * (d(14, 1) + d(15, 1)) * d(182)},
      {213, 1 - d(182)},
      {337, carried(16) - 4},
      {311, carried(16)},
      {374, d(30) - 0x3FFFC084},
      {91, carried(14)},
      {94, carried(15)},
      {376, d(39) - 0x3FFFC085},
      {312, carried_mode()},
      {377, carried(16) - 5},
      {984, d(182) * d(183)},
      {48, bit(d(181))},
      {208, 1 - d(181)},
      {209, 1 - d(184)},
      {378, carried(16) - 6},
      {379, d(181) * d(182)},
      {380, carried(16) - 7},
      {381, (1 - d(18)) * (1 - d(17, 1))},
  };
  for (const auto& [slot, v] : other) slots.add(slot, v, "Control0");
  return true;
}();

// Returns the scratch-slot term for group j's term kind k. The callers only ask for kinds whose
// entry is non-zero for that group; kWriteCycle is requested only for groups 0 and 1.
X slot(size_t j, GroupSlot k) { return t(kGroupSlots[j][k]); }

// The factor 1 - d(18) makes this 0 on the first row. The condition selects the cycle look-up
// sub-block at index 1, and its complement selects the sub-block at index 3.
X done_condition() { return (1 - d(18)) * (1 - d(17, 1)) * (1 - g(16)); }

// Each entry pairs a block's path with the selector that the chain's block there must equal.
TEST(ChainTermsControl0, MinorSelectors) {
  expect_blocks({
      {"Control0 arm", {kControl0}, [](const Cells& c) { return c.data(8); }},
      {"ControlUserECALL", kUserEcall, d(23)},
      {"ControlMRET", kMret, d(24)},
      {"ControlSuspend", kSuspend, d(25)},
      {"zero-pc branch", kZeroPc, d(182)},
      {"zero-pc exit-value sub-block", at(kZeroPc, 89), 1 - g(16)},
      {"non-zero-pc branch", kNonZeroPc, 1 - d(182)},
      {"ControlStoreRoot", kStoreRoot, d(26)},
      {"ControlTable", kTable, d(27)},
      {"16-bit table rows", kTable16, d(184)},
      {"8-bit table rows", kTable8, 1 - d(184)},
      {"ControlDone", kDone, d(28)},
      {"ControlDone cycle look-up", at(kDone, 1), done_condition()},
      {"ControlDone no look-up", at(kDone, 3), 1 - done_condition()},
  });
}

// Covers the end of the user ecall and all of MRET. The first 22 terms of MRET are checked only as
// equal to the user ecall's.
TEST(ChainTermsControl0, UserEcallEndAndMret) {
  std::vector<TermCase> cases;
  // Look-up pairs 2 to 31 are idle (pairs 2 to 6 at 59 to 63, before this part of the chain).
  BlockTerms(cases, "ControlUserECALL idle pairs", kUserEcall).zeros(59, every_second(121, 30));
  BlockTerms mret(cases, "ControlMRET", kMret);
  // MRET's own terms start at 22, right after the 22 terms it shares with the user ecall.
  mret.add(22, d(37) - 12320).add(23, d(36) - 115).add(24, carried(16) - 48).add(25, carried_mode() - 1);
  // The read occupies indices 26 to 34 (nine terms) on group 1 (b = 38, look-up pair 103/104), so
  // the next term is 35.
  mret.memory_read(26, group(1), cycle_pair(1), 0x3FFFC080, read_cycle());
  // Group 1's value halves d(45) and d(46) plus 4 give d(122) and d(124), with carry bits d(186)
  // and d(187). For example, d(45) = 65534 gives 65538 = d(122) + 65536, so d(122) = 2 and the
  // carry is 1.
  mret.add(35, d(121) - 1)
      .add(36, bit(d(186)))
      .add(37, d(45) + 4 - d(122) - 65536 * d(186))
      .add(38, d(123) - 1)
      .add(39, bit(d(187)))
      .add(40, d(46) + d(186) - d(124) - 65536 * d(187));
  // Indices 41 to 52 hold groups 2 to 7, 53 to 58 hold look-up pairs 105 to 115, and 59 to 86 hold
  // columns 125 to 179.
  mret.zeros(41, idle_groups(2)).zeros(53, every_second(cycle_pair(2), 6)).zeros(59, every_second(125, 28));
  expect_terms(cases);
  // MRET and the user ecall begin with the same 22 terms (the fetch at the carried-in pc).
  std::vector<SameCase> same;
  // Each shared term is compared at the same index in the two minors.
  for (size_t k = 0; k < 22; ++k) same.push_back({"shared fetch of MRET and the user ecall", at(kMret, k), at(kUserEcall, k)});
  expect_same(same);
}

TEST(ChainTermsControl0, Suspend) {
  std::vector<TermCase> cases;
  // These four terms are is_zero(0, x, 182, 183) written out, where x is the sum of the carried pc
  // halves. This is what lets the zero-pc branch take d(182) as its selector.
  const X x = (1 - d(18)) * (d(14, 1) + d(15, 1));
  BlockTerms(cases, "ControlSuspend", kSuspend)
      .add(0, bit(d(182)))
      .add(1, x * d(183) + d(182) - 1)
      .add(2, x * d(182))
      .add(3, d(182) * d(183))
      .zeros(136, every_second(117, 32));

  BlockTerms zero(cases, "ControlSuspend zero-pc branch", kZeroPc);
  // From index 1 on, each group's read takes nine indices, so the reads fill 1 to 72 and each
  // group's pair of global checks starts at 73 + 2j.
  zero.add(0, carried(16) - 4);
  for (size_t j = 0; j < 8; ++j) {
    // The read addresses are consecutive: 0x3FFFC090 for group 0 through 0x3FFFC097 for group 7.
    zero.memory_read(1 + 9 * j, group(j), cycle_pair(j), 0x3FFFC090 + static_cast<int>(j), read_cycle());
    // Compares group j's value halves (b + 7, b + 8) with globals 17 + 2j and 18 + 2j. For j = 7
    // these land at indices 87 and 88, just before the sub-block at 89.
    zero.add(73 + 2 * j, d(36 + 9 * j) - g(17 + 2 * j)).add(74 + 2 * j, d(37 + 9 * j) - g(18 + 2 * j));
  }
  // This sub-block is selected by 1 - g(16). Its terms are the negated globals in the order 87,
  // 86, 89, 88.
  BlockTerms(cases, "ControlSuspend exit values", at(kZeroPc, 89)).add(0, -g(87)).add(1, -g(86)).add(2, -g(89)).add(3, -g(88));

  BlockTerms other(cases, "ControlSuspend non-zero-pc branch", kNonZeroPc);
  // Term 1 factors as (d181 - 4)(d181 - 48), since 4·48 = 192 and 4 + 48 = 52. With d181 = 4, term
  // 2 is 549072525 - 549072524 - g(16), so g(16) = 1 there.
  other.add(0, carried(16) - d(181))
      .add(1, sq(d(181)) - 52 * d(181) + 192)
      .add(2, 549072525 - 137268131 * d(181) - g(16));
  // Each write takes seven indices: group 0 uses 3 to 9, and group 1 uses 12 to 18. Between them,
  // group 0's value halves are set to the carried pc halves, and after group 1 its halves are set
  // to the carried mode and 0.
  other.memory_write(3, group(0), cycle_pair(0), 0x3FFFC084, write_cycle());
  other.add(10, d(36) - carried(14)).add(11, d(37) - carried(15));
  other.memory_write(12, group(1), cycle_pair(1), 0x3FFFC085, write_cycle());
  other.add(19, d(45) - carried_mode()).add(20, d(46));
  // Indices 21 to 32 hold idle groups 2 to 7, and 33 to 38 hold look-up pairs 105 to 115.
  other.zeros(21, idle_groups(2)).zeros(33, every_second(cycle_pair(2), 6));
  expect_terms(cases);
}

TEST(ChainTermsControl0, StoreRoot) {
  std::vector<TermCase> cases;
  BlockTerms root(cases, "ControlStoreRoot", kStoreRoot);
  root.add(0, carried(16) - 5);
  for (size_t j = 0; j < 8; ++j) {
    // memory_access takes seven indices per group, so group j uses 1 + 7j to 7 + 7j and group 7
    // ends at 56. The addresses run from 0x43FFFFF8 upward.
    root.memory_access(1 + 7 * j, group(j), cycle_pair(j), 0x43FFFFF8 + static_cast<int>(j), read_cycle());
    // Group j's unchanged halves (b + 3, b + 4) must equal globals 70 + 2j and 71 + 2j.
    root.add(57 + 2 * j, d(32 + 9 * j) - g(70 + 2 * j)).add(58 + 2 * j, d(33 + 9 * j) - g(71 + 2 * j));
  }
  root.zeros(73, every_second(117, 32));
  expect_terms(cases);
}

TEST(ChainTermsControl0, TableRows) {
  std::vector<TermCase> cases;
  // The block's term 1 ties d(183) to the carried pc low half. Its zeros take indices 75 to 90 for
  // all eight groups and 91 to 98 for look-up pairs 101 to 115.
  BlockTerms(cases, "ControlTable", kTable)
      .add(0, carried(16) - 6)
      .add(1, carried(14) - d(183))
      .add(2, carried_mode() - d(184))
      .zeros(75, idle_groups(0))
      .zeros(91, every_second(cycle_pair(0), 8));
  // The two table sub-blocks: values from `values`, the last-row check against W, the other
  // sixteen pairs idle.
  struct Table {
    const char* where;
    Path block;
    size_t values, idle;
    int w;
  };
  // The 16-bit rows read columns 118, 120, …, 148 and leave 149 to 179 idle. The 8-bit rows read
  // columns 150 to 180 and leave 117 to 147 idle.
  for (const Table& tb : {Table{"16-bit table rows", kTable16, 118, 149, 65520},
                          Table{"8-bit table rows", kTable8, 150, 117, 240}}) {
    BlockTerms rows(cases, tb.where, tb.block);
    // Row j holds d(183) + j, so a sub-block covers 16 consecutive values starting at d(183).
    for (size_t j = 0; j < 16; ++j) rows.add(j, d(tb.values + 2 * j) - d(183) - static_cast<int>(j));
    // Terms 16 to 19 equal is_zero(16, d(183) - w, 181, 182), so d(181) flags d(183) = w. The last
    // value is then 65520 + 15 = 65535 for the 16-bit rows or 240 + 15 = 255 for the 8-bit rows.
    rows.add(16, bit(d(181)))
        .add(17, d(182) * d(183) + d(181) - tb.w * d(182) - 1)
        .add(18, d(181) * d(183) - tb.w * d(181))
        .add(19, d(181) * d(182))
        .zeros(20, every_second(tb.idle, 16));
  }
  expect_terms(cases);
}

TEST(ChainTermsControl0, Done) {
  std::vector<TermCase> cases;
  // Index 0 is followed by the sub-blocks at 1 and 3. The zeros then fill 4 to 19 for the eight
  // groups and 20 to 58 for columns 103, 105, …, 179.
  BlockTerms(cases, "ControlDone", kDone)
      .add(0, carried(16) - 7)
      .zeros(4, idle_groups(0))
      .zeros(20, every_second(103, 39));
  // This sub-block is selected by done_condition(). Its second term ties look-up column 102 to
  // d(0) - g(53).
  BlockTerms(cases, "ControlDone cycle look-up", at(kDone, 1)).add(0, d(101) - 1).add(1, d(102) - d(0) + g(53));
  BlockTerms(cases, "ControlDone no look-up", at(kDone, 3)).add(0, d(101));
  expect_terms(cases);
}

// Where the description says a term is read from a scratch slot, the slot's stated value is
// the term (or its factor or summand).
TEST(ChainTermsControl0, TermsReadFromScratchSlots) {
  ASSERT_TRUE(kSlotsRegistered);
  std::vector<TermCase> cases;
  for (size_t j = 0; j < 8; ++j) {
    // Follows the memory_read layout from s = 1 + 9j. Offsets 3 and 4 (the constant 0 and the
    // address) have no slot, so s + 3 and s + 4 are skipped.
    BlockTerms(cases, "zero-pc read slots", kZeroPc)
        .add(1 + 9 * j, slot(j, kPrevCount))
        .add(2 + 9 * j, slot(j, kCount))
        .add(3 + 9 * j, slot(j, kReadCycle))
        .add(6 + 9 * j, slot(j, kLowSame))
        .add(7 + 9 * j, slot(j, kHighSame))
        .add(8 + 9 * j, slot(j, kLookupCount))
        .add(9 + 9 * j, slot(j, kLookupValue));
    // Follows the memory_access layout from s = 1 + 7j. It has no unchanged-halves terms, so the
    // look-up terms sit at s + 5 and s + 6.
    BlockTerms(cases, "store-root access slots", kStoreRoot)
        .add(1 + 7 * j, slot(j, kPrevCount))
        .add(2 + 7 * j, slot(j, kCount))
        .add(3 + 7 * j, slot(j, kReadCycle))
        .add(6 + 7 * j, slot(j, kLookupCount))
        .add(7 + 7 * j, slot(j, kLookupValue));
  }
  BlockTerms other(cases, "non-zero-pc write slots", kNonZeroPc);
  // Only groups 0 and 1 are written in this branch, at s = 3 and s = 12.
  for (size_t j = 0; j < 2; ++j) {
    const size_t s = 3 + 9 * j;
    other.add(s, slot(j, kPrevCount)).add(s + 1, slot(j, kCount)).add(s + 2, slot(j, kWriteCycle));
    other.add(s + 5, slot(j, kLookupCount)).add(s + 6, slot(j, kLookupValue));
  }
  // Slot 311 holds carried(16), slots 374 and 376 hold the two write addresses, slots 91 and 94
  // hold the carried pc halves, and slot 312 holds the carried mode.
  other.add(0, t(311) - d(181)).add(7, t(374)).add(10, d(36) - t(91)).add(11, d(37) - t(94)).add(16, t(376));
  other.add(19, d(45) - t(312));
  BlockTerms(cases, "zero-pc slots", kZeroPc).add(0, t(337));
  BlockTerms(cases, "MRET slots", kMret)
      .add(23, t(328))
      .add(24, t(150))
      .add(25, t(329))
      .add(26, slot(1, kPrevCount))
      .add(27, slot(1, kCount))
      .add(28, slot(1, kReadCycle))
      .add(31, slot(1, kLowSame))
      .add(32, slot(1, kHighSame))
      .add(33, slot(1, kLookupCount))
      .add(34, slot(1, kLookupValue))
      .add(35, t(291))
      .add(36, t(53))
      .add(38, t(167))
      .add(39, t(54));
  // Slot 335 holds x from the Suspend test, so term 1 is its IsZero inverse term. Slot 984 is
  // d(182)·d(183).
  BlockTerms(cases, "ControlSuspend slots", kSuspend)
      .add(0, t(49))
      .add(1, t(335) * d(183) + d(182) - 1)
      .add(2, t(336))
      .add(3, t(984));
  BlockTerms(cases, "ControlStoreRoot slots", kStoreRoot).add(0, t(377));
  BlockTerms(cases, "ControlTable slots", kTable).add(0, t(378));
  for (const Path& p : {kTable16, kTable8}) {
    const int w = p == kTable16 ? 65520 : 240;
    // Since slot 208 holds 1 - d(181), d(182)·(d(183) - w) - (1 - d(181)) expands to the TableRows
    // term 17.
    BlockTerms(cases, "table row slots", p).add(16, t(48)).add(17, d(182) * (d(183) - w) - t(208)).add(19, t(379));
  }
  BlockTerms(cases, "ControlDone slots", kDone).add(0, t(380));
  expect_terms(cases);
  // Slots 213 and 209 hold the complements 1 - d(182) and 1 - d(184). Slot 381 holds the first two
  // factors of done_condition().
  expect_blocks({
      {"non-zero-pc branch from its slot", kNonZeroPc, t(213)},
      {"8-bit table rows from its slot", kTable8, t(209)},
      {"ControlDone cycle look-up from its slot", at(kDone, 1), t(381) * (1 - g(16))},
  });
}

}  // namespace
}  // namespace ornix::chain_terms::rv32im
