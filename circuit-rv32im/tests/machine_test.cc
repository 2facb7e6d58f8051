// Segment resume and suspend, traps and mret on the executor.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using namespace testing;

// Word i is 0x01020304 * (i + 1), so word 0 has the little-endian bytes 1, 2, 3, 4 and word 7 is
// 0x08101820; distinct words make a misplaced or swapped write visible.
Digest sample_digest() {
  Digest d;
  for (uint32_t i = 0; i < 8; ++i) d.words[i] = 0x01020304u * (i + 1);
  return d;
}

// Resume pages in and dirties the register page before any instruction runs, so a suspend right
// after it adds no paging and no user cycle: the figure is 1226 both before and after.
TEST(Resume, PagingCyclesAndInputDigest) {
  TestMachine m(ImageBuilder().start(0x10000, MACHINE_MODE), {}, sample_digest());
  // 10 at the start, 608 to page the register page in, 608 to make it dirty.
  EXPECT_EQ(m.paging(), 1226u);
  EXPECT_EQ(m.x->pc(), 0x10000u);
  EXPECT_EQ(m.x->mode(), MACHINE_MODE);
  // Resume copies the input digest into guest memory word by word, with word i at
  // GLOBAL_INPUT_ADDR + 4 * i.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(m.peek(GLOBAL_INPUT_ADDR + 4 * i), sample_digest().words[i]);
  ASSERT_TRUE(m.x->suspend().ok());
  EXPECT_EQ(m.paging(), 1226u);
  EXPECT_EQ(m.x->run_user_cycles(), 0u);
}

// Resume takes pc and mode from the suspend slots. A pc of 0xFFFF or 0 fails, with the address
// printed as eight lowercase hex digits, while 0x10000 passes; the mode is not range-checked, so 7
// comes back as 7.
TEST(Resume, SuspendSlotsAreCheckedAndTakenAsTheyAre) {
  struct Case {
    uint32_t pc;
    uint32_t mode;
    std::string error;
  };
  const std::vector<Case> cases = {
      {0x0000FFFF, 1, "0x0000ffff is an invalid guest address"},
      {0x00000000, 1, "0x00000000 is an invalid guest address"},
      {0x00010000, 1, ""},
      {0x00010000, 7, ""},  // any mode is taken
  };
  for (const Case& c : cases) {
    Executor x(ImageBuilder().start(c.pc, c.mode).build(), nullptr, std::nullopt, {}, std::nullopt);
    // reset opens the segment at 10 paging cycles, the base of the failure figure below.
    x.memory().reset();
    Status st = x.resume();
    if (c.error.empty()) {
      ASSERT_TRUE(st.ok());
      EXPECT_EQ(x.pc(), c.pc);
      EXPECT_EQ(x.mode(), c.mode);
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().message(), c.error);
      // A refused pc is not installed, so the executor keeps its initial 0.
      EXPECT_EQ(x.pc(), 0u);
      EXPECT_EQ(x.memory().paging_cycles(), 10u + 608);  // the page-in of the slot stays
    }
  }
}

