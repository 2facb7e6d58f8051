// Every arm's argument entries, resolved through the generated Top layout, are the data
// columns the circuit's arms write them in: count cell first, then the fields.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-rv32im/components/accum/arm_accum.h"
#include "circuit-rv32im/components/accum/tests/accum_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

using Cells = std::vector<uint16_t>;  // count, then fields
using K = TermKind;

// One expected argument term: its kind, and the data columns of its count entry followed by its
// field entries, compared in this order against the resolved layout.
struct Expected {
  K kind;
  Cells cells;
};

Expected u8(uint16_t c, uint16_t v) { return {K::U8, {c, v}}; }
Expected u16(uint16_t c, uint16_t v) { return {K::U16, {c, v}}; }
Expected cyc(uint16_t c, uint16_t v) { return {K::Cycle, {c, v}}; }
// The cells are in entry order (count, address, cycle, low, high), so the address column can sit
// before the count column, as in mem(55, 54, ...).
Expected mem(uint16_t c, uint16_t a, uint16_t cy, uint16_t lo, uint16_t hi) { return {K::Mem, {c, a, cy, lo, hi}}; }
// The two entries of a transaction whose cells run from b: count b, address b + 1, then
// cycle, low, high of the previous access and, from b + 5, count, cycle, low, high of this one.
void txn_at(std::vector<Expected>& out, uint16_t b) {
  out.push_back(mem(b, b + 1, b + 2, b + 3, b + 4));
  out.push_back(mem(b + 5, b + 1, b + 6, b + 7, b + 8));
}

// The five half-word lookups on columns 29 to 38 come last because the arm lists them after its
// other terms; the test compares by position, not by column.
std::vector<Expected> misc() {
  return {u16(39, 40),  u16(42, 43), u16(45, 46), u16(48, 49), mem(55, 54, 56, 57, 58), mem(59, 54, 60, 61, 62),
          cyc(63, 64),  cyc(65, 66), cyc(67, 68), u16(86, 87), u16(90, 91), mem(93, 92, 94, 95, 96),
          mem(97, 92, 98, 99, 100), cyc(101, 102), mem(103, 104, 105, 106, 107), mem(108, 104, 109, 110, 111),
          mem(112, 113, 114, 115, 116), mem(117, 113, 118, 119, 120), cyc(121, 122), cyc(123, 124),
          u16(29, 30), u16(31, 32), u16(33, 34), u16(35, 36), u16(37, 38)};
}

// Mul0 and Div0 share their frame; `shift` moves the input and write-back columns and
// `u16s`/`u8s` give the minor-operation lookups from column 29.
std::vector<Expected> muldiv(uint16_t cycle, uint16_t in, uint16_t u16s, uint16_t u8s, uint16_t wr) {
  // Mul0, muldiv(67, 88, 6, 13, 156), traced: cycle entries on 67..70, half-words at 88/89 and
  // 92/93, a transaction with count 95 and address 94, and a cycle at 103/104.
  std::vector<Expected> out = {cyc(cycle, cycle + 1), cyc(cycle + 2, cycle + 3), u16(in, in + 1), u16(in + 4, in + 5),
                               mem(in + 7, in + 6, in + 8, in + 9, in + 10), mem(in + 11, in + 6, in + 12, in + 13, in + 14),
                               cyc(in + 15, in + 16)};
  // Two more transactions follow from r; each retiring/fresh pair shares one address cell (r + 1,
  // then r + 10).
  const uint16_t r = in + 17;
  out.push_back(mem(r, r + 1, r + 2, r + 3, r + 4));
  out.push_back(mem(r + 5, r + 1, r + 6, r + 7, r + 8));
  out.push_back(mem(r + 9, r + 10, r + 11, r + 12, r + 13));
  out.push_back(mem(r + 14, r + 10, r + 15, r + 16, r + 17));
  out.push_back(cyc(r + 18, r + 19));
  out.push_back(cyc(r + 20, r + 21));
  // Mul0's 6 half-words take 29..40 and its 13 bytes take 41..66; Div0's 16 and 13 take 29..86.
  // Both end just before their first cycle entry.
  uint16_t c = 29;
  for (uint16_t i = 0; i < u16s; ++i, c += 2) out.push_back(u16(c, c + 1));
  for (uint16_t i = 0; i < u8s; ++i, c += 2) out.push_back(u8(c, c + 1));
  // In the write-back transaction the address cell wr comes before the count cell wr + 1.
  out.push_back(mem(wr + 1, wr, wr + 2, wr + 3, wr + 4));
  out.push_back(mem(wr + 5, wr, wr + 6, wr + 7, wr + 8));
  out.push_back(cyc(wr + 9, wr + 10));
  out.push_back(u16(wr + 11, wr + 12));
  // Column wr + 13 is skipped: the second half-word starts at wr + 14.
  out.push_back(u16(wr + 14, wr + 15));
  return out;
}

