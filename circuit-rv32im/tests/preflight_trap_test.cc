// Traps in the preflight: the faulting instruction leaves no cycle and none of its
// transactions, the trap's own accesses open the handler's first cycle, and the words the
// dropped accesses touched keep closed chains. A trap whose handler at once touches a word
// the trap itself wrote or read cannot be proved and fails the preflight.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

constexpr uint32_t kHandler = kKernel + 0x100;
constexpr uint32_t kData = 0x20000;

// `user` first, then an ecall that terminates; every cause vectors to `handler`.
ImageBuilder trapping_program(uint32_t insn, const std::vector<uint32_t>& handler) {
  ImageBuilder b = user_program({insn, kEcall});
  b.words(kHandler, handler);
  for (uint32_t cause = 0; cause < 10; ++cause) b.word(TRAP_VECTOR_ADDR + 4 * cause, kHandler);
  b.word(USER_REGS_ADDR + 4 * 5, kData);        // user t0
  b.word(USER_REGS_ADDR + 4 * 6, 0xFFFF);       // user t1
  b.word(USER_REGS_ADDR + 4 * 7, kKernel);      // user t2
  b.word(MACHINE_REGS_ADDR + 4 * 7, kUser);     // machine t2: the faulting instruction
  b.word(MACHINE_REGS_ADDR + 4 * 28, TRAP_VECTOR_ADDR);  // machine t3
  return b;
}

TEST(PreflightTraps, TheHandlersFirstCycleOpensWithTheTrapsAccesses) {
  struct Case {
    const char* name;
    uint32_t insn;
    uint32_t cause;
  };
  const std::vector<Case> cases = {
      {"misaligned lw after its reads", enc_i(2, 5, 2, 6, 0x03), ExceptionCode::LoadAddressMisaligned},
      {"lw from kernel memory", enc_i(0, 7, 2, 6, 0x03), ExceptionCode::LoadAccessFault},
      {"misaligned sh after its read", enc_s(1, 6, 5, 1), ExceptionCode::StoreAddressMisaligned},
      {"sb below 0x10000", enc_s(0, 6, 6, 0), ExceptionCode::StoreAccessFault},
      {"a compressed encoding", 0x00000001, ExceptionCode::IllegalInstruction},
      {"fence", 0x0000000F, ExceptionCode::IllegalInstruction},
      {"ebreak", kEbreak, ExceptionCode::Breakpoint},
      {"jalr to a misaligned target", enc_i(2, 5, 0, 1, 0x67), ExceptionCode::InstructionMisaligned},
  };
  const uint32_t handler_first = addi(5, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExecutedSegment s = one_segment(trapping_program(c.insn, {handler_first, kMret}));
    const PreflightResult r = preflight_ok(s.segment);
    ASSERT_FALSE(r.cycles.empty());
    const size_t i = layout_of(r).resume + 2;
    // No record for the faulting instruction: the first cycle of the run is the handler's.
    const std::vector<Access> a = accesses_of(r, i);
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[0], R(TRAP_VECTOR_ADDR / 4 + c.cause, kHandler));
    EXPECT_EQ(a[1], W(kMepc, kUser, 0));
    EXPECT_EQ(a[2], R(kHandler / 4, handler_first));
    EXPECT_EQ(state_of(r.cycles[i]), (std::pair<int, int>{ADDI - 56, 48}));
    EXPECT_EQ(r.cycles[i].user_cycle, 0u);
    EXPECT_EQ(r.cycles[i].mode, MACHINE_MODE);
    expect_matches_executor(s, r);
  }
}

TEST(PreflightTraps, AFaultAtThePcTrapsBeforeAnyFetch) {
  // User mode at a kernel address: InstructionFault; the handler terminates.
  ImageBuilder b;
  b.words(kHandler, {kEcall}).start(kKernel, USER_MODE).word(TRAP_VECTOR_ADDR + 4, kHandler);
  const ExecutedSegment s = one_segment(b);
  const PreflightResult r = preflight_ok(s.segment);
  ASSERT_FALSE(r.cycles.empty());
  const size_t i = layout_of(r).resume + 2;
  EXPECT_EQ(accesses_of(r, i), (std::vector<Access>{R(TRAP_VECTOR_ADDR / 4 + 1, kHandler), W(kMepc, kKernel, 0),
                                                    R(kHandler / 4, kEcall), R(M(17), 0)}));
  EXPECT_EQ(state_of(r.cycles[i]), (std::pair<int, int>{STATE_MACHINE_ECALL, STATE_ECALL_TERMINATE}));
  expect_matches_executor(s, r);
}

TEST(PreflightTraps, DroppedAccessesLeaveNoLinkBehind) {
  // The handler's first instruction reads the word whose fetch the trap dropped, in the
  // same cycle: it must link to the word's earlier access, not to the dropped one.
  const ExecutedSegment s = one_segment(trapping_program(enc_i(2, 5, 2, 6, 0x03),
                                                         {enc_i(0, 7, 2, 6, 0x03), kMret}));
  const PreflightResult r = preflight_ok(s.segment);
  ASSERT_FALSE(r.cycles.empty());
  const size_t i = layout_of(r).resume + 2;
  const std::vector<MemoryTransaction> t = txns_of(r, i);
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[4].addr, kUser / 4);  // vector, mepc, fetch, base register, then the word
  EXPECT_LT(t[4].prev_cycle, t[4].cycle);
  expect_matches_executor(s, r);
}

TEST(PreflightTraps, AHandlerThatAtOnceTouchesTheTrapsWordsCannotBeProved) {
  struct Case {
    const char* name;
    uint32_t handler_first;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"mret reads the saved pc the trap wrote", kMret, "out of order at word address $0x3fffc080"},
      {"a load of the trap vector entry the trap read", enc_i(16, 28, 2, 6, 0x03),
       "Condition failed: `txn.cycle != txn.prev_cycle`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExecutedSegment s = one_segment(trapping_program(enc_i(2, 5, 2, 6, 0x03), {c.handler_first, kMret}));
    EXPECT_NE(preflight_error(s.segment).find(c.error), std::string::npos) << preflight_error(s.segment);
  }
}

TEST(PreflightTraps, ErrorsOfTheTrapRoutines) {
  struct Case {
    const char* name;
    ImageBuilder image;
    const char* error;
  };
  ImageBuilder no_vector = user_program({0x00000001});
  ImageBuilder machine_trap = machine_program({0x00000001});
  machine_trap.word(TRAP_VECTOR_ADDR + 8, kHandler);
  ImageBuilder user_mret = user_program({kMret});
  ImageBuilder low_mepc = machine_program({kMret});
  low_mepc.word(MEPC_ADDR, 0xFFFC);
  const std::vector<Case> cases = {
      {"no handler", no_vector, "Invalid trap address: 0x00000000, cause: IllegalInstruction(0x00000001, 0)"},
      {"a trap in machine mode", machine_trap, "Illegal trap in machine mode"},
      {"mret in user mode", user_mret, "Illegal mret in user mode"},
      {"mret to a low address", low_mepc, "0x0000fffc is an invalid guest address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(preflight_error(segment_of_image(c.image, 100)), c.error);
  }
}

}  // namespace
}  // namespace ornix::rv32im::testing
