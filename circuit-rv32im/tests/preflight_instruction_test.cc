// The cycle record and the transactions of one instruction in the preflight: operand reads
// by the instruction's register fields, the x0 sink, memory words, and the closing record.
#include <gtest/gtest.h>

#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

// One instruction run in machine mode at kKernel. The loop prepends the fetch read itself, so
// after_fetch lists only the accesses that follow it.
struct InsnCase {
  const char* name;
  uint32_t insn;
  std::vector<std::pair<uint32_t, uint32_t>> regs;  // machine registers before
  std::vector<std::pair<uint32_t, uint32_t>> mem;   // guest words before (byte address, word)
  std::vector<Access> after_fetch;                  // the cycle's transactions after the fetch
  // Compared against the cycle record as major = kind / 8 and minor = kind % 8.
  uint32_t kind;
  // The pc stored in the instruction's own cycle, which is the pc after it: k + 4 for
  // straight-line code, k + 8 for a taken branch or jump with offset 8.
  uint32_t next_pc;
};

// A byte address. Transactions carry word addresses, so its word appears as kData / 4.
constexpr uint32_t kData = 0x20000;

// U-type with opcode 0x37. Its immediate bits overlap the rs1 and rs2 fields, which is why the
// preflight reads registers for them.
uint32_t lui(uint32_t rd, uint32_t imm20) { return enc_u(imm20, rd, 0x37); }
// R-type with funct7 and funct3 zero and opcode 0x33.
uint32_t add(uint32_t rd, uint32_t rs1, uint32_t rs2) { return enc_r(0, rs2, rs1, 0, rd, 0x33); }

TEST(PreflightInstructions, TransactionsAndRecordOfEachShape) {
  const uint32_t k = kKernel;
  // Worked lui case: imm20 = (9 << 8) | (4 << 3) = 0x920, so the rs1 field is 4 and the rs2 field
  // is 9, and rd gets 0x920 << 12 = 0x00920000.
  const std::vector<InsnCase> cases = {
      {"add reads a repeated operand once", add(1, 2, 2), {{2, 7}}, {}, {R(M(2), 7), W(M(1), 14, 0)}, ADD, k + 4},
      {"add onto its operand", add(1, 1, 1), {{1, 3}}, {}, {R(M(1), 3), W(M(1), 6, 3)}, ADD, k + 4},
      {"the no-op writes the x0 sink", addi(0, 0, 0), {}, {}, {R(M(0), 0), W(kMachineSink, 0, 0)}, ADDI, k + 4},
      {"addi reads the register its immediate names", addi(5, 6, 7), {{6, 10}, {7, 99}}, {},
       {R(M(6), 10), R(M(7), 99), W(M(5), 17, 0)}, ADDI, k + 4},
      {"addi whose immediate names rs1", addi(5, 6, 6), {{6, 10}}, {}, {R(M(6), 10), W(M(5), 16, 0)}, ADDI, k + 4},
      {"addi onto its operand", addi(5, 5, 5), {{5, 1}}, {}, {R(M(5), 1), W(M(5), 6, 1)}, ADDI, k + 4},
      {"lui reads the registers of its immediate bits", lui(3, (9 << 8) | (4 << 3)), {{4, 40}, {9, 90}}, {},
       {R(M(4), 40), R(M(9), 90), W(M(3), 0x00920000, 0)}, LUI, k + 4},
      {"beq of one register is taken", enc_b(8, 3, 3, 0), {{3, 5}}, {}, {R(M(3), 5), W(kMachineSink, 0, 0)}, BEQ,
       k + 8},
      {"bne not taken still writes the sink", enc_b(8, 4, 3, 1), {{3, 5}, {4, 5}}, {},
       {R(M(3), 5), R(M(4), 5), W(kMachineSink, 0, 0)}, BNE, k + 4},
      {"jal to x0 writes the return address to the sink", enc_j(8, 0), {{8, 88}}, {},
       {R(M(0), 0), R(M(8), 88), W(kMachineSink, k + 4, 0)}, JAL, k + 8},
      {"lw reads its base register only", enc_i(0, 6, 2, 5, 0x03), {{6, kData}}, {{kData, 0x11223344}},
       {R(M(6), kData), R(kData / 4, 0x11223344), W(M(5), 0x11223344, 0)}, LW, k + 4},
      {"sb to the top byte reads then writes the word", enc_s(3, 7, 6, 0), {{6, kData}, {7, 0xAB}},
       {{kData, 0x11223344}},
       {R(M(6), kData), R(M(7), 0xAB), R(kData / 4, 0x11223344), W(kData / 4, 0xAB223344, 0x11223344)}, SB, k + 4},
      {"sw into the register window writes the register's word", enc_s(4, 7, 6, 2),
       {{1, 0x1111}, {6, MACHINE_REGS_ADDR}, {7, 0x7777}}, {},
       {R(M(6), MACHINE_REGS_ADDR), R(M(7), 0x7777), R(M(1), 0x1111), W(M(1), 0x7777, 0x1111)}, SW, k + 4},
      {"lw from the register window reads the register's word", enc_i(4, 6, 2, 5, 0x03),
       {{1, 0x1111}, {6, MACHINE_REGS_ADDR}}, {}, {R(M(6), MACHINE_REGS_ADDR), R(M(1), 0x1111), W(M(5), 0x1111, 0)},
       LW, k + 4},
      {"div overflow", enc_r(1, 7, 6, 4, 5, 0x33), {{6, 0x80000000}, {7, 0xFFFFFFFF}}, {},
       {R(M(6), 0x80000000), R(M(7), 0xFFFFFFFF), W(M(5), 0x80000000, 0)}, DIV, k + 4},
  };
  for (const InsnCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two ecalls follow so that both paths end. The fall-through reaches the first at k + 4, and a
    // taken branch or jal with offset 8 reaches the second at k + 8.
    ImageBuilder image = machine_program({c.insn, kEcall, kEcall});
    // Registers are seeded as words of the machine register window, 4 bytes per register.
    for (auto [r, v] : c.regs) image.word(MACHINE_REGS_ADDR + 4 * r, v);
    for (auto [a, v] : c.mem) image.word(a, v);
    const ExecutedSegment s = one_segment(image);
    const PreflightResult r = preflight_ok(s.segment);
    ASSERT_FALSE(r.cycles.empty());
    // layout_of gives the first of the two resume cycles, so the first instruction is two cycles
    // later.
    const size_t i = layout_of(r).resume + 2;  // the first instruction's cycle
    std::vector<Access> expected = {R(kKernel / 4, c.insn)};
    expected.insert(expected.end(), c.after_fetch.begin(), c.after_fetch.end());
    EXPECT_EQ(accesses_of(r, i), expected);
    const PreflightCycle& cyc = r.cycles[i];
    // The record splits the kind into major and minor as kind = 8 * major + minor.
    EXPECT_EQ(cyc.major, c.kind / 8);
    EXPECT_EQ(cyc.minor, c.kind % 8);
    EXPECT_EQ(cyc.next_state, 48u);
    EXPECT_EQ(cyc.pc, c.next_pc);
    EXPECT_EQ(cyc.mode, MACHINE_MODE);
    // user_cycle is 0 at the first instruction and has risen to 1 by the next cycle.
    EXPECT_EQ(cyc.user_cycle, 0u);
    EXPECT_EQ(r.cycles[i + 1].user_cycle, 1u);
    // Also checks cycle and paging counts, the pre- and post-state roots, and closed transaction
    // chains for this segment.
    expect_matches_executor(s, r);
  }
}

