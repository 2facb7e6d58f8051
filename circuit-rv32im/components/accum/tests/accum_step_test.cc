// The accumulation over small segments whose arguments close: lookups against a table row,
// a memory transaction chain, a cycle use against a row's cycle table, and a big-integer
// product identity; then tampering that must break the closing or a row's check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "circuit-rv32im/components/accum/tests/accum_rig.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

constexpr uint64_t kRows = 16;
constexpr Fp kOne = Fp(1);
const Fp kMinusOne = Fp() - Fp(1);

constexpr uint64_t kBigIntFirst = 9;

// Row 0: a half-word table row (Control0) taking back the lookup of value 7; row 1 (Misc0):
// that lookup, a register transaction and a cycle use; row 2 (Mem0): the transaction that
// closes the address's chain; row 3 (Mul0): the cycle table entry of the used value; rows
// 9..13: a big-integer run.
Segment closing_segment() {
  Segment s(kRows);
  s.set_arm(0, Control0, 6);
  s.set_term(0, Control0, 26, kMinusOne, {Fp(7)});
  s.set_term(0, Control0, 27, Fp(), {Fp(8)});  // an unused table value
  s.set_term(1, Misc0, 0, kOne, {Fp(7)});
  s.set_term(1, Misc0, 4, kMinusOne, {Fp(0x40), Fp(4), Fp(1), Fp(2)});
  s.set_term(1, Misc0, 5, kOne, {Fp(0x40), Fp(6), Fp(3), Fp(4)});
  s.set_term(1, Misc0, 6, kOne, {Fp(1)});
  s.set_arm(2, Mem0, 2);
  s.set_term(2, Mem0, 4, kMinusOne, {Fp(0x40), Fp(6), Fp(3), Fp(4)});
  s.set_term(2, Mem0, 5, kOne, {Fp(0x40), Fp(4), Fp(1), Fp(2)});
  s.set_arm(3, Mul0, 4);
  s.set_term(3, Mul0, 0, kMinusOne, {Fp(1)});
  s.set_term(3, Mul0, 1, Fp(), {Fp(2)});
  add_bigint_product_run(s, kBigIntFirst);
  return s;
}

TEST(AccumStep, ArgumentsOfAClosingSegmentClose) {
  Segment s = closing_segment();
  ASSERT_EQ(s.accumulate(), "");
  EXPECT_EQ(s.closing_total(), FpExt());
  EXPECT_EQ(s.failing_rows(), std::vector<uint64_t>{});
  // The row totals are the running sums; each row's last slot holds the same value.
  for (uint64_t r = 0; r < kRows; ++r) EXPECT_NE(s.accum_cells()[99 * kRows + r], UNSET_CELL) << r;
  EXPECT_EQ(s.accum_ext(4, 23), s.accum_ext(3, 99));
}

struct Tamper {
  const char* name;
  std::function<void(Segment&)> change;
  const char* error;  // the accumulation's error, or "" when the sums no longer close
};

TEST(AccumStep, TamperingBreaksTheClosingOrARowCheck) {
  const Tamper cases[] = {
      {"memory value", [](Segment& s) { s.set_term(2, Mem0, 5, kOne, {Fp(0x40), Fp(4), Fp(9), Fp(2)}); }, ""},
      {"memory cycle", [](Segment& s) { s.set_term(1, Misc0, 5, kOne, {Fp(0x40), Fp(7), Fp(3), Fp(4)}); }, ""},
      {"memory address", [](Segment& s) { s.set_data(2, Segment::term_column(Mem0, 4, 1), Fp(0x44)); }, ""},
      {"lookup count", [](Segment& s) { s.set_term(0, Control0, 26, Fp() - Fp(2), {Fp(7)}); }, ""},
      {"lookup value", [](Segment& s) { s.set_term(1, Misc0, 0, kOne, {Fp(8)}); }, ""},
      {"cycle entry removed", [](Segment& s) { s.set_term(1, Misc0, 6, Fp(), {Fp(1)}); }, ""},
      {"cycle table count", [](Segment& s) { s.set_term(3, Mul0, 1, kMinusOne, {Fp(2)}); }, ""},
      {"big-integer byte",
       [](Segment& s) { s.set_data(kBigIntFirst + 3, kBigIntStateColumn + 5, Fp(0x91)); },
       "[13]: eqz failure at: loc(callsite( builtin EqzExt  at  BigIntPolyOpEqz ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal :315:10)))"},
      {"big-integer carry",
       [](Segment& s) { s.set_data(kBigIntFirst + 4, kBigIntStateColumn + 5, Fp(2)); },
       "[13]: eqz failure at: loc(callsite( builtin EqzExt  at  BigIntPolyOpEqz ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_bigint.qal :315:10)))"},
      {"big-integer op out of range", [](Segment& s) { s.set_data(kBigIntFirst + 2, kBigIntStateColumn + 3, Fp(7)); },
       "[11]: eqz failure at: OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)"},
  };
  for (const Tamper& c : cases) {
    SCOPED_TRACE(c.name);
    Segment s = closing_segment();
    c.change(s);
    const std::string err = s.accumulate();
    EXPECT_EQ(err, c.error);
    if (!err.empty()) continue;
    EXPECT_NE(s.closing_total(), FpExt());
    // Every row's chain still holds; only row 0, which receives the segment's total, fails.
    EXPECT_EQ(s.failing_rows(), std::vector<uint64_t>{0});
  }
}