TEST(Resume, TraceEventsOfResumeAndSuspend) {
  auto cb = std::make_shared<RecordingCallback>();
  TestMachine m(ImageBuilder().start(0x12340, MACHINE_MODE), {cb}, sample_digest());
  // Resume makes exactly eight events, one memory set per digest word; reading the suspend slots
  // adds none.
  ASSERT_EQ(cb->events.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(cb->events[i], TraceEvent(memory_set_event(0xFFFF0260 + 4 * i, sample_digest().words[i])));
  EXPECT_EQ(std::get<MemorySet>(cb->events[0]).region, (std::vector<uint8_t>{1, 2, 3, 4}));
  cb->events.clear();
  m.x->set_pc(0x22220);
  m.x->set_mode(USER_MODE);
  // Suspend writes the pc slot and then the mode slot, and emits nothing else.
  ASSERT_TRUE(m.x->suspend().ok());
  EXPECT_EQ(cb->events, (std::vector<TraceEvent>{memory_set_event(SUSPEND_PC_ADDR, 0x22220),
                                                 memory_set_event(SUSPEND_MODE_ADDR, USER_MODE)}));
  // suspend, then resume on the same memory, restores pc and mode.
  m.x->set_pc(0x99990);
  m.x->set_mode(MACHINE_MODE);
  // Resume reads back what suspend just wrote, which overrides the pc and mode set before it.
  ASSERT_TRUE(m.x->resume().ok());
  EXPECT_EQ(m.x->pc(), 0x22220u);
  EXPECT_EQ(m.x->mode(), USER_MODE);
}

TEST(Resume, NoEventsWithoutCallbacks) {
  TestMachine m(ImageBuilder().start(0x10000, MACHINE_MODE), {}, sample_digest());
  EXPECT_TRUE(m.x->memory().page_events().empty());
}

// The six handlers bound the accepted range: word-aligned addresses from 0xC0000000 through
// 0xFEFFFFFC pass, while a misaligned one, 0xFF000000, 0xBFFFFFFC and 0 are refused.
TEST(Trap, HandlerAddressIsChecked) {
  struct Case {
    uint32_t handler;
    bool ok;
  };
  for (const Case& c : {Case{0xC0000000, true}, Case{0xFEFFFFFC, true}, Case{0xC0000002, false},
                        Case{0xFF000000, false}, Case{0xBFFFFFFC, false}, Case{0, false}}) {
    ImageBuilder b;
    b.start(0x10000, USER_MODE).word(TRAP_VECTOR_ADDR + 4 * ExceptionCode::Breakpoint, c.handler);
    TestMachine m(b);
    m.x->set_pc(0x10040);
    Result<bool> r = m.x->trap(ExceptionCode::of(ExceptionCode::Breakpoint));
    if (c.ok) {
      ASSERT_TRUE(r.ok());
      EXPECT_FALSE(r.value());  // not counted
      EXPECT_EQ(m.x->pc(), c.handler);
      EXPECT_EQ(m.x->mode(), MACHINE_MODE);
      // A taken trap saves the trapping pc both in MEPC and as the executor's user pc.
      EXPECT_EQ(m.peek(MEPC_ADDR), 0x10040u);
      EXPECT_EQ(m.x->user_pc(), 0x10040u);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), "Invalid trap address: " + hex_addr(c.handler) + ", cause: Breakpoint");
      // A refused trap leaves pc, mode and MEPC as they were.
      EXPECT_EQ(m.x->pc(), 0x10040u);
      EXPECT_EQ(m.x->mode(), USER_MODE);
      EXPECT_EQ(m.peek(MEPC_ADDR), 0u);
    }
  }
}

TEST(Trap, InMachineMode) {
  ImageBuilder b;
  b.start(0x10000, MACHINE_MODE).word(TRAP_VECTOR_ADDR + 4, 0xC0000000);
  TestMachine m(b);
  // InstructionFault's vector slot, TRAP_VECTOR_ADDR + 4, holds a valid handler here, so the
  // failure comes from machine mode alone.
  Result<bool> r = m.x->trap(ExceptionCode::of(ExceptionCode::InstructionFault));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Illegal trap in machine mode");
  // The vector check comes first.
  TestMachine bad(ImageBuilder().start(0x10000, MACHINE_MODE));
  r = bad.x->trap(ExceptionCode::of(ExceptionCode::InstructionFault));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Invalid trap address: 0x00000000, cause: InstructionFault");
}

TEST(Trap, BreakpointEnterHandlerAndReturnPastIt) {
  // user: ebreak; addi x5, x0, 7 — handler: mret (MEPC unchanged, so back at ebreak + 4).
  auto cb = std::make_shared<RecordingCallback>();
  ImageBuilder b;
  b.words(0x10000, {kEbreak, addi(5, 0, 7)})
      .word(0xC0000000, kMret)
      .word(TRAP_VECTOR_ADDR + 4 * 3, 0xC0000000)
      .start(0x10000, USER_MODE);
  TestMachine m(b, {cb});
  cb->events.clear();
  // The ebreak step enters the handler through vector slot 3 and counts no user cycle; its first
  // events are the instruction start and then the MEPC write.
  ASSERT_TRUE(m.step().ok());
  EXPECT_EQ(m.x->run_user_cycles(), 0u);
  ASSERT_GE(cb->events.size(), 2u);
  EXPECT_EQ(cb->events[0], TraceEvent(InstructionStart{0, 0x10000, kEbreak}));
  EXPECT_EQ(cb->events[1], TraceEvent(memory_set_event(MEPC_ADDR, 0x10000)));
  // mret returns to MEPC + 4 = 0x10004, and the addi there leaves the pc at 0x10008.
  ASSERT_TRUE(m.steps(2).ok());  // mret, addi
  EXPECT_EQ(m.x->mode(), USER_MODE);
  EXPECT_EQ(m.user(5), 7u);
  EXPECT_EQ(m.x->pc(), 0x10008u);
  EXPECT_EQ(m.x->run_user_cycles(), 2u);  // mret and addi; the trap counted nothing
}