TEST(PreflightInstructions, UserModeUsesTheUserFileAndSinkAndEntersTheKernel) {
  // addi x1, x0, 5 (its immediate names x5); add x0, x1, x2; ecall.
  ImageBuilder image = user_program({addi(1, 0, 5), add(0, 1, 2), kEcall});
  // Seeds user x5 with 55 and x2 with 2. x5 is read only because addi's immediate names it; the
  // sum uses the immediate.
  image.word(USER_REGS_ADDR + 4 * 5, 55).word(USER_REGS_ADDR + 4 * 2, 2);
  const ExecutedSegment s = one_segment(image);
  const PreflightResult r = preflight_ok(s.segment);
  ASSERT_FALSE(r.cycles.empty());
  const size_t i = layout_of(r).resume + 2;
  // addi x1, x0, 5 reads x0 and x5, then writes 0 + 5 = 5 into x1.
  EXPECT_EQ(accesses_of(r, i), (std::vector<Access>{R(kUser / 4, addi(1, 0, 5)), R(U(0), 0), R(U(5), 55),
                                                    W(U(1), 5, 0)}));
  // add x0, x1, x2 computes 5 + 2 = 7. Since rd is x0, the 7 goes to the user sink.
  EXPECT_EQ(accesses_of(r, i + 1), (std::vector<Access>{R(kUser / 4 + 1, add(0, 1, 2)), R(U(1), 5), R(U(2), 2),
                                                        W(kUserSink, 7, 0)}));
  // The user ecall: fetch, the dispatch word, the saved pc; its record is (7, 2) at the
  // dispatch address in machine mode.
  EXPECT_EQ(accesses_of(r, i + 2), (std::vector<Access>{R(kUser / 4 + 2, kEcall), R(ECALL_DISPATCH_ADDR / 4, kKernel),
                                                        W(kMepc, kUser + 8, 0)}));
  EXPECT_EQ(state_of(r.cycles[i + 2]), (std::pair<int, int>{CONTROL_USER_ECALL, 48}));
  // The kernel pc comes from the dispatch word, not from mepc.
  EXPECT_EQ(r.cycles[i + 2].pc, kKernel);
  EXPECT_EQ(r.cycles[i + 2].mode, MACHINE_MODE);
  EXPECT_EQ(r.cycles[i].mode, USER_MODE);
  expect_matches_executor(s, r);
}

TEST(PreflightInstructions, MretClosesWithTheSavedPcPlusFour) {
  // Machine mode: mret to the user program, whose ecall terminates through the kernel.
  ImageBuilder image;
  // The user ecall sits at kUser + 4 because mret resumes at the saved pc plus four. The ecall it
  // dispatches to, at kKernel + 0x100, terminates.
  image.words(kKernel, {kMret}).words(kKernel + 0x100, {kEcall}).words(kUser + 4, {kEcall});
  image.start(kKernel, MACHINE_MODE).word(MEPC_ADDR, kUser).word(ECALL_DISPATCH_ADDR, kKernel + 0x100);
  const ExecutedSegment s = one_segment(image);
  const PreflightResult r = preflight_ok(s.segment);
  ASSERT_FALSE(r.cycles.empty());
  const size_t i = layout_of(r).resume + 2;
  // mret only reads: the fetch and the saved pc. It writes nothing.
  EXPECT_EQ(accesses_of(r, i), (std::vector<Access>{R(kKernel / 4, kMret), R(kMepc, kUser)}));
  EXPECT_EQ(state_of(r.cycles[i]), (std::pair<int, int>{CONTROL_MRET, 48}));
  // kUser + 4 is the saved pc plus four, and the cycle is recorded in user mode.
  EXPECT_EQ(r.cycles[i].pc, kUser + 4);
  EXPECT_EQ(r.cycles[i].mode, USER_MODE);
  expect_matches_executor(s, r);
}

}  // namespace
}  // namespace ornix::rv32im::testing