// The seven terms that open both Mem0 and Mem1, on the same columns.
std::vector<Expected> mem_head() {
  return {cyc(37, 38), cyc(39, 40), u16(58, 59), u16(62, 63), mem(65, 64, 66, 67, 68), mem(69, 64, 70, 71, 72),
          cyc(73, 74)};
}

std::vector<Expected> mem0() {
  std::vector<Expected> out = mem_head();
  // Each literal is copied onto the shared prefix, so the order in the list is the term order.
  for (Expected e : {mem(76, 75, 77, 78, 79), mem(80, 75, 81, 82, 83), cyc(84, 85), u16(87, 88), u16(90, 91),
                     u16(95, 96), u16(99, 100), mem(102, 101, 103, 104, 105), mem(106, 101, 107, 108, 109),
                     cyc(110, 111), u8(29, 30), u8(31, 32), u8(33, 34), u16(35, 36), mem(117, 116, 118, 119, 120),
                     mem(121, 116, 122, 123, 124), cyc(125, 126), u16(127, 128), u16(130, 131)})
    out.push_back(e);
  return out;
}

std::vector<Expected> mem1() {
  std::vector<Expected> out = mem_head();
  for (Expected e : {mem(75, 76, 77, 78, 79), mem(80, 76, 81, 82, 83), mem(84, 85, 86, 87, 88), mem(89, 85, 90, 91, 92),
                     cyc(93, 94), cyc(95, 96), u16(104, 105), u16(107, 108), u16(112, 113), u16(116, 117),
                     mem(119, 118, 120, 121, 122), mem(123, 118, 124, 125, 126), cyc(127, 128), u8(29, 30), u8(31, 32),
                     u8(33, 34), u8(35, 36), mem(130, 129, 131, 132, 133), mem(134, 129, 135, 136, 137), cyc(138, 139),
                     u16(140, 141), u16(143, 144)})
    out.push_back(e);
  return out;
}

// The cycle-table entries on 188..191 come first. Eight transactions then fill 29..100 in steps of
// 9, followed by cycles on 101..116, half-words on 117..148 and bytes on 149..180.
std::vector<Expected> control0() {
  std::vector<Expected> out = {cyc(188, 189), cyc(190, 191)};
  for (uint16_t j = 0; j < 8; ++j) txn_at(out, 29 + 9 * j);
  for (uint16_t k = 0; k < 8; ++k) out.push_back(cyc(101 + 2 * k, 102 + 2 * k));
  for (uint16_t k = 0; k < 16; ++k) out.push_back(u16(117 + 2 * k, 118 + 2 * k));
  for (uint16_t k = 0; k < 16; ++k) out.push_back(u8(149 + 2 * k, 150 + 2 * k));
  return out;
}

// Four transactions on 29..64, then four each of cycles (65..72), half-words (73..80) and bytes
// (81..88).
std::vector<Expected> ecall0() {
  std::vector<Expected> out = {cyc(92, 93), cyc(94, 95), u16(98, 99), u16(102, 103)};
  for (uint16_t j = 0; j < 4; ++j) txn_at(out, 29 + 9 * j);
  for (uint16_t k = 0; k < 4; ++k) out.push_back(cyc(65 + 2 * k, 66 + 2 * k));
  for (uint16_t k = 0; k < 4; ++k) out.push_back(u16(73 + 2 * k, 74 + 2 * k));
  for (uint16_t k = 0; k < 4; ++k) out.push_back(u8(81 + 2 * k, 82 + 2 * k));
  out.push_back(u16(137, 138));
  out.push_back(u16(140, 141));
  return out;
}

// Transactions on 68..139 and cycles on 140..155. Each half-word pair then has its value on cell b
// + 7 or b + 8 of transaction j (b = 68 + 9j), the low or high data of its fresh entry.
std::vector<Expected> poseidon0() {
  std::vector<Expected> out = {cyc(192, 193), cyc(194, 195)};
  for (uint16_t j = 0; j < 8; ++j) txn_at(out, 68 + 9 * j);
  for (uint16_t k = 0; k < 8; ++k) out.push_back(cyc(140 + 2 * k, 141 + 2 * k));
  for (uint16_t j = 0; j < 8; ++j) {  // the word halves of transaction j's new entry, then its bound
    out.push_back(u16(156 + 4 * j, 75 + 9 * j));
    out.push_back(u16(157 + 4 * j, 76 + 9 * j));
    out.push_back(u16(158 + 4 * j, 159 + 4 * j));
  }
  out.push_back(u8(188, 189));
  out.push_back(u8(190, 191));
  return out;
}

