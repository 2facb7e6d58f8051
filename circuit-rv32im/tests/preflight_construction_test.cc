// The preflight of a segment as a whole: the checks of the segment, the opening cycles, the
// resume and suspend cycles, the lookup-table, stop and fill cycles.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

// A zero word at 0x10000 makes that page present in the image; pc and user mode are the state the
// preflight's resume reads.
ImageBuilder resumable(uint32_t pc) {
  ImageBuilder b;
  b.word(0x10000, 0).start(pc, USER_MODE);
  return b;
}

// The po2 must lie in 13 to 24. 84 is refused even though its low six bits give 20, so the whole
// word is compared, and the all-ones value prints in decimal. An empty partial image lacks the
// register page.
TEST(PreflightConstruction, SegmentsItRefuses) {
  struct Case {
    const char* name;
    uint32_t po2;
    bool register_page;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"po2 below the tables", 12, true, "Invalid segment po2 12: the RV32IM preflight takes 13 to 24"},
      {"po2 above the largest trace", 25, true, "Invalid segment po2 25: the RV32IM preflight takes 13 to 24"},
      {"po2 whose low six bits would be valid", 64 + 20, true,
       "Invalid segment po2 84: the RV32IM preflight takes 13 to 24"},
      {"po2 of all ones", 0xFFFFFFFF, true, "Invalid segment po2 4294967295: the RV32IM preflight takes 13 to 24"},
      {"no register page", 13, false, "Invalid segment: the partial image lacks the register page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreflightSegment s = segment_of_image(resumable(0x10000), 0);
    s.po2 = c.po2;
    if (!c.register_page) s.partial_image = MemoryImage();
    EXPECT_EQ(preflight_error(s), c.error);
  }
}