// The check is on MEPC before the 4 is added: 0xFFFFFFFC passes, and 0xFFFFFFFC + 4 wraps to pc 0.
TEST(Mret, Paths) {
  struct Case {
    uint32_t mode;
    uint32_t mepc;
    std::string error;
    uint32_t pc;
  };
  const std::vector<Case> cases = {
      {USER_MODE, 0x10000, "Illegal mret in user mode", 0},
      {MACHINE_MODE, 0x0000FFFF, "0x0000ffff is an invalid guest address", 0},
      {MACHINE_MODE, 0x00010000, "", 0x00010004},
      {MACHINE_MODE, 0xFFFFFFFC, "", 0},  // wraps
      {3, 0x00020000, "", 0x00020004},    // any non-zero mode is machine mode
  };
  for (const Case& c : cases) {
    TestMachine m(ImageBuilder().word(MEPC_ADDR, c.mepc).start(0x10000, c.mode));
    Result<bool> r = m.x->mret();
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok());
      EXPECT_TRUE(r.value());  // counted by the loop
      EXPECT_EQ(m.x->pc(), c.pc);
      EXPECT_EQ(m.x->mode(), USER_MODE);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
      EXPECT_EQ(m.x->mode(), c.mode);
    }
  }
}

// The mret wraps the pc to 0 and counts one cycle; the trap that follows goes through vector slot
// 1 to 0xC0000000 and adds no cycle.
TEST(Mret, ThroughTheStepCountsOneCycle) {
  ImageBuilder b;
  b.word(0x10000, kMret).word(MEPC_ADDR, 0xFFFFFFFC).start(0x10000, MACHINE_MODE);
  b.word(TRAP_VECTOR_ADDR + 4, 0xC0000000);
  TestMachine m(b);
  ASSERT_TRUE(m.step().ok());
  EXPECT_EQ(m.x->pc(), 0u);
  EXPECT_EQ(m.x->run_user_cycles(), 1u);
  // The next fetch raises InstructionFault and saves pc 0.
  ASSERT_TRUE(m.step().ok());
  EXPECT_EQ(m.x->pc(), 0xC0000000u);
  EXPECT_EQ(m.peek(MEPC_ADDR), 0u);
  EXPECT_EQ(m.x->run_user_cycles(), 1u);
}

// step returns the error instead of trapping, so the handler placed at vector slot 2 is never
// entered.
TEST(Mret, InUserModeEndsTheRunNotATrap) {
  ImageBuilder b;
  b.word(0x10000, kMret).start(0x10000, USER_MODE);
  b.word(TRAP_VECTOR_ADDR + 4 * 2, 0xC0000000);
  TestMachine m(b);
  Status st = m.step();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "Illegal mret in user mode");
}

// Causes without arguments print their bare name; addresses and words print as 0x plus eight
// lowercase hex digits, while IllegalInstruction's second argument and InvalidEcallDispatch's
// argument print in decimal.
TEST(ExceptionCodeText, DebugForms) {
  using EC = ExceptionCode;
  const std::vector<std::pair<EC, std::string>> cases = {
      {EC::of(EC::InstructionMisaligned), "InstructionMisaligned"},
      {EC::of(EC::InstructionFault), "InstructionFault"},
      {EC::of(EC::IllegalInstruction, 0xF, 287), "IllegalInstruction(0x0000000f, 287)"},
      {EC::of(EC::Breakpoint), "Breakpoint"},
      {EC::of(EC::LoadAddressMisaligned), "LoadAddressMisaligned"},
      {EC::of(EC::LoadAccessFault, 0x1000), "LoadAccessFault(0x00001000)"},
      {EC::of(EC::StoreAddressMisaligned, 0x20001), "StoreAddressMisaligned(0x00020001)"},
      {EC::of(EC::StoreAccessFault), "StoreAccessFault"},
      {EC::of(EC::InvalidEcallDispatch, 12), "InvalidEcallDispatch(12)"},
      {EC::of(EC::UserEnvCall, 0xC0000002), "UserEnvCall(0xc0000002)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(code.debug_string(), text);
}

}  // namespace
}  // namespace ornix::rv32im