// Five transactions on 132..176, then five cycles on 177..186.
std::vector<Expected> sha0() {
  std::vector<Expected> out = {cyc(187, 188), cyc(189, 190)};
  for (uint16_t j = 0; j < 5; ++j) txn_at(out, 132 + 9 * j);
  for (uint16_t k = 0; k < 5; ++k) out.push_back(cyc(177 + 2 * k, 178 + 2 * k));
  return out;
}

// Transactions on 51..104. Then c walks on from 105: cycles to 116, 18 bytes to 152 and 4
// half-words to 160, just below the cycle table at 161.
std::vector<Expected> bigint0() {
  std::vector<Expected> out = {cyc(161, 162), cyc(163, 164)};
  for (uint16_t j = 0; j < 6; ++j) txn_at(out, 51 + 9 * j);
  uint16_t c = 105;
  for (uint16_t k = 0; k < 6; ++k, c += 2) out.push_back(cyc(c, c + 1));
  for (uint16_t k = 0; k < 18; ++k, c += 2) out.push_back(u8(c, c + 1));
  for (uint16_t k = 0; k < 4; ++k, c += 2) out.push_back(u16(c, c + 1));
  return out;
}

// Poseidon1 lists only its two cycle-table terms. The default returns BigInt0's list for any arm
// index not matched above.
std::vector<Expected> expected(uint32_t arm) {
  switch (arm) {
    case Misc0:
    case Misc1:
    case Misc2:
      return misc();
    case Mul0:
      return muldiv(67, 88, 6, 13, 156);
    case Div0:
      return muldiv(87, 108, 16, 13, 189);
    case Mem0:
      return mem0();
    case Mem1:
      return mem1();
    case Control0:
      return control0();
    case ECall0:
      return ecall0();
    case Poseidon0:
      return poseidon0();
    case Poseidon1:
      return {cyc(68, 69), cyc(70, 71)};
    case Sha0:
      return sha0();
    default:
      return bigint0();
  }
}

// The parameter is an index into kArmTerms, running over the major arms.
class ArmTermColumns : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ArmTermColumns, ResolveToTheArmsCells) {
  const ArmTerms& arm = kArmTerms[GetParam()];
  // An arm whose layout is not described is skipped, not failed.
  if (!arm_layout_described(kTopLayout, arm)) GTEST_SKIP() << arm.name << ": layout not described yet";
  const std::vector<Expected> want = expected(GetParam());
  // The counts are asserted first so that the loop below can index both vectors.
  ASSERT_EQ(arm.terms.size(), want.size()) << arm.name;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(arm.terms[i].kind, want[i].kind) << arm.name << " term " << i + 1;
    Cells got;
    // f runs from 0 through term_fields inclusive: entry 0 is the count and entries 1..n are the
    // fields, each taken relative to the arm's first layout entry.
    for (uint32_t f = 0; f <= term_fields(arm.terms[i].kind); ++f)
      got.push_back(kTopLayout[arm.first + arm.terms[i].entry + f]);
    EXPECT_EQ(got, want[i].cells) << arm.name << " term " << i + 1;
  }
}

// Each instance is named after its arm, so a failure reports the arm rather than a number.
INSTANTIATE_TEST_SUITE_P(Arms, ArmTermColumns, ::testing::Range(0u, kMajorArms),
                         [](const auto& info) { return std::string(kArmTerms[info.param].name); });

// The big-integer state that the extraction reads and the selectors the step tests sit on
// the columns the witness writes them to.
TEST(ArmTermColumns, StateAndSelectorCells) {
  // The 22 BigInt0 state fields, starting at layout entry 142, sit on data columns 29..50.
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(kTopLayout[cpu::kBigInt0LayoutFirst + 142 + i], 29 + i);
  // The thirteen major selectors sit on columns 1..13.
  for (uint32_t k = 0; k < 13; ++k) EXPECT_EQ(kTopLayout[kMajorSelectorEntry + k], 1 + k);
  // This copies the accumulation-layout entries from kAccumSlotEntry up to, but not including,
  // entry 55.
  const std::vector<uint16_t> slots(cpu::kLayoutAccumLayout + kAccumSlotEntry, cpu::kLayoutAccumLayout + 55);
  // Slot s begins at column 23 + 4s, so consecutive slots are four columns apart.
  for (uint32_t s = 0; s < kAccumSlots; ++s) EXPECT_EQ(slots[s], 23 + 4 * s);
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
