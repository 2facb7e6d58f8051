// The ECALL instruction in the executor: the user-mode entry into the kernel's dispatcher,
// the machine ecall numbers, terminate and host write.
#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using testing::ImageBuilder;
using testing::RecordingCallback;
using testing::TestMachine;

constexpr uint32_t kUserPc = 0x10400;
constexpr uint32_t kKernelPc = 0xC0000100;
// Written into the UserEnvCall slot of the trap vector. A user ecall that does not enter the
// dispatcher must land here.
constexpr uint32_t kUserEnvHandler = 0xC0002000;

// The dispatch address is read from ECALL_DISPATCH_ADDR. An invalid guest address fails and leaves
// pc and user mode unchanged. A valid one outside the kernel range, unaligned, or at or above
// 0xFF000000 instead takes the UserEnvCall trap and returns false. An aligned address from
// 0xC0000000 to 0xFEFFFFFC enters the dispatcher and returns true. Both success paths switch to
// machine mode and save the user pc in MEPC.
TEST(EcallDispatch, UserEcallEntersTheDispatcherOrTraps) {
  struct Case {
    const char* name;
    uint32_t dispatch;
    bool entered;           // pc = dispatch, flag true
    const char* error;      // nullptr: success
  };
  const std::vector<Case> cases = {
      {"kernel never stored its dispatcher", 0, false, "0x00000000 is an invalid guest address"},
      {"just below user memory", 0xFFFF, false, "0x0000ffff is an invalid guest address"},
      {"user memory: UserEnvCall", 0x00010000, false, nullptr},
      {"unaligned: UserEnvCall", 0xC0000002, false, nullptr},
      {"top 16 MiB: UserEnvCall", 0xFF000000, false, nullptr},
      {"first kernel word", 0xC0000000, true, nullptr},
      {"last valid handler", 0xFEFFFFFC, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBuilder img;
    img.start(kUserPc, USER_MODE)
        .word(ECALL_DISPATCH_ADDR, c.dispatch)
        .word(TRAP_VECTOR_ADDR + 4 * ExceptionCode::UserEnvCall, kUserEnvHandler);
    TestMachine m(img);
    Result<bool> r = m.x->ecall();
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
      EXPECT_EQ(m.x->pc(), kUserPc);
      EXPECT_EQ(m.x->mode(), USER_MODE);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(*r, c.entered);
    EXPECT_EQ(m.x->pc(), c.entered ? c.dispatch : kUserEnvHandler);
    EXPECT_EQ(m.x->mode(), MACHINE_MODE);
    EXPECT_EQ(m.peek(MEPC_ADDR), kUserPc);
    EXPECT_EQ(m.x->user_pc(), kUserPc);
    EXPECT_EQ(m.x->run_user_cycles(), 0u);  // the step loop counts the instruction
    // Neither path is recorded as a machine ecall, so every stat stays zero.
    for (const EcallStat& s : m.x->ecall_stats()) EXPECT_EQ(s, EcallStat{});
  }
}

// 0x10000 is a valid non-kernel address, so the call takes the trap. The vector slot was never
// written and reads 0; the message gives the dispatch value alongside the cause.
TEST(EcallDispatch, UserEcallWithoutHandlerForTheCause) {
  TestMachine m(ImageBuilder().start(kUserPc, USER_MODE).word(ECALL_DISPATCH_ADDR, 0x10000));
  Result<bool> r = m.x->ecall();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Invalid trap address: 0x00000000, cause: UserEnvCall(0x00010000)");
}

// After mret, a second ecall in the same segment adds no paging, because the dispatch page is
// already in.
TEST(EcallDispatch, DispatchPagePaidOncePerSegment) {
  ImageBuilder img;
  img.start(kUserPc, USER_MODE).word(ECALL_DISPATCH_ADDR, 0xC0000000);
  TestMachine m(img);
  const uint64_t before = m.paging();
  ASSERT_TRUE(m.x->ecall().ok());
  const uint64_t first = m.paging() - before;
  EXPECT_GE(first, 322u);  // the dispatch page itself, plus the untouched part of its path
  ASSERT_TRUE(m.x->mret().ok());
  const uint64_t after_first = m.paging();
  ASSERT_TRUE(m.x->ecall().ok());
  EXPECT_EQ(m.paging(), after_first);
}

// Unknown numbers fail before any cycle is charged (0 cycles). The bigint and write refusals in
// these tests keep their dispatch cycle.
TEST(EcallDispatch, MachineEcallNumbersAboveFiveAreRefused) {
  for (uint32_t a7 : {6u, 7u, 0xFFFFFFFFu}) {
    TestMachine m(ImageBuilder().start(kKernelPc, MACHINE_MODE));
    m.machine(REG_A7) = a7;
    Result<bool> r = m.x->ecall();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Invalid machine ecall number: " + std::to_string(a7));
    EXPECT_EQ(m.x->pc(), kKernelPc);
    EXPECT_EQ(m.x->run_user_cycles(), 0u);
  }
}

// Each register splits into high and low 16-bit halves in the order a0 high, a0 low, a1 high, a1
// low. For example, a0 = 1 and a1 = 0xDEADBEEF give {0, 1, 0xDEAD, 0xBEEF}.
TEST(EcallTerminate, RecordsExitStateAndOutputDigest) {
  struct Case {
    uint32_t a0, a1;
    TerminateState state;
  };
  const std::vector<Case> cases = {
      {0x00050000, 0, {0x0005, 0x0000, 0, 0}},
      {1, 0xDEADBEEF, {0, 1, 0xDEAD, 0xBEEF}},
      {2, 7, {0, 2, 0, 7}},
  };
  // The eight words at GLOBAL_OUTPUT_ADDR become the output digest unchanged, including the
  // high-bit values.
  std::vector<uint32_t> out = {1, 2, 3, 4, 0xFFFFFFFF, 0x80000000, 7, 8};
  for (const Case& c : cases) {
    TestMachine m(ImageBuilder().start(kKernelPc, MACHINE_MODE).words(GLOBAL_OUTPUT_ADDR, out));
    m.machine(REG_A7) = HOST_ECALL_TERMINATE;
    m.machine(REG_A0) = c.a0;
    m.machine(REG_A1) = c.a1;
    const uint64_t paging = m.paging();
    Result<bool> r = m.x->ecall();
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_FALSE(*r);
    ASSERT_TRUE(m.x->terminate_state().has_value());
    EXPECT_EQ(*m.x->terminate_state(), c.state);
    ASSERT_TRUE(m.x->output_digest().has_value());
    EXPECT_EQ(m.x->output_digest()->words, (std::array<uint32_t, 8>{1, 2, 3, 4, 0xFFFFFFFF, 0x80000000, 7, 8}));
    EXPECT_EQ(m.x->pc(), kKernelPc + 4);
    // Terminate charges two cycles in all, matching EcallStat's {1, 2}.
    EXPECT_EQ(m.x->run_user_cycles(), 2u);
    EXPECT_EQ(m.x->segment_user_cycles(), 2u);
    EXPECT_EQ(m.x->ecall_stats()[uint32_t(EcallKind::Terminate)], (EcallStat{1, 2}));
    EXPECT_EQ(m.paging(), paging);  // the digest is read without paging
  }
}

// Host write stores nothing in guest memory: it appends the length to write_record and returns it
// in a0. addr + n must stay below 2^32. 0xFFFFFBFF + 1024 = 0xFFFFFFFF is accepted, while
// 0xFFFFFC00 + 1024 reaches 2^32 and is refused. The wrap check precedes the 1024 limit, so 2000
// at 0xFFFFFFF0 reports the wrap. Address 0 and addresses below user memory pass.
TEST(EcallHostWrite, LengthChecksAndCount) {
  struct Case {
    const char* name;
    uint32_t addr, n;
    const char* error;  // nullptr: accepted
  };
  const std::vector<Case> cases = {
      {"nothing, at address 0", 0, 0, nullptr},
      {"below user memory is accepted", 0x100, 16, nullptr},
      {"unaligned", 0x20003, 7, nullptr},
      {"ends at the last byte", 0xFFFFFBFF, 1024, nullptr},
      {"ends past the last byte", 0xFFFFFC00, 1024, "Invalid length in host write: 1024"},
      {"wrap checked before size", 0xFFFFFFF0, 2000, "Invalid length in host write: 2000"},
      {"too big", 0x20000, 1025, "Invalid length (too big) in host write: 1025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker word lets the test confirm at the end that no write reached memory.
    TestMachine m(ImageBuilder().start(kKernelPc, MACHINE_MODE).word(0x20000, 0x11223344));
    m.machine(REG_A7) = HOST_ECALL_WRITE;
    m.machine(REG_A0) = 1;
    m.machine(REG_A1) = c.addr;
    m.machine(REG_A2) = c.n;
    const uint64_t paging = m.paging();
    Result<bool> r = m.x->ecall();
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
      EXPECT_EQ(m.machine(REG_A0), 1u);
      EXPECT_EQ(m.x->pc(), kKernelPc);
      EXPECT_TRUE(m.x->write_record().empty());
      EXPECT_EQ(m.x->run_user_cycles(), 1u);  // the dispatch cycle stays counted
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_FALSE(*r);
    EXPECT_EQ(m.machine(REG_A0), c.n);
    EXPECT_EQ(m.x->pc(), kKernelPc + 4);
    EXPECT_EQ(m.x->write_record(), std::vector<uint32_t>{c.n});
    EXPECT_EQ(m.x->run_user_cycles(), 2u);
    EXPECT_EQ(m.x->ecall_stats()[uint32_t(EcallKind::Write)], (EcallStat{1, 2}));
    EXPECT_EQ(m.paging(), paging);
    EXPECT_EQ(m.peek(0x20000), 0x11223344u);  // nothing is stored
  }
}

// Setting a0 to the count emits one MemorySet at a0's register-file address. Its region holds
// 0x0102 most significant byte first: {0, 0, 1, 2}.
TEST(EcallHostWrite, TracedCountAndCallbackFailure) {
  auto cb = std::make_shared<RecordingCallback>();
  TestMachine m(ImageBuilder().start(kKernelPc, MACHINE_MODE), {cb});
  m.machine(REG_A7) = HOST_ECALL_WRITE;
  m.machine(REG_A1) = 0x20000;
  m.machine(REG_A2) = 0x0102;
  cb->events.clear();
  ASSERT_TRUE(m.x->ecall().ok());
  std::vector<MemorySet> sets;
  for (const TraceEvent& e : cb->events)
    if (const auto* s = std::get_if<MemorySet>(&e)) sets.push_back(*s);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].addr, 0xFFFF0028u);  // machine a0
  EXPECT_EQ(sets[0].region, (std::vector<uint8_t>{0, 0, 1, 2}));

  // A callback refusing the event: the record entry stays, a0 and pc do not change.
  cb->fail_when = [](const TraceEvent& e) { return std::holds_alternative<MemorySet>(e); };
  m.machine(REG_A0) = 99;
  m.machine(REG_A2) = 3;
  const uint32_t pc = m.x->pc();
  Result<bool> r = m.x->ecall();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "callback refused");
  // The count is recorded before the refused event, so the second entry remains even though the
  // call fails.
  EXPECT_EQ(m.x->write_record(), (std::vector<uint32_t>{0x0102, 3}));
  EXPECT_EQ(m.machine(REG_A0), 99u);
  EXPECT_EQ(m.x->pc(), pc);
}