// A changed cell of a finished buffer breaks the check of its row.
TEST(AccumStep, ChangedAccumulationCellBreaksItsRow) {
  for (uint16_t col : {23, 27, 58, 99, 0, 8}) {
    SCOPED_TRACE(col);
    Segment s = closing_segment();
    ASSERT_EQ(s.accumulate(), "");
    const uint64_t row = col < 23 ? kBigIntFirst + 2 : 1;
    uint32_t& cell = s.accum_raw(row, col);
    cell = (Fp::from_raw(cell) + Fp(1)).raw();
    EXPECT_FALSE(s.failing_rows().empty());
  }
}

// A zero denominator makes its term zero, so a nonzero count fails the group's check.
TEST(AccumStep, ZeroDenominatorFailsTheGroupCheck) {
  Segment s(4);
  s.set_mix(1, FpExt(Fp(1)));
  s.set_mix(7, FpExt(Fp() - Fp(5)));
  s.set_term(2, Misc1, 0, kOne, {Fp(5)});
  EXPECT_EQ(s.accumulate(), "[2]: eqz failure at: qalgen/dsl/passes/GenerateAccum:182");
}

// What the arms store in phase 1, before the running sums: a row's slots carry the chain from
// zero, the last slot is copied into the row total, and columns past the last group stay unset.
TEST(AccumStep, SlotsOfEachArmShape) {
  struct Case {
    uint32_t arm;
    size_t term;  // the one term with a nonzero count
    uint16_t first_with_term;
    uint16_t last_slot;
  };
  const Case cases[] = {
      {Misc0, 24, 55, 55},      // term 25 alone in the last group
      {Misc2, 0, 23, 55},       // term 1 reaches every slot
      {Mul0, 36, 71, 71},       {Div0, 45, 83, 83}, {Mem0, 17, 43, 55}, {Mem1, 28, 59, 59},
      {Control0, 57, 99, 99},   // group 20 is the row total itself
      {Control0, 0, 23, 99},    {BigInt0, 2, 23, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kArmTerms[c.arm].name);
    Segment s(4);
    s.set_arm(1, c.arm);
    const TermKind kind = kArmTerms[c.arm].terms[c.term].kind;
    if (kind == TermKind::Mem)
      s.set_term(1, c.arm, c.term, Fp(3), {Fp(11), Fp(12), Fp(13), Fp(14)});
    else
      s.set_term(1, c.arm, c.term, Fp(3), {Fp(11)});
    ASSERT_EQ(s.accumulate(1), "");
    // Row 0 holds only zero counts, so row 1's values are its own terms plus row 0's total 0.
    const uint32_t m[4] = {0, 1, 6, 2};
    const uint32_t mk = kind == TermKind::U8 ? m[0] : kind == TermKind::U16 ? m[1] : kind == TermKind::Cycle ? m[2] : m[3];
    FpExt d = s.mix(7);
    if (kind == TermKind::Mem)
      for (uint32_t f = 0; f < 4; ++f) d += s.mix(2 + f) * Fp(11 + f);
    else
      d += s.mix(mk) * Fp(11);
    const FpExt t = d.inv() * Fp(3);
    for (uint16_t col = 23; col <= c.last_slot; col += 4) {
      const FpExt want = col >= c.first_with_term ? t : FpExt();
      EXPECT_EQ(s.accum_ext(1, col), want) << col;
    }
    for (uint16_t col = c.last_slot + 4; col < 99; ++col) EXPECT_EQ(s.accum_raw(1, col), UNSET_CELL) << col;
    EXPECT_EQ(s.accum_ext(1, 99), t);
    EXPECT_EQ(s.failing_rows(), std::vector<uint64_t>{0});
  }
}

TEST(AccumStep, DispatchTakesTheFirstNonzeroSelector) {
  Segment s(4);
  s.set_term(1, Mul0, 2, Fp(5), {Fp(9)});
  s.set_term(1, Misc0, 0, Fp(2), {Fp(9)});
  // Misc0's selector 3 and Mul0's 1: Misc0 runs, and is not scaled by its selector.
  s.set_data(1, 4, Fp(1));
  s.set_data(1, 1, Fp(3));
  ASSERT_EQ(s.accumulate(1), "");
  const FpExt t = (s.mix(7) + s.mix(1) * Fp(9)).inv() * Fp(2);
  EXPECT_EQ(s.accum_ext(1, 99), t);
}

TEST(AccumStepDeathTest, RowWithoutASelectedArmIsABrokenInvariant) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Segment s(2);
  s.set_data(1, 1, Fp());
  EXPECT_EXIT(s.accumulate(1), ::testing::ExitedWithCode(101), "Reached unreachable mux arm");
}

TEST(AccumStep, RowAccumulatedAgainWithOtherMixIsRefused) {
  Segment s(4);
  s.set_term(1, Misc0, 0, Fp(2), {Fp(9)});
  ASSERT_EQ(s.accumulate(1), "");
  // The same rows accumulated over the stored cells with another mix: the first slot store
  // conflicts.
  const std::vector<uint32_t> keep = s.accum_cells();
  Segment t(4, 99);
  t.set_term(1, Misc0, 0, Fp(2), {Fp(9)});
  ASSERT_EQ(t.accumulate(1), "");
  t.accum_cells() = keep;
  EXPECT_EQ(t.accumulate(1), "Inconsistent set");
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
