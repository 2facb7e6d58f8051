// The Poseidon2 accelerator's cycles in witness mode: the ecall's registers, the entry, the
// loads and their access check, the full rounds, digests compared and written, the state
// store, the paging row, and whole ecall runs against the hash suite's permutation and the
// shared known answers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "circuit-rv32im/components/poseidon.h"
#include "circuit-rv32im/components/tests/component_rig.h"
#include "circuit-rv32im/components/tests/txn_book.h"
#include "zkp/core/hash/poseidon2.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// Drives each Poseidon2 component through a Rig in witness mode and checks either the record it
// returns or the exact failure text built on kFail. A TxnBook holds the memory and register words
// plus one cycle's accesses, run_on executes the component over them, and scalars, the sponge and
// the extCheck lanes expose the resulting record. record_aliases lets each arm of a multi-arm
// component reuse the record columns of entries 0 to 35. PoseidonRun chains cycles by nextState
// from the ecall, labelled 16, until a record names 48, feeding each record into the next cycle.
// Its runs are checked against poseidon2_permute and against the known answers read from
// ORNIX_POSEIDON2_FIXTURE.
const std::string kFail = "[2]: eqz failure at: ";
using State = PoseidonStateStruct<Fp>;
constexpr uint16_t kStride = 4;

// Entries [from, from + 36) of each arm share the record columns of entries [0, 36).
std::map<size_t, size_t> record_aliases(std::initializer_list<size_t> arms) {
  // Each arm start maps its 36 entries one to one onto entries 0 to 35, so arms {36, 72} give 36→0
  // … 71→35 and 72→0 … 107→35; a repeated arm rewrites the same keys.
  std::map<size_t, size_t> out;
  for (size_t from : arms)
    for (size_t k = 0; k < 36; ++k) out[from + k] = k;
  return out;
}

// Lane k becomes coordinate k, so the accumulator can be compared with values computed in FpExt
// arithmetic.
FpExt ext_hint_of(const ExtLanes<Fp>& v) { return FpExt(v[0], v[1], v[2], v[3]); }

// Every expected fields array below uses this order: hasStateAddr, stateAddr, outAddr,
// inputIsElems, verifyOut, txnKind, nextState, subStep, inAddr, blockCount, mode.
std::array<uint32_t, 11> scalars(const State& s) {
  return {s.hasStateAddr.as_u32(), s.stateAddr.as_u32(), s.outAddr.as_u32(),  s.inputIsElems.as_u32(),
          s.verifyOut.as_u32(),    s.txnKind.as_u32(),   s.nextState.as_u32(), s.subStep.as_u32(),
          s.inAddr.as_u32(),       s.blockCount.as_u32(), s.mode.as_u32()};
}

// Puts a0 to a3 in registers 10 to 13 and records their reads in that order, which is all the
// accesses an ecall cycle is given.
TxnBook ecall_registers(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
  TxnBook book;
  book.set_reg(10, a0);
  book.set_reg(11, a1);
  book.set_reg(12, a2);
  book.set_reg(13, a3);
  for (uint32_t r = 10; r <= 13; ++r) book.read(kMachineRegBase + r);
  return book;
}