// Four addi instructions at one cycle each plus two ecalls at two each give 8 cycles. pc ends at
// kKernelPc + 24, just past the sixth instruction.
TEST(EcallDispatch, SteppedThroughTheInstructionLoop) {
  // Kernel code: host write of nothing, then terminate. Machine ecalls count their own
  // cycles; the loop adds none for them and does not move pc past them again.
  using testing::addi;
  using testing::kEcall;
  ImageBuilder img;
  img.start(kKernelPc, MACHINE_MODE)
      .words(kKernelPc, {addi(REG_A7, 0, HOST_ECALL_WRITE), addi(REG_A2, 0, 0), kEcall,
                         addi(REG_A7, 0, HOST_ECALL_TERMINATE), addi(REG_A0, 0, 0x300), kEcall});
  TestMachine m(img);
  Status st = m.steps(6);
  ASSERT_TRUE(st.ok()) << st.error().to_string();
  EXPECT_EQ(m.x->run_user_cycles(), 4 + 2 + 2u);
  EXPECT_EQ(m.x->pc(), kKernelPc + 24);
  ASSERT_TRUE(m.x->terminate_state().has_value());
  EXPECT_EQ(m.x->terminate_state()->a0_lo, 0x300);

  // A user ecall that enters the dispatcher is counted by the loop as one instruction.
  ImageBuilder user;
  // The dispatch word points at kKernelPc, inside the kernel range, so the user ecall enters the
  // dispatcher.
  user.start(kUserPc, USER_MODE).word(ECALL_DISPATCH_ADDR, kKernelPc).word(kUserPc, kEcall);
  TestMachine u(user);
  st = u.step();
  ASSERT_TRUE(st.ok()) << st.error().to_string();
  EXPECT_EQ(u.x->run_user_cycles(), 1u);
  EXPECT_EQ(u.x->pc(), kKernelPc);
  EXPECT_EQ(u.x->mode(), MACHINE_MODE);
}

}  // namespace
}  // namespace ornix::rv32im
