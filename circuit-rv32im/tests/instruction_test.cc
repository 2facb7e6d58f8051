// The integer, multiply/divide, load, store and control-transfer instructions as
// the executor runs them, one instruction at a time.
#include <gtest/gtest.h>

#include <functional>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using namespace testing;

// Lowest address a user-mode access or fetch may use: the cases below fault at 0xFFFF, 0xFFFC and
// 0x8000 but run at 0x10000.
constexpr uint32_t kCode = 0x10000;
// Lies in the 0xC0000000 region that user mode may not touch, so a pc equal to it shows that a
// trap reached the handler.
constexpr uint32_t kHandler = 0xC0000100;

// An image with `code` at 0x10000, started in `mode`, every trap vector entry set to kHandler.
ImageBuilder program(const std::vector<uint32_t>& code, uint32_t mode = USER_MODE) {
  ImageBuilder b;
  b.words(kCode, code).start(kCode, mode);
  // Causes 0 through 9 all get the same handler word, so the pc alone never tells which trap was
  // taken; the tests read MEPC and the mode instead.
  for (uint32_t cause = 0; cause < 10; ++cause) b.word(TRAP_VECTOR_ADDR + 4 * cause, kHandler);
  return b;
}

// One single-instruction case: x6 and x7 get a and b, and afterwards x5 must hold expected.
struct AluCase {
  const char* name;
  uint32_t insn;  // rd = x5, rs1 = x6, rs2 = x7
  uint32_t a, b;
  uint32_t expected;
};

// Register-register form on x6 and x7 into x5 with opcode 0x33; the cases use f7 1 for the
// multiply and divide group and f7 0x20 for sub and sra.
uint32_t op(uint32_t f7, uint32_t f3) { return enc_r(f7, 7, 6, f3, 5, 0x33); }
// Immediate form on x6 into x5; only the low 12 bits of imm are kept, so opi(5, 0x400 | 31) sets
// the bit that turns srli into srai.
uint32_t opi(uint32_t f3, int32_t imm) { return enc_i(imm, 6, f3, 5, 0x13); }