TEST(PoseidonEcallTest, RegistersBecomeTheFirstRecord) {
  struct Case {
    uint32_t a0, a3;
    std::array<uint32_t, 11> fields;
    std::string failure;
  };
  // From the first row: a0 0x4000 becomes stateAddr 0x1000 with hasStateAddr 1, a1 0x4800 becomes
  // inAddr 0x1200 and a2 0x5000 becomes outAddr 0x1400, while a3 0x80000001 sets inputIsElems and
  // one block, giving next state 17. With no state address the next state is 18, with no blocks it
  // is 48, and a3 with bit 16 set fails.
  const Case cases[] = {
      {0x4000, 0x80000001, {1, 0x1000, 0x1400, 1, 0, 0, 17, 0, 0x1200, 1, 1}, ""},
      {0, 0x40000001, {0, 0, 0x1400, 0, 1, 0, 18, 0, 0x1200, 1, 1}, ""},
      {0x4000, 0xC0000000, {1, 0x1000, 0x1400, 1, 1, 0, 48, 0, 0x1200, 0, 1}, ""},
      {0, 0, {0, 0, 0x1400, 0, 0, 0, 48, 0, 0x1200, 0, 1}, ""},
      {0, 0x00010001, {}, kFail + "PoseidonEcall(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:96)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a3);
    Rig rig(90, kStride);
    State s{};
    EXPECT_EQ(run_on(rig, ecall_registers(c.a0, 0x4800, 0x5000, c.a3), &s,
                     [](WitnessMode& x, Layout l) { return exec_PoseidonEcall(x, Fp(kCycle), Fp(1), l); }),
              c.failure);
    // A failing run leaves no record worth checking.
    if (!c.failure.empty()) continue;
    EXPECT_EQ(scalars(s), c.fields);
    // In every passing row the ecall starts from a zero sponge and a zero access-check
    // accumulator.
    EXPECT_EQ(s.sponge, Sponge<Fp>{});
    EXPECT_EQ(s.extCheck, (ExtLanes<Fp>{}));
  }
}

TEST(PoseidonEntryTest, PcZeroEntersPagingElseTheEcall) {
  // Both arms place their 36 record entries at their own offsets, but those entries write the
  // columns of entries 0 to 35.
  auto aliases = record_aliases({poseidon_entry::kPagingRecord, poseidon_entry::kEcall});
  // The paging arm's copies of the ecall arm's argument entries share their columns.
  for (size_t j = 0; j < 4; ++j) {
    // Each argument read takes 12 entries after the ecall arm's 36 record entries; the paging arm
    // copies the first 10 into a block of 10 and the last 2 into a block of 2 after all four
    // blocks. For j = 1, kEcallArgs + 10 to 19 alias kEcall + 48 to 57, and kEcallArgs + 42 to 43
    // alias kEcall + 58 to 59.
    const size_t read = poseidon_entry::kEcall + 36 + 12 * j;
    for (size_t k = 0; k < 10; ++k) aliases[poseidon_entry::kEcallArgs + 10 * j + k] = read + k;
    for (size_t k = 0; k < 2; ++k) aliases[poseidon_entry::kEcallArgs + 40 + 2 * j + k] = read + 10 + k;
  }
  struct Case {
    uint32_t pc_low, pc_high, mode;
    std::array<uint32_t, 11> fields;
  };
  // With pc low 0 the paging arm runs: mode 0 aims outAddr at 0x44000000 and mode 3 at 0x40000000,
  // both with state 22 and the three flags set. The third row is the ecall with a3 = 1, giving one
  // block, no flags and state 18.
  const Case cases[] = {
      {0, 0, 0, {0, 0, 0x44000000, 1, 1, 1, 22, 0, 0, 0, 0}},
      {0, 0, 3, {0, 0, 0x40000000, 1, 1, 1, 22, 0, 0, 0, 3}},
      {0x0104, 0xC000, 1, {0, 0, 0x1400, 0, 0, 0, 18, 0, 0x1200, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Rig rig(poseidon_entry::kSize, kStride, aliases);
    const bool paging = c.pc_low == 0;
    State s{};
    // The paging arm reads no registers, so its book is empty, while the ecall arm needs the four
    // register reads.
    ASSERT_EQ(run_on(rig, paging ? TxnBook{} : ecall_registers(0, 0x4800, 0x5000, 1), &s,
                     [&](WitnessMode& x, Layout l) {
                       return exec_PoseidonEntry(x, Fp(kCycle), {Fp(c.pc_low), Fp(c.pc_high)}, Fp(c.mode), l);
                     }),
              "");
    EXPECT_EQ(scalars(s), c.fields);
    // The count cells of the ecall arm's arguments: zero when paging, the reads' counts else.
    for (size_t i = 0; i < poseidon_entry::kZeroCounts.size(); ++i) {
      // Under the ecall the first eight cells alternate -1 and 1 from index 0, and the rest are 1.
      const Fp count = rig.entry(poseidon_entry::kEcallArgs + poseidon_entry::kZeroCounts[i]);
      if (paging)
        EXPECT_EQ(count, Fp()) << i;
      else
        EXPECT_EQ(count, i >= 8 ? Fp(1) : i % 2 == 0 ? -Fp(1) : Fp(1)) << i;
    }
  }
}

// A record with the given input fields and elements 100 + i.
State record(uint32_t elems_flag, uint32_t sub_step, uint32_t kind, uint32_t in_addr, uint32_t blocks) {
  State s{};
  s.hasStateAddr = Fp(1);
  s.stateAddr = Fp(0x1000);
  s.outAddr = Fp(0x1400);
  s.inputIsElems = Fp(elems_flag);
  s.txnKind = Fp(kind);
  s.subStep = Fp(sub_step);
  s.inAddr = Fp(in_addr);
  s.blockCount = Fp(blocks);
  s.mode = Fp(1);
  // Elements 100 + i make each element recognisable; 116 to 123 form the capacity.
  for (uint32_t i = 0; i < 24; ++i) s.sponge[i] = Fp(100 + i);
  // Lanes 5 to 8 are the incoming accumulator that the expected access checks below scale.
  s.extCheck = {Fp(5), Fp(6), Fp(7), Fp(8)};
  return s;
}

TEST(Poseidon0NextStateTest, StateBufferBecomesTheCapacity) {
  TxnBook book;
  // Word 0 is 0xFFFFFFFF to show that the capacity takes each word reduced into the field; words 1
  // to 7 hold 0x00020001 * i.
  for (uint32_t i = 0; i < 8; ++i) book.word(0x1000 + i) = i == 0 ? 0xFFFFFFFF : 0x00020001 * i;
  for (uint32_t i = 0; i < 8; ++i) book.read(0x1000 + i);
  Rig rig(132, kStride);
  State s{};
  ASSERT_EQ(run_on(rig, book, &s,
                   [](WitnessMode& x, Layout l) { return exec_Poseidon0NextState(x, Fp(kCycle), record(0, 0, 0, 0, 1), l); }),
            "");
  // The rate cells are cleared and the eight state words fill cells 16 to 23; state 18 then loads
  // the first input block.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(s.sponge[i], Fp()) << i;
  EXPECT_EQ(s.sponge[16], Fp(0x0FFFFFFD));  // 0xFFFFFFFF mod p
  for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(s.sponge[16 + i], Fp(0x00020001 * i)) << i;
  EXPECT_EQ(s.nextState, Fp(18));
  EXPECT_EQ(s.extCheck, (ExtLanes<Fp>{}));
}

const FpExt kPoint(Fp(3), Fp(1), Fp(4), Fp(1));

struct LoadRun {
  State out{};
  std::string failure;
};
LoadRun load_in(const State& prev, const TxnBook& book) {
  // The arms at 36, 36 + kArm and 36 + 2 * kArm reuse the record columns, and kPoint's four lanes
  // become the access-check point globals before the run.
  Rig rig(poseidon_load::kSize, kStride, record_aliases({36, 36 + poseidon_load::kArm, 36 + 2 * poseidon_load::kArm}));
  for (uint16_t k = 0; k < 4; ++k) rig.set_global(kAccessCheckPointGlobal + k, kPoint[k]);
  LoadRun r;
  r.failure = run_on(rig, book, &r.out, [&](WitnessMode& x, Layout l) { return exec_PoseidonLoadIn(x, Fp(kCycle), prev, l); });
  return r;
}

TEST(PoseidonLoadInTest, ArmsAbsorbHalvesOrWholeWords) {
  struct Case {
    uint32_t elems_flag, sub_step;
    uint32_t next, next_sub;
  };
  // Half words fill all 16 rate cells at once and go to 24. Whole words fill 8 cells starting at 8
  // * subStep, so subStep 0 returns to 18 with subStep 1, and subStep 1 completes the block.
  for (const Case& c : {Case{0, 0, 24, 0}, Case{1, 0, 18, 1}, Case{1, 1, 24, 0}}) {
    SCOPED_TRACE(c.elems_flag * 10 + c.sub_step);
    TxnBook book;
    for (uint32_t i = 0; i < 8; ++i) book.word(0x2000 + i) = i == 0 ? 0x00020001 : 0xFFFFFFFF;
    for (uint32_t i = 0; i < 8; ++i) book.read(0x2000 + i);
    const State prev = record(c.elems_flag, c.sub_step, 0, 0x2000, 1);
    const LoadRun r = load_in(prev, book);
    ASSERT_EQ(r.failure, "");
    Sponge<Fp> expect = prev.sponge;
    for (uint32_t i = 0; i < 8; ++i) {
      // Word 0x00020001 yields halves 1 and 2, or the single element 0x00020001; 0xFFFFFFFF as low
      // + 65536 * high is reduced in the field.
      const uint32_t w = i == 0 ? 0x00020001 : 0xFFFFFFFF;
      if (c.elems_flag == 0) {
        expect[2 * i] = Fp(w & 0xFFFF);
        expect[2 * i + 1] = Fp(w >> 16);
      } else {
        expect[8 * c.sub_step + i] = Fp(w & 0xFFFF) + Fp(65536) * Fp(w >> 16);
      }
    }
    // Only a completed block gets the external linear layer, which is computed separately in a
    // default rig.
    if (c.next == 24) {
      Rig lin;
      expect = lin.witness([&](WitnessMode& x) { return external_linear_layer(x, expect); });
    }
    EXPECT_EQ(r.out.sponge, expect);
    EXPECT_EQ(r.out.nextState, Fp(c.next));
    EXPECT_EQ(r.out.subStep, Fp(c.next_sub));
    // Eight words are consumed either way, so inAddr moves from 0x2000 to 0x2008.
    EXPECT_EQ(r.out.inAddr, Fp(0x2008));
    // Plain reads: each word adds diffHigh 1 at the odd powers.
    FpExt want = FpExt(Fp(5), Fp(6), Fp(7), Fp(8));
    // The loop leaves p = z^16 and odd = z + z^3 + … + z^15, one power per half word; z16 then
    // takes p.
    FpExt z16 = FpExt::one(), odd = FpExt(), p = FpExt::one();
    for (int i = 0; i < 16; ++i) {
      if (i % 2 == 1) odd += p;
      p *= kPoint;
    }
    z16 = p;
    // The same expectation holds for all three arms, so the way elements are split does not change
    // the accumulator.
    want = want * z16 + odd;
    EXPECT_EQ(ext_hint_of(r.out.extCheck), want);
  }
}

TEST(PoseidonLoadInTest, UpdatesFoldTheirDifferences) {
  TxnBook book;
  for (uint32_t i = 0; i < 8; ++i) book.word(0x2000 + i) = 7;
  // Kind 2 records updates, and only word 2 gets a new value.
  for (uint32_t i = 0; i < 8; ++i) book.update(0x2000 + i, i == 2 ? 0x00030009 : 7);
  const LoadRun r = load_in(record(0, 0, 2, 0x2000, 1), book);
  ASSERT_EQ(r.failure, "");
  FpExt p = FpExt::one();
  for (int i = 0; i < 16; ++i) p *= kPoint;
  // p = z^16 scales the incoming lanes; word 2's halves are half positions 4 and 5, hence z^4 and
  // z^4 * z.
  FpExt z4 = FpExt::one();
  for (int i = 0; i < 4; ++i) z4 *= kPoint;
  // Word 2: new - old is 2 in the low half and 3 in the high half.
  const FpExt want = FpExt(Fp(5), Fp(6), Fp(7), Fp(8)) * p + z4 * Fp(2) + z4 * kPoint * Fp(3);
  EXPECT_EQ(ext_hint_of(r.out.extCheck), want);
}

TEST(PoseidonLoadInTest, SelectorsOutOfRangeFail) {
  TxnBook book;
  for (uint32_t i = 0; i < 8; ++i) book.read(0x2000 + i);
  // subStep 2 lies past the two whole-word halves and txnKind 3 past the kinds 0 to 2 used here;
  // each fails the one-hot check.
  EXPECT_EQ(load_in(record(1, 2, 0, 0x2000, 1), book).failure, kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)");
  EXPECT_EQ(load_in(record(0, 0, 3, 0x2000, 1), book).failure, kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)");
}

TEST(Poseidon1FullRoundTest, RoundIndexDrivesTheNextState) {
  struct Case {
    uint32_t sub_step, blocks;
    uint32_t next, next_sub, next_blocks;
  };
  // In these rows subStep 0 and 4 stay in 24 and advance by one, and subStep 3 moves to 25 with
  // subStep 0. subStep 7 decrements blockCount, ending at 21 when the count reaches 0 or returning
  // to 18 for the next block.
  for (const Case& c : {Case{0, 1, 24, 1, 1}, Case{3, 1, 25, 0, 1}, Case{4, 2, 24, 5, 2}, Case{7, 1, 21, 0, 0},
                        Case{7, 3, 18, 0, 2}}) {
    SCOPED_TRACE(c.sub_step);
    Rig rig(98, kStride);
    const State prev = record(1, c.sub_step, 0, 0, c.blocks);
    State s{};
    ASSERT_EQ(run_on(rig, TxnBook{}, &s, [&](WitnessMode& x, Layout l) { return exec_Poseidon1FullRound(x, prev, l); }),
              "");
    EXPECT_EQ(s.nextState, Fp(c.next));
    EXPECT_EQ(s.subStep, Fp(c.next_sub));
    EXPECT_EQ(s.blockCount, Fp(c.next_blocks));
    // The round's constants: row r for r < 4, row 21 + r after the partial rounds.
    const size_t row = c.sub_step < 4 ? c.sub_step : 21 + c.sub_step;
    Rig ref;
    // The expected sponge is one Poseidon24Step over the same constants row, run in a separate
    // rig.
    const auto want = ref.witness(
        [&](WitnessMode& x) { return exec_Poseidon24Step(x, prev.sponge, kPoseidon2RoundConstants[row], ref.layout()); });
    EXPECT_EQ(s.sponge, want);
  }
  Rig rig(98, kStride);
  // subStep 8 is past the eight full rounds and fails the one-hot selector.
  EXPECT_EQ(run_on<State>(rig, TxnBook{}, nullptr,
                   [&](WitnessMode& x, Layout l) { return exec_Poseidon1FullRound(x, record(1, 8, 0, 0, 1), l); }),
            kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)");
}

TEST(PoseidonDigestTest, CompareWriteAndStore) {
  struct Case {
    uint32_t keep, kind;
    uint32_t next;
  };
  // In these rows, hasStateAddr leads to 23 to store the capacity, a nonzero txnKind leads to 22,
  // and otherwise the ecall ends at 48.
  for (const Case& c : {Case{0, 0, 48}, Case{1, 0, 23}, Case{0, 1, 22}, Case{0, 2, 22}}) {
    SCOPED_TRACE(c.keep * 10 + c.kind);
    State prev = record(1, 0, c.kind, 0, 0);
    prev.hasStateAddr = Fp(c.keep);
    // Elements 0 and p - 1 exercise both ends of the element range.
    prev.sponge[0] = Fp(0);
    prev.sponge[1] = Fp(0x78000000);  // p - 1
    // Compare: the words hold the elements.
    TxnBook same;
    for (uint32_t i = 0; i < 8; ++i) same.word(0x1400 + i) = prev.sponge[i].as_u32();
    for (uint32_t i = 0; i < 8; ++i) same.read(0x1400 + i);
    // CheckOut only reads, so the book's words have to equal the sponge elements.
    Rig check(134, kStride);
    State s{};
    ASSERT_EQ(run_on(check, same, &s, [&](WitnessMode& x, Layout l) { return exec_PoseidonCheckOut(x, Fp(kCycle), prev, l); }),
              "");
    EXPECT_EQ(s.nextState, Fp(c.next));
    EXPECT_EQ(s.sponge, prev.sponge);
    EXPECT_EQ(s.extCheck, (ExtLanes<Fp>{}));
    // Write: each element as a word below p.
    TxnBook book;
    for (uint32_t i = 0; i < 8; ++i) book.write(0x1400 + i, prev.sponge[i].as_u32());
    Rig out(223, kStride);
    ASSERT_EQ(run_on(out, book, &s, [&](WitnessMode& x, Layout l) { return exec_PoseidonDoOutStep(x, Fp(kCycle), prev, l); }),
              "");
    EXPECT_EQ(s.nextState, Fp(c.next));
    // The write cycle holds the inverse of the incoming accumulator (5, 6, 7, 8) in the four cells
    // starting at entry 222.
    const FpExt inv = FpExt(Fp(5), Fp(6), Fp(7), Fp(8)).inv();
    for (uint16_t k = 0; k < 4; ++k) EXPECT_EQ(out.cell(out.column(222) + k), inv[k]) << k;
  }
  // A differing word stops the compare at that word.
  State prev = record(1, 0, 1, 0, 0);
  TxnBook differ;
  // Word 3 holds 104, while element 3 is 103.
  for (uint32_t i = 0; i < 8; ++i) differ.word(0x1400 + i) = 100 + i + (i == 3 ? 1 : 0);
  for (uint32_t i = 0; i < 8; ++i) differ.read(0x1400 + i);
  Rig check(134, kStride);
  EXPECT_EQ(run_on<State>(check, differ, nullptr,
                   [&](WitnessMode& x, Layout l) { return exec_PoseidonCheckOut(x, Fp(kCycle), prev, l); }),
            kFail + "PoseidonCheckOut(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:265)");
  // Each word's entries start at 36 + 12 * i, so the witness filled word 3 and stopped before word
  // 4.
  EXPECT_TRUE(check.is_set(check.column(36 + 12 * 3)));
  EXPECT_FALSE(check.is_set(check.column(36 + 12 * 4)));
  // Store: the capacity to the state buffer, then back to instructions.
  TxnBook store;
  // 116 to 123 are sponge[16] to sponge[23], the record's capacity.
  for (uint32_t i = 0; i < 8; ++i) store.write(0x1000 + i, 116 + i);
  Rig wr(220, kStride);
  State s{};
  ASSERT_EQ(run_on(wr, store, &s, [&](WitnessMode& x, Layout l) { return exec_Poseidon0WriteOut(x, Fp(kCycle), prev, l); }),
            "");
  // After the store the ecall is over and inAddr is cleared.
  EXPECT_EQ(s.nextState, Fp(48));
  EXPECT_EQ(s.inAddr, Fp());
  TxnBook wrong;
  // Writing the rate elements instead of the capacity fails the memory write.
  for (uint32_t i = 0; i < 8; ++i) wrong.write(0x1000 + i, 100 + i);
  Rig wr2(220, kStride);
  EXPECT_EQ(run_on<State>(wr2, wrong, nullptr,
                   [&](WitnessMode& x, Layout l) { return exec_Poseidon0WriteOut(x, Fp(kCycle), prev, l); }),
            kFail + "MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:99)");
}

TEST(PoseidonPagingTest, NodesMoveInTheModesDirection) {
  // Six arms at multiples of 36 reuse the record columns.
  const auto aliases = record_aliases({36, 72, 108, 144, 180, 216});
  // Node n sits 8 words below 0x44000000, so node_addr(1) is 0x43FFFFF8.
  auto node_addr = [](uint32_t n) { return 0x44000000 - 8 * n; };
  struct Case {
    uint32_t prev_out, node, mode, input_mode;
    std::array<uint32_t, 11> fields;
    std::string failure;
  };
  // In the first and fourth rows outAddr becomes node n's address and inAddr that of node 2n + 1.
  // The third and fifth rows set outAddr to 0x40000000 or 0x44000000 with state 1 or 5, and the
  // failing rows hit the range, bit and one-hot checks.
  const Case cases[] = {
      {0x44000000, 1, 0, 0, {0, 0, 0x43FFFFF8, 1, 1, 1, 18, 0, 0x43FFFFE8, 1, 0}, ""},
      {0x40000000, 0x7FFFFF, 3, 3, {0, 0, node_addr(0x7FFFFF), 0, 0, 2, 18, 0, 256 * 0x3FFFFF, 32, 3}, ""},
      {node_addr(0x400002), 0x400009, 2, 1, {0, 0, 0x40000000, 0, 0, 0, 1, 0, 0, 0, 2}, ""},
      {node_addr(5), 4, 4, 4, {0, 0, node_addr(4), 1, 0, 2, 18, 0, node_addr(9), 1, 4}, ""},
      {node_addr(5), 2, 5, 4, {0, 0, 0x44000000, 0, 0, 0, 5, 0, 0, 0, 5}, ""},
      {node_addr(0x400005), 0x400005, 1, 1, {}, "u8/16 table error"},
      {node_addr(5), 9, 4, 4, {}, "u8/16 table error"},
      {0x44000000, 1, 2, 0, {},
       kFail + "loc(callsite( AssertBit ( qalgen/circuit/rv32im/v2/dsl/bits.qal :7:20) at  NondetBitReg ( "
               "qalgen/circuit/rv32im/v2/dsl/bits.qal :14:13)))"},
      {0x44000000, 0x1000000, 0, 0, {}, "u8/16 table error"},
      {0x44000000, 1, 6, 5, {}, kFail + "OneHot(qalgen/circuit/rv32im/v2/dsl/one_hot.qal:9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    Rig rig(poseidon_paging::kSize, kStride, aliases);
    // The node index and mode come from the preflight record of kCycle, not from the book.
    rig.preflight(kCycle).paging_index = c.node;
    rig.preflight(kCycle).mode = static_cast<uint8_t>(c.mode);
    // Only outAddr of the previous record is set.
    State prev{};
    prev.outAddr = Fp(c.prev_out);
    State s{};
    EXPECT_EQ(run_on(rig, TxnBook{}, &s,
                     [&](WitnessMode& x, Layout l) {
                       return exec_PoseidonPaging(x, Fp(kCycle), Fp(c.input_mode), prev, l);
                     }),
              c.failure);
    if (c.failure.empty()) { EXPECT_EQ(scalars(s), c.fields); }
  }
}

// Whole ecall runs by state, each cycle in a fresh rig with its recorded accesses.
struct PoseidonRun {
  // The book keeps memory and registers across all cycles, so one cycle's writes are what later
  // cycles read; prev is the latest record, and states lists each cycle's state.
  TxnBook book;
  State prev{};
  std::vector<uint32_t> states;

  template <class Access, class Body>
  void cycle(size_t entries, Access&& access, Body&& body, std::map<size_t, size_t> aliases = {}) {
    // The clear leaves only this cycle's accesses, recorded by access, for the rig.
    book.clear_txns();
    access();
    Rig rig(entries, kStride, aliases);
    for (uint16_t k = 0; k < 4; ++k) rig.set_global(kAccessCheckPointGlobal + k, kPoint[k]);
    // The record written into prev becomes the next cycle's input, and a failure names the state
    // that was run.
    ASSERT_EQ(run_on(rig, book, &prev, body), "") << "state " << states.back();
  }

  void run(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    book.set_reg(10, a0);
    book.set_reg(11, a1);
    book.set_reg(12, a2);
    book.set_reg(13, a3);
    // The ecall cycle is labelled 16.
    states.push_back(16);
    cycle(
        90, [&] { for (uint32_t r = 10; r <= 13; ++r) book.read(kMachineRegBase + r); },
        [](WitnessMode& x, Layout l) { return exec_PoseidonEcall(x, Fp(kCycle), Fp(1), l); });
    // Runs until a record names state 48, with at most 200 states.
    while (prev.nextState != Fp(48)) {
      ASSERT_LT(states.size(), 200u);
      // p is a copy because run_on writes the new record into prev while the body still reads the
      // old one.
      const State p = prev;
      const uint32_t state = p.nextState.as_u32();
      states.push_back(state);
      const uint32_t in = p.inAddr.as_u32(), out = p.outAddr.as_u32(), sb = p.stateAddr.as_u32();
      switch (state) {
        case 17:
          cycle(
              132, [&] { for (uint32_t i = 0; i < 8; ++i) book.read(sb + i); },
              [&](WitnessMode& x, Layout l) { return exec_Poseidon0NextState(x, Fp(kCycle), p, l); });
          break;
        case 18:
          cycle(
              poseidon_load::kSize, [&] { for (uint32_t i = 0; i < 8; ++i) book.read(in + i); },
              [&](WitnessMode& x, Layout l) { return exec_PoseidonLoadIn(x, Fp(kCycle), p, l); },
              record_aliases({36, 36 + poseidon_load::kArm, 36 + 2 * poseidon_load::kArm}));
          break;
        case 24:
          cycle(98, [] {}, [&](WitnessMode& x, Layout l) { return exec_Poseidon1FullRound(x, p, l); });
          break;
        case 25:
          cycle(78, [] {}, [&](WitnessMode& x, Layout l) { return exec_Poseidon1NextState(x, p, l); });
          break;
        case 21:
          // verifyOut chooses between comparing the digest with memory and writing it there.
          if (p.verifyOut == Fp(1))
            cycle(
                134, [&] { for (uint32_t i = 0; i < 8; ++i) book.read(out + i); },
                [&](WitnessMode& x, Layout l) { return exec_PoseidonCheckOut(x, Fp(kCycle), p, l); });
          else
            cycle(
                223, [&] { for (uint32_t i = 0; i < 8; ++i) book.write(out + i, p.sponge[i].as_u32()); },
                [&](WitnessMode& x, Layout l) { return exec_PoseidonDoOutStep(x, Fp(kCycle), p, l); });
          break;
        case 23:
          // State 23 stores the capacity, sponge[16] to sponge[23], into the state buffer.
          cycle(
              220, [&] { for (uint32_t i = 0; i < 8; ++i) book.write(sb + i, p.sponge[16 + i].as_u32()); },
              [&](WitnessMode& x, Layout l) { return exec_Poseidon0WriteOut(x, Fp(kCycle), p, l); });
          break;
        default:
          FAIL() << "state " << state;
      }
    }
  }
};

// The shared known answers of the permutation: input and output states.
std::vector<std::pair<Poseidon2State, Poseidon2State>> known_answers() {
  // A missing or unreadable fixture yields no pairs, which the test below rejects.
  std::ifstream f(ORNIX_POSEIDON2_FIXTURE);
  std::vector<std::pair<Poseidon2State, Poseidon2State>> out;
  std::string line;
  Poseidon2State in{};
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    // Lines with any other first token are skipped.
    if (tag != "input" && tag != "output") continue;
    Poseidon2State v{};
    // Each element takes one token, parsed with base 0 so that a 0x prefix reads as hex.
    for (auto& e : v) {
      std::string t;
      s >> t;
      e = Fp(static_cast<uint32_t>(std::stoul(t, nullptr, 0)));
    }
    // An output pairs with the latest input before it.
    if (tag == "input")
      in = v;
    else
      out.emplace_back(in, v);
  }
  return out;
}

TEST(PoseidonRunTest, SavedStateAndWholeWordsGiveTheKnownPermutation) {
  const auto answers = known_answers();
  ASSERT_FALSE(answers.empty()) << ORNIX_POSEIDON2_FIXTURE;
  for (const auto& [input, output] : answers) {
    // State buffer = the capacity, one whole-word block = the rate; the digest is written.
    PoseidonRun run;
    for (uint32_t i = 0; i < 8; ++i) run.book.word(0x1000 + i) = input[16 + i].as_u32();
    for (uint32_t i = 0; i < 16; ++i) run.book.word(0x1200 + i) = input[i].as_u32();
    // The registers hold byte addresses, four times the word addresses; a3 0x80000001 requests
    // whole words and one block.
    run.run(0x1000 * 4, 0x1200 * 4, 0x1400 * 4, 0x80000001);
    // The states are the ecall, 17 for the state buffer, two 18s for the two whole-word halves,
    // four full rounds, 25, four more full rounds, 21 to write the digest and 23 to store the
    // capacity.
    EXPECT_EQ(run.states, (std::vector<uint32_t>{16, 17, 18, 18, 24, 24, 24, 24, 25, 24, 24, 24, 24, 21, 23}));
    // The digest is output[0] to output[7], and the state buffer ends with output[16] to
    // output[23].
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.book.word(0x1400 + i), output[i].as_u32()) << i;
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.book.word(0x1000 + i), output[16 + i].as_u32()) << i;
  }
}

TEST(PoseidonRunTest, HalfWordBlocksChainThroughTheCapacity) {
  PoseidonRun run;
  std::array<uint32_t, 16> words{};
  // Multiplication binds tighter than xor, so each word is (0x00010001 * (i + 3)) ^ 0xBEEF0000.
  for (uint32_t i = 0; i < 16; ++i) words[i] = 0x00010001u * (i + 3) ^ 0xBEEF0000u;
  for (uint32_t i = 0; i < 16; ++i) run.book.word(0x1200 + i) = words[i];
  // The run has no state address, half-word input, write mode and two blocks.
  run.run(0, 0x1200 * 4, 0x1400 * 4, 2);
  // The ecall, then for each block one load and nine round states (four full, one partial, four
  // full), then 21; there is no 17 or 23 without a state address.
  EXPECT_EQ(run.states.size(), 1u + 2 * (1 + 9) + 1);
  Poseidon2State s{};
  // Starting from a zero state, each block overwrites all 16 rate cells with its halves and
  // permutes, keeping the capacity between blocks.
  for (uint32_t b = 0; b < 2; ++b) {
    for (uint32_t i = 0; i < 8; ++i) {
      s[2 * i] = Fp(words[8 * b + i] & 0xFFFF);
      s[2 * i + 1] = Fp(words[8 * b + i] >> 16);
    }
    poseidon2_permute(s);
  }
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.book.word(0x1400 + i), s[i].as_u32()) << i;
  // The same digest in compare mode passes.
  PoseidonRun check;
  for (uint32_t i = 0; i < 16; ++i) check.book.word(0x1200 + i) = words[i];
  for (uint32_t i = 0; i < 8; ++i) check.book.word(0x1400 + i) = s[i].as_u32();
  // 0x40000002 sets verifyOut for the same two blocks, so the run ends after 21 with no store.
  check.run(0, 0x1200 * 4, 0x1400 * 4, 0x40000002);
  EXPECT_EQ(check.states.back(), 21u);
}

TEST(PoseidonInvalidTest, AlwaysFails) {
  Rig rig;
  EXPECT_EQ(failure_of([&] { rig.witness([&](WitnessMode& x) { exec_PoseidonInvalid(x); }); }),
            kFail + "PoseidonInvalid(qalgen/circuit/rv32im/v2/dsl/inst_p2.qal:52)");
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