TEST(PreflightConstruction, ResumeChecksThePc) {
  EXPECT_EQ(preflight_error(segment_of_image(resumable(0xFFFF), 0)), "0x0000ffff is an invalid guest address");
  const PreflightResult r = preflight_ok(segment_of_image(resumable(0x10000), 0));
  ASSERT_FALSE(r.cycles.empty());
  const TraceLayout l = layout_of(r);
  // Resume: the two slots, then the input digest words; suspend: the two slots, the output.
  std::vector<Access> writes;
  for (uint32_t k = 0; k < 8; ++k) writes.push_back(W(GLOBAL_INPUT_ADDR / 4 + k, 0, 0));
  EXPECT_EQ(accesses_of(r, l.resume),
            (std::vector<Access>{R(SUSPEND_PC_ADDR / 4, 0x10000), R(SUSPEND_MODE_ADDR / 4, USER_MODE)}));
  EXPECT_EQ(accesses_of(r, l.resume + 1), writes);
  // Each pair is a cycle's state and the next state: resume spends two cycles in state 1 and ends
  // heading to 48, and suspend spends two in state 4 and ends heading to 16.
  EXPECT_EQ(state_of(r.cycles[l.resume]), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(state_of(r.cycles[l.resume + 1]), (std::pair<int, int>{1, 48}));
  EXPECT_EQ(r.cycles[l.resume].pc, 0x10000u);
  EXPECT_EQ(accesses_of(r, l.suspend),
            (std::vector<Access>{W(SUSPEND_PC_ADDR / 4, 0x10000, 0x10000), W(SUSPEND_MODE_ADDR / 4, 0, 0)}));
  EXPECT_EQ(state_of(r.cycles[l.suspend]), (std::pair<int, int>{4, 4}));
  EXPECT_EQ(state_of(r.cycles[l.suspend + 1]), (std::pair<int, int>{4, 16}));
  EXPECT_EQ(r.cycles[l.suspend].pc, 0u);
  EXPECT_EQ(r.cycles[l.suspend].mode, USER_MODE);
  EXPECT_EQ(r.cycles[l.suspend + 1].mode, 3);
  EXPECT_EQ(accesses_of(r, l.suspend + 1).size(), 8u);
}

// At po2 13 the trace has 8192 cycles. After the split come 15 cycles with pc 16 to 240, then 4096
// table cycles with pc 0 to 65520 in steps of 16, then the switch to done at s + 15 + 4096 = s +
// 4111; done cycles fill the rest.
TEST(PreflightConstruction, TablesStopAndFill) {
  const PreflightResult r = preflight_ok(segment_of_image(resumable(0x10000), 0));
  ASSERT_EQ(r.cycles.size(), 8192u);
  const size_t s = r.table_split_cycle;
  EXPECT_EQ(state_of(r.cycles[s - 1]), (std::pair<int, int>{CONTROL_STORE_ROOT, CONTROL_TABLE}));
  for (size_t i = 0; i < 15; ++i) {
    EXPECT_EQ(r.cycles[s + i].pc, 16 * (i + 1));
    EXPECT_EQ(r.cycles[s + i].mode, 0);
  }
  for (size_t i = 0; i < 4096; ++i) {
    ASSERT_EQ(state_of(r.cycles[s + 15 + i]), (std::pair<int, int>{CONTROL_TABLE, CONTROL_TABLE}));
    ASSERT_EQ(r.cycles[s + 15 + i].pc, 16 * i);
    ASSERT_EQ(r.cycles[s + 15 + i].mode, 1);
  }
  EXPECT_EQ(state_of(r.cycles[s + 4111]), (std::pair<int, int>{CONTROL_TABLE, CONTROL_DONE}));
  EXPECT_EQ(r.cycles[s + 4111].mode, 0);
  for (size_t i = s + 4112; i < r.cycles.size(); ++i) {
    ASSERT_EQ(state_of(r.cycles[i]), (std::pair<int, int>{CONTROL_DONE, CONTROL_DONE}));
    ASSERT_EQ(r.cycles[i].mode, 1);
    ASSERT_EQ(r.accelerator_records.kind(i), AcceleratorKind::None);
  }
  // Nothing after the root store makes a transaction.
  EXPECT_EQ(r.cycles[s].txn_cursor, r.txns.size());
}

TEST(PreflightConstruction, StopCycleOfACutSegment) {
  PreflightSegment seg = segment_of_image(resumable(0x10000), 0);
  seg.terminate_state.reset();
  const PreflightResult base = preflight_ok(seg);
  ASSERT_FALSE(base.cycles.empty());
  // length is where the done switch ends: the split plus 15 + 4096 + 1 cycles.
  const uint32_t length = base.table_split_cycle + 4112;
  struct Case {
    uint32_t stop;
    bool ok;
  };
  for (Case c : {Case{length + 1, false}, Case{length, true}, Case{length - 5, true}}) {
    SCOPED_TRACE(c.stop);
    seg.stop_cycle = c.stop;
    if (!c.ok) {
      // A stop past length cannot be reached and is refused.
      EXPECT_EQ(preflight_error(seg), "Stopping segment too early");
      continue;
    }
    const PreflightResult r = preflight_ok(seg);
    ASSERT_FALSE(r.cycles.empty());
    // d = length - stop counts in the table entry d of cycle d / 2, on top of the gaps.
    const uint32_t d = length - c.stop;
    PreflightSegment terminated = seg;
    terminated.terminate_state = TerminateState{};
    const PreflightResult t = preflight_ok(terminated);
    EXPECT_EQ(r.cycles[d / 2].cycle_table_counts[d & 1], t.cycles[d / 2].cycle_table_counts[d & 1] + 1);
  }
}

// The nonce reads as word 0, the job's low word 7, its high word 6, and then the five log words;
// without a nonce all eight read as zero. Cycle 0 makes these reads in state 0 and passes to 16.
TEST(PreflightConstruction, NonceWordsOpenTheTrace) {
  const ImageBuilder program = machine_program({kEcall});
  WorkNonceBase base;
  base.log = {1, 2, 3, 4, 5};
  base.job = 0x0000000600000007;
  ExecutedRun run = execute_segments(program.build(), 13, nullptr, std::nullopt, base);
  ASSERT_TRUE(run.status.ok()) << run.status.error().to_string();
  ASSERT_EQ(run.segments.size(), 1u);
  const std::vector<uint32_t> with = {0, 7, 6, 1, 2, 3, 4, 5}, without(8, 0);
  for (bool nonce : {true, false}) {
    SCOPED_TRACE(nonce ? "with a nonce" : "without");
    PreflightSegment s = run.segments[0].segment;
    if (!nonce) s.work_nonce.reset();
    const PreflightResult r = preflight_ok(s);
    ASSERT_FALSE(r.cycles.empty());
    std::vector<Access> want;
    for (uint32_t j = 0; j < 8; ++j) want.push_back(R(NONCE_WORD + j, (nonce ? with : without)[j]));
    EXPECT_EQ(accesses_of(r, 0), want);
    EXPECT_EQ(state_of(r.cycles[0]), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(state_of(r.cycles[1]), (std::pair<int, int>{0, 16}));
  }
}

// A jump to itself never ends, so 100000 cycles cannot fit in 8192. At a limit of 6000 the run
// fits the trace, but 6000 plus the 4112 table cycles exceed 8192; only the message prefix is
// compared.
TEST(PreflightConstruction, ASegmentThatCannotReachItsLimitFails) {
  // An endless loop with a cycle limit beyond what 2^13 cycles hold.
  PreflightSegment s = segment_of_image(machine_program({enc_j(0, 0)}), 100000);
  EXPECT_EQ(preflight_error(s), "Segment does not fit its trace: more than 8192 cycles before its cycle limit 100000");
  // Short of the trace but too long for the tables after it.
  s.cycle_limit = 6000;
  EXPECT_EQ(preflight_error(s).rfind("Segment does not fit 2^13 cycles: its trace has ", 0), 0u);
}

}  // namespace
}  // namespace ornix::rv32im::testing