TEST(Instructions, IntegerAndMultiplyResults) {
  // Shifts use the low five bits of the amount: 33 & 31 = 1, so 3 << 1 = 6. mulhu of 0xFFFFFFFF by
  // itself is 2^64 - 2^33 + 1, whose high word is 0xFFFFFFFE. Division by zero gives all ones,
  // remainder by zero gives the dividend, and 0x80000000 / -1 gives 0x80000000 with remainder 0.
  const std::vector<AluCase> cases = {
      {"add wraps", op(0, 0), 0xFFFFFFFF, 2, 1},
      {"sub", op(0x20, 0), 1, 2, 0xFFFFFFFF},
      {"sll by 33 shifts by 1", op(0, 1), 3, 33, 6},
      {"srl by 33", op(0, 5), 0x80000000, 33, 0x40000000},
      {"sra by 33", op(0x20, 5), 0x80000000, 33, 0xC0000000},
      {"slt signed", op(0, 2), 0xFFFFFFFF, 0, 1},
      {"sltu unsigned", op(0, 3), 0xFFFFFFFF, 0, 0},
      {"xor", op(0, 4), 0xF0F0, 0xFF00, 0x0FF0},
      {"or", op(0, 6), 0xF0F0, 0xFF00, 0xFFF0},
      {"and", op(0, 7), 0xF0F0, 0xFF00, 0xF000},
      {"mul low bits", op(1, 0), 0x10000, 0x10001, 0x10000},
      {"mulh of min by min", op(1, 1), 0x80000000, 0x80000000, 0x40000000},
      {"mulh of -1 by 1", op(1, 1), 0xFFFFFFFF, 1, 0xFFFFFFFF},
      {"mulhsu of -1 by max", op(1, 2), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {"mulhsu of 1 by max", op(1, 2), 1, 0xFFFFFFFF, 0},
      {"mulhu of max by max", op(1, 3), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
      {"div truncates to zero", op(1, 4), uint32_t(-7), 2, uint32_t(-3)},
      {"div overflow", op(1, 4), 0x80000000, 0xFFFFFFFF, 0x80000000},
      {"div by zero", op(1, 4), 5, 0, 0xFFFFFFFF},
      {"divu by zero", op(1, 5), 5, 0, 0xFFFFFFFF},
      {"divu", op(1, 5), 0xFFFFFFFF, 2, 0x7FFFFFFF},
      {"rem sign of dividend", op(1, 6), uint32_t(-7), 2, uint32_t(-1)},
      {"rem overflow", op(1, 6), 0x80000000, 0xFFFFFFFF, 0},
      {"rem by minus one", op(1, 6), 12345, 0xFFFFFFFF, 0},
      {"rem by zero", op(1, 6), 0xDEAD, 0, 0xDEAD},
      {"remu by zero", op(1, 7), 0xBEEF, 0, 0xBEEF},
      {"remu", op(1, 7), 17, 5, 2},
      {"addi negative", opi(0, -1), 1, 0, 0},
      {"slti", opi(2, -1), 0xFFFFFFFE, 0, 1},
      {"sltiu -1 is max", opi(3, -1), 0xFFFFFFFE, 0, 1},
      {"sltiu -1 of max", opi(3, -1), 0xFFFFFFFF, 0, 0},
      {"sltiu 1 of zero", opi(3, 1), 0, 0, 1},
      {"sltiu 1 of one", opi(3, 1), 1, 0, 0},
      {"xori -1 inverts", opi(4, -1), 0x0F0F0F0F, 0, 0xF0F0F0F0},
      {"ori", opi(6, 0x70), 0x0F, 0, 0x7F},
      {"andi sign-extended", opi(7, -16), 0x12345678, 0, 0x12345670},
      {"slli", opi(1, 31), 1, 0, 0x80000000},
      {"srli", opi(5, 31), 0x80000000, 0, 1},
      {"srai of min by 31", opi(5, 0x400 | 31), 0x80000000, 0, 0xFFFFFFFF},
      {"lui", enc_u(0xFFFFF, 5, 0x37), 0, 0, 0xFFFFF000},
      {"auipc", enc_u(0x12345, 5, 0x17), 0, 0, kCode + 0x12345000},
  };
  // Each case runs in both modes. The other bank holds the complements of the operands, so reading
  // or writing the wrong bank changes the result.
  for (const AluCase& c : cases) {
    for (uint32_t mode : {USER_MODE, MACHINE_MODE}) {
      TestMachine m(program({c.insn}, mode));
      uint32_t* bank = mode == USER_MODE ? &m.user(0) : &m.machine(0);
      uint32_t* other = mode == USER_MODE ? &m.machine(0) : &m.user(0);
      bank[6] = c.a;
      bank[7] = c.b;
      other[6] = ~c.a;
      other[7] = ~c.b;
      // This is done before paging() is sampled, so the final comparison covers only the step, and
      // an ALU instruction must add no paging cycles.
      ASSERT_TRUE(m.x->load_word(kCode / 4).ok());  // the fetch's page-in
      const uint64_t paging = m.paging();
      ASSERT_TRUE(m.step().ok()) << c.name;
      EXPECT_EQ(bank[5], c.expected) << c.name << " mode " << mode;
      // The other bank's x5 started at zero and must stay zero: the result goes only to the
      // running mode's bank.
      EXPECT_EQ(other[5], 0u) << c.name;
      EXPECT_EQ(m.x->pc(), kCode + 4) << c.name;
      // One completed instruction counts as one user cycle.
      EXPECT_EQ(m.x->run_user_cycles(), 1u) << c.name;
      EXPECT_EQ(m.paging(), paging) << c.name;
    }
  }
}

TEST(Instructions, AuipcUsesItsOwnPc) {
  ImageBuilder b;
  b.word(0x00200010, enc_u(0xFFFFF, 5, 0x17)).start(0x00200010, USER_MODE);
  TestMachine m(b);
  ASSERT_TRUE(m.step().ok());
  // The sum wraps: 0x00200010 + 0xFFFFF000 = 0x1001FF010, whose low 32 bits are 0x001FF010, so
  // auipc adds to its own pc rather than to kCode.
  EXPECT_EQ(m.user(5), 0x001FF010u);
}

TEST(Instructions, ResultsToX0GoToTheModesSlot) {
  for (uint32_t mode : {USER_MODE, MACHINE_MODE}) {
    // A write to x0 lands in a sink word of its own mode instead of the bank's x0 entry, and it is
    // traced as a MemorySet of that sink.
    const uint32_t sink = mode == USER_MODE ? USER_ZERO_SINK_ADDR : MACHINE_ZERO_SINK_ADDR;
    auto cb = std::make_shared<RecordingCallback>();
    TestMachine m(program({addi(0, 0, 0x55)}, mode), {cb});
    ASSERT_TRUE(m.x->load_word(kCode / 4).ok());
    // The page events queued by the code page-in are dropped, and so are the events of the resume,
    // so only the step's own two events remain.
    m.x->memory().page_events().clear();
    const uint64_t paging = m.paging();
    cb->events.clear();
    ASSERT_TRUE(m.step().ok());
    EXPECT_EQ(m.peek(sink), 0x55u);
    EXPECT_EQ(mode == USER_MODE ? m.user(0) : m.machine(0), 0u);
    EXPECT_EQ(m.paging(), paging);  // the register page is dirty since the resume
    ASSERT_EQ(cb->events.size(), 2u);
    EXPECT_EQ(cb->events[0], TraceEvent(InstructionStart{0, kCode, addi(0, 0, 0x55)}));
    // MemorySet lists the word's bytes from most to least significant, so 0x55 comes last.
    EXPECT_EQ(cb->events[1], TraceEvent(MemorySet{sink, {0, 0, 0, 0x55}}));
  }
}

TEST(Instructions, RegisterZeroReadsItsBankEntry) {
  // A machine-mode store of 5 to the user x0 word makes user reads of x0 return 5.
  TestMachine m(program({enc_s(0x80, 1, 2, 2), kMret, addi(5, 0, 1)}, MACHINE_MODE));
  m.machine(1) = 5;
  // Machine x2 points at 0xFFFF0000, so the store at offset 0x80 reaches 0xFFFF0080, the user
  // bank's x0 word.
  m.machine(2) = 0xFFFF0000;
  // With MEPC at kCode + 4, the mret continues at kCode + 8, which is the addi, in user mode;
  // there x0 reads 5, so x5 becomes 6.
  ASSERT_TRUE(m.x->store_word(MEPC_ADDR / 4, kCode + 4).ok());
  ASSERT_TRUE(m.steps(3).ok());
  EXPECT_EQ(m.x->mode(), USER_MODE);
  EXPECT_EQ(m.user(0), 5u);
  EXPECT_EQ(m.user(5), 6u);
}

TEST(Instructions, Loads) {
  struct Case {
    const char* name;
    uint32_t f3;
    uint32_t addr;
    uint32_t expected;
  };
  const std::vector<Case> cases = {
      {"lb sign-extends", 0, 0x20003, 0xFFFFFF80}, {"lbu", 4, 0x20003, 0x80},
      {"lb byte 1", 0, 0x20001, 0x01},             {"lh upper half", 1, 0x20002, 0xFFFF80FF},
      {"lhu upper half", 5, 0x20002, 0x80FF},      {"lh lower half", 1, 0x20000, 0x0102},
      {"lw", 2, 0x20000, 0x80FF0102},
  };
  for (const Case& c : cases) {
    // An immediate of -15 on a base of addr + 15 lands exactly on addr, which also exercises a
    // negative offset.
    ImageBuilder b = program({enc_i(-15, 6, c.f3, 5, 0x03)});
    // The word is stored little-endian, with bytes 02, 01, FF and 80 at 0x20000 to 0x20003; so lb
    // at 0x20003 reads 0x80 and extends it to 0xFFFFFF80, and lh at 0x20002 gives 0xFFFF80FF.
    b.word(0x20000, 0x80FF0102);
    TestMachine m(b);
    m.user(6) = c.addr + 15;
    ASSERT_TRUE(m.step().ok()) << c.name;
    EXPECT_EQ(m.user(5), c.expected) << c.name;
    EXPECT_EQ(m.x->pc(), kCode + 4);
  }
}

TEST(Instructions, LoadAndStoreFaults) {
  struct Case {
    const char* name;
    uint32_t insn;
    uint32_t mode;
    uint32_t base;
    ExceptionCode::Kind cause;
    bool pages_in;  // the faulting access paged its page in first
  };
  // Each of these uses offset 0 on x6; the loads target x5, and the stores write x7.
  const uint32_t lw = enc_i(0, 6, 2, 5, 0x03), lh = enc_i(0, 6, 1, 5, 0x03), lhu = enc_i(0, 6, 5, 5, 0x03);
  const uint32_t sw = enc_s(0, 7, 6, 2), sh = enc_s(0, 7, 6, 1), sb = enc_s(0, 7, 6, 0);
  // In "lw wraps to 0", 0xFFFFFFFF + 1 overflows to address 0, which faults as below 0x10000.
  const std::vector<Case> cases = {
      {"lw below 0x10000", lw, USER_MODE, 0xFFFF, ExceptionCode::LoadAccessFault, false},
      {"lw wraps to 0", enc_i(1, 6, 2, 5, 0x03), USER_MODE, 0xFFFFFFFF, ExceptionCode::LoadAccessFault, false},
      {"user lw of kernel", lw, USER_MODE, 0xC0000000, ExceptionCode::LoadAccessFault, false},
      {"user lw of registers", lw, USER_MODE, 0xFFFF0080, ExceptionCode::LoadAccessFault, false},
      {"lw misaligned", lw, USER_MODE, 0x30002, ExceptionCode::LoadAddressMisaligned, true},
      {"lh odd", lh, USER_MODE, 0x30001, ExceptionCode::LoadAddressMisaligned, true},
      {"lhu odd", lhu, USER_MODE, 0x30003, ExceptionCode::LoadAddressMisaligned, true},
      {"sw below 0x10000", sw, USER_MODE, 0x8000, ExceptionCode::StoreAccessFault, false},
      {"user sb of kernel", sb, USER_MODE, 0xC0000000, ExceptionCode::StoreAccessFault, false},
      {"user sw to registers", sw, USER_MODE, 0xFFFF0080, ExceptionCode::StoreAccessFault, false},
      {"sw misaligned", sw, USER_MODE, 0x30002, ExceptionCode::StoreAddressMisaligned, true},
      {"sh odd", sh, USER_MODE, 0x30001, ExceptionCode::StoreAddressMisaligned, true},
  };
  for (const Case& c : cases) {
    // Every case runs in user mode, and there even the user's own register bank at 0xFFFF0080 is
    // refused.
    TestMachine m(program({c.insn}, c.mode));
    m.user(6) = c.base;
    m.user(5) = 0x1234;
    // Paging grows in every case, including access faults that page in no data, because taking the
    // trap pages memory in itself.
    const uint64_t paging = m.paging();
    ASSERT_TRUE(m.step().ok()) << c.name;
    EXPECT_EQ(m.x->pc(), kHandler) << c.name;
    EXPECT_EQ(m.x->mode(), MACHINE_MODE) << c.name;
    EXPECT_EQ(m.peek(MEPC_ADDR), kCode) << c.name;
    // A faulting instruction counts no user cycle, and its destination keeps 0x1234.
    EXPECT_EQ(m.x->run_user_cycles(), 0u) << c.name;
    EXPECT_EQ(m.user(5), 0x1234u) << c.name;  // nothing written
    // Misalignment is found after the access paged its page in; access faults page nothing.
    const bool data_loaded = m.x->memory().page_table_entry(0x30000 / 1024) != 0;
    EXPECT_EQ(data_loaded, c.pages_in) << c.name;
    EXPECT_GT(m.paging(), paging) << c.name;
    if (c.cause != ExceptionCode::LoadAddressMisaligned && c.cause != ExceptionCode::StoreAddressMisaligned) {
      EXPECT_FALSE(m.x->memory().node_dirty(MERKLE_LEAF_BASE + 0x30000 / 1024)) << c.name;
    }
  }
}

TEST(Instructions, FaultPayloadsReachTheTrapMessage) {
  // Without a handler the trap fails and names the cause with its payload.
  struct Case {
    uint32_t insn;
    uint32_t base;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {enc_i(0, 6, 2, 5, 0x03), 0x1000, "LoadAccessFault(0x00001000)"},
      {enc_i(0, 6, 2, 5, 0x03), 0x30002, "LoadAddressMisaligned"},
      {enc_s(0, 7, 6, 2), 0x1000, "StoreAccessFault"},
      {enc_s(0, 7, 6, 2), 0x30001, "StoreAddressMisaligned(0x00030001)"},
      {0x0000000F, 0, "IllegalInstruction(0x0000000f, 287)"},
      {0x00200073, 0, "IllegalInstruction(0x00200073, 2)"},
      {0x00000000, 0, "IllegalInstruction(0x00000000, 0)"},
      {kEbreak, 0, "Breakpoint"},
  };
  for (const Case& c : cases) {
    // Without program() no trap vector entry is written, so every entry reads 0 and each trap
    // fails with address 0.
    TestMachine m(ImageBuilder().word(kCode, c.insn).start(kCode, USER_MODE));
    m.user(6) = c.base;
    Status st = m.step();
    ASSERT_FALSE(st.ok()) << c.cause;
    // The message joins the address with the cause's name, followed by the payload in parentheses
    // when the cause carries one.
    EXPECT_EQ(st.error().message(), "Invalid trap address: 0x00000000, cause: " + c.cause);
  }
}

TEST(Instructions, Stores) {
  struct Case {
    const char* name;
    uint32_t f3;
    uint32_t addr;
    uint32_t value;
    uint32_t expected;  // the word at 0x20000
  };
  const std::vector<Case> cases = {
      {"sw", 2, 0x20000, 0x11223344, 0x11223344},
      {"sb byte 3", 0, 0x20003, 0xAB, 0xAB445566},
      {"sb byte 1", 0, 0x20001, 0xFFAB, 0x7744AB66},
      {"sh upper", 1, 0x20002, 0xBEEF, 0xBEEF5566},
      {"sh lower", 1, 0x20000, 0x1BEEF, 0x7744BEEF},
  };
  for (const Case& c : cases) {
    auto cb = std::make_shared<RecordingCallback>();
    ImageBuilder b = program({enc_s(8, 7, 6, c.f3)});
    b.word(0x20000, 0x77445566);
    TestMachine m(b, {cb});
    // An offset of 8 on a base of addr - 8 hits addr. Only the access width is written: sb of
    // 0xFFAB at byte 1 keeps AB and gives 0x7744AB66, and sh of 0x1BEEF keeps 0xBEEF.
    m.user(6) = c.addr - 8;
    m.user(7) = c.value;
    cb->events.clear();
    ASSERT_TRUE(m.step().ok()) << c.name;
    EXPECT_EQ(m.peek(0x20000), c.expected) << c.name;
    ASSERT_GE(cb->events.size(), 2u);
    const uint32_t e = c.expected;
    // The second event is the store, reported as the whole merged word with its most significant
    // byte first, not just the bytes that were stored.
    EXPECT_EQ(cb->events[1], TraceEvent(MemorySet{0x20000, {uint8_t(e >> 24), uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e)}}))
        << c.name;
  }
}

TEST(Instructions, MachineModeRegisterWindows) {
  // sw x7 to user x1, lw machine x0 and user x1 back, and a store to the register page proper.
  TestMachine m(program({enc_s(0x84, 7, 6, 2), enc_i(0x84, 6, 2, 5, 0x03), enc_i(0, 6, 2, 8, 0x03),
                         enc_s(0x100, 7, 6, 2)},
                        MACHINE_MODE));
  // 0xFFFF0000 is the machine bank, so offset 0x84 is user x1 (0xFFFF0080 + 4), offset 0 is
  // machine x0, and 0x100 lies past both banks on the same register page.
  m.machine(6) = 0xFFFF0000;
  m.machine(7) = 0xCAFE;
  m.machine(0) = 0x77;
  ASSERT_TRUE(m.x->load_word(kCode / 4).ok());
  const uint64_t paging = m.paging();
  ASSERT_TRUE(m.steps(4).ok());
  EXPECT_EQ(m.user(1), 0xCAFEu);
  EXPECT_EQ(m.machine(5), 0xCAFEu);
  EXPECT_EQ(m.machine(8), 0x77u);
  EXPECT_EQ(m.peek(0xFFFF0100), 0xCAFEu);
  // All four accesses stay on the register page, which is already paged, so no paging cycles are
  // added.
  EXPECT_EQ(m.paging(), paging);
  EXPECT_EQ(m.x->run_user_cycles(), 4u);
}

TEST(Instructions, SelfModifyingCodeIsFetchedFresh) {
  // The first instruction overwrites the third; the cache of decoded words notices.
  const uint32_t replacement = addi(5, 0, 42);
  // The store writes x7 to x6 + 8 = kCode + 8, the third word; if a stale decoded word were used,
  // x5 would become 1 instead of 42.
  TestMachine m(program({enc_s(8, 7, 6, 2), addi(0, 0, 0), addi(5, 0, 1)}));
  m.user(6) = kCode;
  m.user(7) = replacement;
  ASSERT_TRUE(m.steps(3).ok());
  EXPECT_EQ(m.user(5), 42u);
}

TEST(Instructions, BranchesAndJumps) {
  struct Case {
    const char* name;
    uint32_t insn;
    uint32_t a, b;
    uint32_t next;  // 0: InstructionMisaligned
    uint32_t link;  // expected x5, or the untouched value
  };
  // x5 starts at 0x5555 so that a link write is visible; branches never change it, and a trapping
  // jump must not change it either.
  const uint32_t untouched = 0x5555;
  // bne to kCode - 16 and jal to 0x8000 complete even though both targets lie below 0x10000,
  // because access is checked at the next fetch. For "jalr rd = rs1", x5 is read before the link:
  // 0x5555 + 8 = 0x555D, clearing bit 0 gives 0x555C, and then x5 becomes kCode + 4.
  const std::vector<Case> cases = {
      {"beq equal", enc_b(16, 7, 6, 0), 3, 3, kCode + 16, untouched},
      {"beq differ", enc_b(16, 7, 6, 0), 3, 4, kCode + 4, untouched},
      {"bne", enc_b(-16, 7, 6, 1), 3, 4, kCode - 16, untouched},
      {"blt signed", enc_b(8, 7, 6, 4), 0xFFFFFFFF, 0, kCode + 8, untouched},
      {"bltu unsigned", enc_b(8, 7, 6, 6), 0xFFFFFFFF, 0, kCode + 4, untouched},
      {"bge equal", enc_b(8, 7, 6, 5), 9, 9, kCode + 8, untouched},
      {"bgeu equal", enc_b(8, 7, 6, 7), 9, 9, kCode + 8, untouched},
      {"taken beq to a half-word", enc_b(2, 7, 6, 0), 1, 1, 0, untouched},
      {"not-taken beq to a half-word", enc_b(2, 7, 6, 0), 1, 2, kCode + 4, untouched},
      {"jal links", enc_j(0x100, 5), 0, 0, kCode + 0x100, kCode + 4},
      {"jal misaligned", enc_j(6, 5), 0, 0, 0, untouched},
      {"jal below user memory completes", enc_j(-0x8000, 5), 0, 0, 0x8000, kCode + 4},
      {"jalr clears bit 0", enc_i(1, 6, 0, 5, 0x67), 0x10000, 0, 0x10000, kCode + 4},
      {"jalr bit 1 traps", enc_i(2, 6, 0, 5, 0x67), 0x10000, 0, 0, untouched},
      {"jalr funct3 7", enc_i(0, 6, 7, 5, 0x67), 0x20000, 0, 0x20000, kCode + 4},
      {"jalr rd = rs1", enc_i(8, 5, 0, 5, 0x67), 0, 0, 0x5555 + 8 - 1, kCode + 4},
  };
  for (const Case& c : cases) {
    TestMachine m(program({c.insn}));
    m.user(5) = untouched;
    m.user(6) = c.a;
    m.user(7) = c.b;
    ASSERT_TRUE(m.step().ok()) << c.name;
    // A misaligned target traps at the jump itself, with MEPC at kCode, and no link is written.
    if (c.next == 0) {
      EXPECT_EQ(m.x->pc(), kHandler) << c.name;
      EXPECT_EQ(m.peek(MEPC_ADDR), kCode) << c.name;
      EXPECT_EQ(m.x->run_user_cycles(), 0u) << c.name;
    } else {
      EXPECT_EQ(m.x->pc(), c.next) << c.name;
      EXPECT_EQ(m.x->run_user_cycles(), 1u) << c.name;
    }
    EXPECT_EQ(m.user(5), c.link) << c.name;
  }
}

TEST(Instructions, BranchWritesZeroToTheSlot) {
  auto cb = std::make_shared<RecordingCallback>();
  ImageBuilder b = program({enc_b(8, 7, 6, 0)});
  // beq x6, x7 with both registers zero is taken; the sink starts at 0x99 so that the branch's
  // write of 0 shows.
  b.word(USER_ZERO_SINK_ADDR, 0x99);
  TestMachine m(b, {cb});
  ASSERT_TRUE(m.x->load_word(kCode / 4).ok());
  m.x->memory().page_events().clear();
  cb->events.clear();
  ASSERT_TRUE(m.step().ok());
  EXPECT_EQ(m.peek(USER_ZERO_SINK_ADDR), 0u);
  ASSERT_EQ(cb->events.size(), 2u);
  EXPECT_EQ(cb->events[1], TraceEvent(MemorySet{USER_ZERO_SINK_ADDR, {0, 0, 0, 0}}));
}

TEST(Instructions, MisalignedPc) {
  // pc = 2 mod 4 fetches the word at pc - 2; ALU kinds and branches trap, loads complete.
  struct Case {
    uint32_t insn;
    bool traps;
  };
  for (const Case& c : {Case{addi(5, 0, 1), true}, Case{enc_u(1, 5, 0x37), true}, Case{enc_b(8, 0, 0, 1), true},
                        Case{enc_i(0, 6, 2, 5, 0x03), false}}) {
    auto cb = std::make_shared<RecordingCallback>();
    ImageBuilder b = program({c.insn});
    // Starting at kCode + 2 makes the fetch read the word at kCode, and x6 points at 0x20000,
    // which holds 7 for the load case.
    b.start(kCode + 2, USER_MODE).word(0x20000, 7);
    TestMachine m(b, {cb});
    m.user(6) = 0x20000;
    cb->events.clear();
    ASSERT_TRUE(m.step().ok());
    // InstructionStart reports the unaligned pc together with the word fetched from pc - 2.
    EXPECT_EQ(cb->events.at(0), TraceEvent(InstructionStart{0, kCode + 2, c.insn}));
    if (c.traps) {
      EXPECT_EQ(m.x->pc(), kHandler);
      EXPECT_EQ(m.peek(MEPC_ADDR), kCode + 2);
    } else {
      // The load completes and the pc advances by 4 from the unaligned pc, to kCode + 6.
      EXPECT_EQ(m.x->pc(), kCode + 6);
      EXPECT_EQ(m.user(5), 7u);
    }
  }
}

TEST(Instructions, FetchAccessRule) {
  struct Case {
    uint32_t pc;
    uint32_t mode;
    bool fault;
  };
  // 0xBFFFFFFC is the last user word below the 0xC0000000 region, and machine mode may fetch from
  // that region.
  for (const Case& c : {Case{0xFFFC, USER_MODE, true}, Case{0x10000, USER_MODE, false},
                        Case{0xC0000000, USER_MODE, true}, Case{0xBFFFFFFC, USER_MODE, false},
                        Case{0xC0000000, MACHINE_MODE, false}}) {
    // No code sits at kCode; the word at c.pc is the only instruction, and it is reached through
    // set_pc and set_mode.
    ImageBuilder b = program({});
    b.word(c.pc, addi(5, 0, 1));
    TestMachine m(b);
    m.x->set_pc(c.pc);
    m.x->set_mode(c.mode);
    const uint64_t paging = m.paging();
    ASSERT_TRUE(m.step().ok());
    if (c.fault) {
      EXPECT_EQ(m.x->pc(), kHandler) << std::hex << c.pc;
      EXPECT_EQ(m.peek(MEPC_ADDR), c.pc);
      EXPECT_EQ(m.user(5), 0u);
      // Nothing was fetched: only the trap vector page was paged in.
      EXPECT_EQ(m.x->memory().page_table_entry(c.pc >> 10), 0u);
      EXPECT_GT(m.paging(), paging);
    } else {
      EXPECT_EQ(m.x->pc(), c.pc + 4) << std::hex << c.pc;
    }
  }
}

TEST(Instructions, MachineModeFetchesFromTheRegisterWindow) {
  ImageBuilder b;
  b.start(MACHINE_REGS_ADDR, MACHINE_MODE);
  TestMachine m(b);
  // The start pc is the first word of the machine bank, so machine x0 is fetched as the
  // instruction.
  m.machine(0) = addi(5, 0, 9);
  ASSERT_TRUE(m.step().ok());
  // x0 reads its bank entry, which holds the instruction itself.
  EXPECT_EQ(m.machine(5), addi(5, 0, 9) + 9);
  EXPECT_EQ(m.x->pc(), MACHINE_REGS_ADDR + 4);
}

TEST(Instructions, CompletedInstructionAtTheTopWrapsToAFault) {
  ImageBuilder b;
  b.word(0xFFFFFFFC, addi(5, 0, 1)).start(0xFFFFFFFC, MACHINE_MODE);
  TestMachine m(b);
  ASSERT_TRUE(m.step().ok());
  // 0xFFFFFFFC + 4 overflows to 0, and the instruction still completes.
  EXPECT_EQ(m.x->pc(), 0u);
  // The fetch at address 0 faults, and with no handler installed the trap fails.
  Status st = m.step();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "Invalid trap address: 0x00000000, cause: InstructionFault");
}

