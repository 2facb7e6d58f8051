// Single witness steps on hand-made rows: the accessors' write-once rule, the externs, the
// Top step's cycle columns, transitions, and the SHA-256 and Keccak gadgets on known values.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "circuit-keccak/kernels/externs.h"
#include "circuit-keccak/kernels/steps.h"
#include "circuit-keccak/tests/keccak_fixture.h"

namespace ornix::circuit::keccak::cpu {
namespace {

using testing::TestRows;

// Row 0 in control state `state`: its one-hot columns.
void previous_state(TestRows& t, uint32_t state) {
  // Columns 0..11 of row 0 become the one-hot of state, with the comparison stored as 1 or 0.
  for (uint32_t k = 0; k < 12; ++k) t.set(0, k, k == state);
}

constexpr uint32_t kP = Val::kP;

// An accessor of another class than the data buffer's: cells in a map, so that a single
// row may sit at any cycle; the steps then go through the operation table.
class SparseRows final : public BufferObj {
 public:
  // Reads that reach back before the first row give zero, as the dense buffer does; a missing cell
  // goes to unset_read.
  Val load(ExecContext& ctx, size_t col, size_t back) override {
    if (back > ctx.cycle) return Val();
    auto it = cells.find({ctx.cycle - back, col});
    if (it == cells.end()) unset_read(ctx.cycle - back, col);
    return Val::from_raw(it->second);
  }
  void store(ExecContext& ctx, size_t col, Val v) override {
    // The first store of a cell wins; a later store passes only with the same raw word, and any
    // other word goes to inconsistent_set.
    auto [it, fresh] = cells.try_emplace({ctx.cycle, col}, v.raw());
    if (!fresh && it->second != v.raw()) inconsistent_set(ctx.cycle, col, v.raw(), it->second);
  }
  // Gives the canonical value of a stored cell; map::at throws if none was stored.
  uint32_t at(size_t row, size_t col) { return Val::from_raw(cells.at({row, col})).as_u32(); }
  std::map<std::pair<size_t, size_t>, uint32_t> cells;
};

// The text of the failure of f, with what it printed.
template <class F>
std::pair<std::string, std::string> failure_of(F f) {
  ::testing::internal::CaptureStdout();
  std::string what;
  try {
    f();
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  return {what, ::testing::internal::GetCapturedStdout()};
}

TEST(Accessors, WriteOnceAndUnsetReads) {
  TestRows t(4);
  ExecContext ctx{nullptr, 3};
  t.set(0, 5, 77);
  EXPECT_EQ(t.data.load(ctx, 5, 3).as_u32(), 77u);  // cycle 3, back 3: row 0
  ExecContext first{nullptr, 0};
  EXPECT_EQ(t.data.load(first, 5, 1), Val());  // before row 0
  t.data.store(ctx, 7, Val(9));
  // Storing the same value twice is accepted.
  t.data.store(ctx, 7, Val(9));
  auto [set_err, set_line] = failure_of([&] { t.data.store(ctx, 7, Val(2)); });
  EXPECT_EQ(set_err, "Inconsistent set");
  EXPECT_EQ(set_line, "set(row: 3, col: 7, val: 0x00000002) cur: 0x00000009\n");
  // The refused store left the first value in place.
  EXPECT_EQ(t.get(3, 7), Val(9));
  auto [get_err, get_line] = failure_of([&] { t.data.load(ctx, 8, 1); });
  EXPECT_EQ(get_err, "Read of unset value");
  // Back 1 from cycle 3 is row 2; the unset cell prints its raw word.
  EXPECT_EQ(get_line, "get(row: 2, col: 8) -> 0xffffffff\n");
  t.buf.strict = false;
  // With strict off, the raw unset word comes back instead of a failure.
  EXPECT_EQ(t.data.load(ctx, 8, 1).raw(), UNSET_CELL);
  // p itself prints as 0 but is another word than 0: a conflict.
  t.raw(3, 9) = kP;
  EXPECT_EQ(failure_of([&] { t.data.store(ctx, 9, Val()); }).second,
            "set(row: 3, col: 9, val: 0x00000000) cur: 0x00000000\n");
}

TEST(Externs, PiecesAndMoreStates) {
  const auto states = testing::random_states(2, 9);
  // State index per cycle: cycles 0..3 name states 0 and 1, and cycles 4 and 5 name 2, the count,
  // which is where more_states turns zero.
  const uint32_t index[] = {0, 0, 1, 1, 2, 2};
  const KeccakPreflightTrace trace{states[0].data(), 2, index};
  ExecContext ctx{&trace, 2};
  // At cycle 2 the index gives state 1; piece 5 is lane 5 / 4 = 1, 16-bit piece 5 % 4 = 1, so bits
  // 16..31, and piece 99 is the top piece of lane 24.
  EXPECT_EQ(keccak_extern_state_piece(ctx, Val(5)).as_u32(), (states[1][1] >> 16) & 0xFFFF);
  EXPECT_EQ(keccak_extern_state_piece(ctx, Val(99)).as_u32(), states[1][24] >> 48);
  for (size_t cycle = 0; cycle < 6; ++cycle) {
    ctx.cycle = cycle;
    EXPECT_EQ(keccak_extern_more_states(ctx), cycle < 4 ? Val::one() : Val()) << cycle;
    EXPECT_EQ(keccak_extern_cycle(ctx).as_u32(), cycle);
  }
}

TEST(TopStep, CycleColumns) {
  struct Case {
    size_t cycle;
    uint32_t inverse;
  };
  // Each inverse is the field inverse of its cycle, e.g. 1 for cycle 1; column 933 stays zero
  // because no cycle here is 0.
  for (const Case c : {Case{1, 1}, Case{2, 1006632961}, Case{5, 1610612737}, Case{262143, 1734381017}}) {
    SparseRows rows;
    ExecContext ctx{nullptr, c.cycle};
    for (size_t k = 0; k < 12; ++k) rows.cells[{c.cycle - 1, k}] = 0;  // no transition runs
    rows.cells[{c.cycle, 12}] = Val(12).raw();                          // a state no step has
    SparseRows global;
    keccak_exec_top(ctx, rows, global);
    EXPECT_EQ(rows.at(c.cycle, 932), c.cycle);
    EXPECT_EQ(rows.at(c.cycle, 933), 0u);
    EXPECT_EQ(rows.at(c.cycle, 934), c.inverse) << "cycle " << c.cycle;
    // State 12 matches none of columns 0..11, so all of them stay zero.
    for (size_t k = 0; k < 12; ++k) EXPECT_EQ(rows.at(c.cycle, k), 0u);
  }
}

TEST(TopStep, FirstCycleIsTheInitialState) {
  TestRows t(2);
  TestRows global(1);
  MutableBufObj g(&global.buf);
  ExecContext ctx{nullptr, 0};
  keccak_exec_top(ctx, t.data, g);
  // The cycle is zero, so column 933 is one and its partner 934 is zero.
  EXPECT_EQ(t.get(0, 933), Val::one());
  EXPECT_EQ(t.get(0, 934), Val());
  EXPECT_EQ(t.get(0, 12).as_u32(), 11u);
  EXPECT_EQ(t.get(0, 11), Val::one());
  EXPECT_EQ(t.get(0, 917).as_u32(), 0x6a09u);  // the state-11 step ran
}

// Transitions with counters: columns 13..15 of the previous row give 12..15 and the zero
// test of the loop counter.
TEST(Transitions, CountedLoops) {
  struct Case {
    uint32_t from, c13, c14, c15;
    uint32_t state, n13, n14, n15;
    size_t flag_col;
    uint32_t flag, inverse;
  };
  // State 9 zero-tests c15 - 7 in 935/936: 3 gives -4 and its inverse, while 7 gives flag 1 and
  // state 10 with c15 reset. State 8 tests c15 - 23, so 22 gives -1, whose inverse is p - 1. State
  // 10 tests c14 - 3 in 936/937: below 3 it returns to 9 with c14 + 1, and at 3 with c13 zero it
  // goes to state 2.
  const Case cases[] = {
      {9, 1, 2, 3, 9, 1, 2, 4, 935, 0, 503316480},
      {9, 1, 0, 7, 10, 1, 0, 0, 935, 1, 0},
      {9, 0, 0, 0, 9, 0, 0, 1, 935, 0, 1150437669},
      {9, 0, 0, 23, 9, 0, 0, 24, 935, 0, 1887436801},
      {8, 0, 0, 23, 3, 0, 0, 0, 935, 1, 0},
      {8, 0, 0, 22, 4, 0, 0, 23, 935, 0, kP - 1},
      {8, 0, 0, 24, 4, 0, 0, 25, 935, 0, 1},
      {10, 0, 0, 0, 9, 0, 1, 0, 936, 0, Val(kP - 3).inv().as_u32()},
      {10, 1, 2, 0, 9, 1, 3, 0, 936, 0, kP - 1},
      {10, 0, 3, 0, 2, 0, 0, 0, 936, 1, 0},
  };
  for (const Case& c : cases) {
    TestRows t(2);
    previous_state(t, c.from);
    t.set(0, 13, c.c13);
    t.set(0, 14, c.c14);
    t.set(0, 15, c.c15);
    ExecContext ctx{nullptr, 1};
    keccak_next_control_state(ctx, t.data);
    EXPECT_EQ(t.get(1, 12).as_u32(), c.state) << "from " << c.from << " counter " << c.c15;
    EXPECT_EQ(t.get(1, 13).as_u32(), c.n13);
    EXPECT_EQ(t.get(1, 14).as_u32(), c.n14);
    EXPECT_EQ(t.get(1, 15).as_u32(), c.n15);
    EXPECT_EQ(t.get(1, c.flag_col).as_u32(), c.flag);
    EXPECT_EQ(t.get(1, c.flag_col + 1).as_u32(), c.inverse);
  }
}

TEST(Transitions, EndOfTheOutputPassAsksForMoreStates) {
  const uint32_t index[] = {0, 1, 1};
  const KeccakPreflightTrace more{nullptr, 2, index}, last{nullptr, 1, index};
  for (const auto* trace : {&more, &last}) {
    TestRows t(2);
    previous_state(t, 10);
    t.set(0, 13, 1);
    t.set(0, 14, 3);
    ExecContext ctx{trace, 1};
    keccak_next_control_state(ctx, t.data);
    // With two states, index 1 at cycle 1 is below the count, so column 935 is one and state 1
    // loads the next state; with one state the next state is 0.
    const bool go_on = trace == &more;
    EXPECT_EQ(t.get(1, 935).as_u32(), go_on ? 1u : 0u);
    // Column 938 is z * (1 - c13), with z one and c13 one, so it is zero.
    EXPECT_EQ(t.get(1, 938).as_u32(), 0u);
    EXPECT_EQ(t.get(1, 12).as_u32(), go_on ? 1u : 0u);
  }
}

TEST(Transitions, ScatteredStateThatDisagreesFails) {
  TestRows t(2);
  previous_state(t, 9);
  t.set(0, 15, 3);
  t.set(1, 12, 10);  // the preflight said state 10, the counter says 9
  ExecContext ctx{nullptr, 1};
  auto [err, line] = failure_of([&] { keccak_next_control_state(ctx, t.data); });
  EXPECT_EQ(err, "Inconsistent set");
  // Counter 3 is not the eighth state-9 row, so the step computes 9, and the stored 10 makes the
  // write fail.
  EXPECT_EQ(line, "set(row: 1, col: 12, val: 0x00000009) cur: 0x0000000a\n");
}

TEST(KeccakRound, ChiIotaAtCycleZero) {
  TestRows t(1);
  t.set(0, 15, 3);
  ExecContext ctx{nullptr, 0};
  // Every earlier row reads as zero, so after chi and iota only the round constant chosen by
  // counter 3 remains: columns 31 and 47.
  keccak_exec_state_7(ctx, t.data);
  for (size_t col = 16; col < 816; ++col)
    ASSERT_EQ(t.get(0, col).as_u32(), col == 31 || col == 47 ? 1u : 0u) << "col " << col;
  // Columns 816..931 are written as zeros.
  for (size_t col = 816; col < 932; ++col) ASSERT_EQ(t.get(0, col), Val());
  // Columns 939..962 are the one-hot round counter, set at 3.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(t.get(0, 939 + i).as_u32(), i == 3 ? 1u : 0u);
}

// One parity cell of a theta row reaches exactly the output bits that use it.
TEST(KeccakRound, RhoPiHighSpreadsOneParity) {
  TestRows t(5);
  for (size_t row = 0; row < 4; ++row)
    for (size_t col = 16; col < 932; ++col) t.set(row, col, 0);
  t.set(2, 89, 1);  // C[1][9] in the theta row two back
  ExecContext ctx{nullptr, 4};
  keccak_exec_state_6(ctx, t.data);
  for (size_t col = 16; col < 816; ++col)
    ASSERT_EQ(t.get(4, col).as_u32(), col == 100 || col == 542 || col == 771 ? 1u : 0u) << "col " << col;
}

// The first and last rounds of a SHA-256 block on "abc" from the initial value.
TEST(ShaRounds, KnownBlock) {
  TestRows t(2);
  for (size_t col = 16; col < 932; ++col) t.set(0, col, 0);
  for (int i = 0; i < 4; ++i) {
    // a..d run from column 240 downward and e..h from 496 downward, 32 columns each.
    t.set_word(0, 240 - 32 * i, kSha256Init[i]);
    t.set_word(0, 496 - 32 * i, kSha256Init[4 + i]);
  }
  t.set(0, 816, 0x6261);  // message word 0 = 0x61626380, bytes in little-endian pieces
  t.set(0, 817, 0x8063);
  t.set(0, 846, 0x0000);
  t.set(0, 847, 0x1800);  // word 15 = 0x18, the bit length of "abc"
  t.set(1, 14, 0);
  t.set(1, 15, 0);
  ExecContext ctx{nullptr, 1};
  keccak_exec_state_9(ctx, t.data);
  // W[0] goes to 528 as bits, with the pieces reassembled big-endian.
  EXPECT_EQ(t.word(1, 528), 0x61626380u);
  EXPECT_EQ(t.word(1, 16), 0x5d6aebcdu);
  EXPECT_EQ(t.word(1, 272), 0xfa2a4622u);
  const uint32_t a_carry[6] = {1, 1, 0, 0, 1, 0}, e_carry[6] = {1, 1, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t.get(1, 945 + i).as_u32(), a_carry[i]);
    EXPECT_EQ(t.get(1, 951 + i).as_u32(), e_carry[i]);
  }
  EXPECT_EQ(t.word(1, 240), 0x85a07b5fu);
  EXPECT_EQ(t.word(1, 496), 0x0c657a79u);
  // Column 1091 is one; the constraint listing ties it to columns 1083 plus 1084.
  EXPECT_EQ(t.get(1, 1091), Val::one());
  for (size_t col = 784; col < 816; ++col) EXPECT_EQ(t.get(1, col), Val());
}

TEST(ShaRounds, ScheduleWordWithCarries) {
  struct Case {
    size_t cycle;
    uint32_t word;
    uint32_t carries[6];
  };
  // At cycle 0 only W[t-2] is seen, and sigma1 of all ones is rotr17 ^ rotr19 = 0 xor shr10 =
  // 0x003FFFFF. Cycle 1 adds W[t-7] to get 0x003FFFFE. Cycle 2 adds sigma0 of all ones,
  // 0x1FFFFFFF, and W[t-16] to get 0x203FFFFC modulo 2^32.
  for (const Case& c : {Case{2, 0x203FFFFC, {1, 1, 0, 0, 1, 0}}, Case{0, 0x003FFFFF, {0, 0, 0, 0, 0, 0}},
                        Case{1, 0x003FFFFE, {1, 0, 0, 1, 0, 0}}}) {
    TestRows t(3);
    t.set_word(c.cycle, 656, 0xFFFFFFFF);  // W[t-2], this row
    // Rows before 0 cannot be set, and reads that reach there give zero.
    if (c.cycle >= 1) t.set_word(c.cycle - 1, 752, 0xFFFFFFFF);  // W[t-7]
    if (c.cycle >= 2) {
      t.set_word(c.cycle - 2, 720, 0xFFFFFFFF);  // W[t-16]
      t.set_word(c.cycle - 2, 752, 0xFFFFFFFF);  // W[t-15]
    }
    ExecContext ctx{nullptr, c.cycle};
    keccak_exec_state_9_part(14, ctx, t.data);
    EXPECT_EQ(t.word(c.cycle, 720), c.word) << "cycle " << c.cycle;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.get(c.cycle, 1047 + i).as_u32(), c.carries[i]);
  }
}

TEST(ShaBlockEnd, AddsTheWorkingVariables) {
  TestRows t(2);
  for (size_t col = 16; col < 932; ++col) t.set(0, col, 0);
  for (int w = 0; w < 8; ++w) {
    t.set(0, 916 + 2 * w, kSha256Init[w] & 0xFFFF);
    t.set(0, 917 + 2 * w, kSha256Init[w] >> 16);
  }
  t.set_word(0, 240, 0x95f619a0);  // a
  t.set_word(0, 400, 0xFFFFFFFF);  // h
  ExecContext ctx{nullptr, 1};
  keccak_exec_state_10(ctx, t.data);
  // a + H0 = 0x95f619a0 + 0x6a09e667 = 0x100000007, so 7 after the wrap.
  EXPECT_EQ(t.word(1, 240), 0x00000007u);
  // b was zero, so the sum is just H1.
  EXPECT_EQ(t.word(1, 208), kSha256Init[1]);
  // An h of all ones adds 2^32 - 1, which gives H7 - 1.
  EXPECT_EQ(t.word(1, 400), kSha256Init[7] - 1);
  const uint32_t a_carry[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.get(1, 939 + i).as_u32(), a_carry[i]);
  // The chaining halves follow: low half 7 and high half 0, while column 931 is the high half of
  // the new H7.
  EXPECT_EQ(t.get(1, 916), Val(7));
  EXPECT_EQ(t.get(1, 917), Val());
  EXPECT_EQ(t.get(1, 931).as_u32(), (kSha256Init[7] - 1) >> 16);
}

}  // namespace
}  // namespace ornix::circuit::keccak::cpu