TEST(Instructions, TraceEventsOfAStoreToANewPage) {
  auto cb = std::make_shared<RecordingCallback>();
  const uint32_t sw = enc_s(0, 7, 6, 2);
  // The step of the nop pages the code in, so the second step's page events come only from the
  // store's new page.
  TestMachine m(program({addi(0, 0, 0), sw}), {cb});
  m.user(6) = 0x40000;
  m.user(7) = 0x01020304;
  ASSERT_TRUE(m.step().ok());  // pages the code in
  cb->events.clear();
  ASSERT_TRUE(m.step().ok());
  // The instruction's own events come first, and the page events flushed after the store follow
  // them.
  std::vector<TraceEvent> expected = {InstructionStart{1, kCode + 4, sw}, MemorySet{0x40000, {1, 2, 3, 4}}};
  // Page 0x100 meets the code page's path at node 0x2000: 8 new inner nodes to load; its
  // path is clean up to the root, which the register page made dirty: 21 inner nodes to write.
  expected.push_back(PageIn{322});
  for (int i = 0; i < 8; ++i) expected.push_back(PageIn{13});
  expected.push_back(PageOut{322});
  for (int i = 0; i < 21; ++i) expected.push_back(PageOut{13});
  EXPECT_EQ(cb->events, expected);
}

TEST(Instructions, MisalignedStoreReportsOnlyTheTrap) {
  auto cb = std::make_shared<RecordingCallback>();
  const uint32_t sw = enc_s(0, 7, 6, 2);
  TestMachine m(program({addi(0, 0, 0), sw}), {cb});
  // 0x40002 is misaligned for sw, and its page is paged in before the misalignment is found, so
  // page events are queued.
  m.user(6) = 0x40002;
  ASSERT_TRUE(m.step().ok());
  cb->events.clear();
  ASSERT_TRUE(m.step().ok());
  // The trap's MEPC write follows; the page-in events wait for the next flush.
  ASSERT_EQ(cb->events.size(), 2u);
  EXPECT_EQ(cb->events[0], TraceEvent(InstructionStart{1, kCode + 4, sw}));
  EXPECT_EQ(cb->events[1], TraceEvent(memory_set_event(MEPC_ADDR, kCode + 4)));
  // The page events of 0x40000's page are still pending, not traced.
  EXPECT_FALSE(m.x->memory().page_events().empty());
}

TEST(Instructions, FailingCallbackLeavesTheInstructionUndone) {
  struct Case {
    const char* name;
    std::function<bool(const TraceEvent&)> fail_when;
  };
  // Refusing InstructionStart stops the step before anything happens, and refusing the first
  // MemorySet stops the write of x5.
  const std::vector<Case> cases = {
      {"instruction start", [](const TraceEvent& e) { return std::holds_alternative<InstructionStart>(e); }},
      {"register write", [](const TraceEvent& e) { return std::holds_alternative<MemorySet>(e); }},
  };
  for (const Case& c : cases) {
    auto first = std::make_shared<RecordingCallback>();
    auto second = std::make_shared<RecordingCallback>();
    TestMachine m(program({addi(5, 0, 3)}), {first, second});
    // The first callback refuses, and its error is returned by step; x5, the pc and the cycle
    // count must show that nothing took effect.
    first->fail_when = c.fail_when;
    // This drops the events of the resume, so only the step's events are checked.
    second->events.clear();
    Status st = m.step();
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_EQ(st.error().message(), "callback refused");
    EXPECT_EQ(m.user(5), 0u) << c.name;
    EXPECT_EQ(m.x->run_user_cycles(), 0u) << c.name;
    EXPECT_EQ(m.x->pc(), kCode) << c.name;
    // The second callback never sees the refused event.
    for (const TraceEvent& e : second->events) EXPECT_FALSE(c.fail_when(e)) << c.name;
  }
  // A failing store event leaves memory as it was.
  auto cb = std::make_shared<RecordingCallback>();
  ImageBuilder b = program({enc_s(0, 7, 6, 2)});
  b.word(0x20000, 0xAAAA);
  TestMachine m(b, {cb});
  // In a store step the store is the first MemorySet, so refusing it must leave 0xAAAA at 0x20000.
  cb->fail_when = [](const TraceEvent& e) { return std::holds_alternative<MemorySet>(e); };
  m.user(6) = 0x20000;
  m.user(7) = 0xBBBB;
  ASSERT_FALSE(m.step().ok());
  EXPECT_EQ(m.peek(0x20000), 0xAAAAu);
}

}  // namespace
}  // namespace ornix::rv32im
