// The ordinary instruction arms through the Top step: hand-made cycles of every group, their
// results (checked by the write transaction the witness must match), next pc and failure
// texts; then the same cycles in constraint mode, where the written cells zero every term
// and a changed cell makes one nonzero.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "circuit-rv32im/components/tests/instruction_cycle.h"
#include "circuit-rv32im/components/top_step.h"

namespace ornix::circuit::rv32im_v2::components::testing {
namespace {

// The cycle every test prepares and runs. prepare_instruction fills row kCycle - 1 = 2 with the
// incoming state, and every expected failure text starts with "[3]: " for this cycle.
constexpr uint64_t kCycle = 3;

// One hand-made cycle and what the Top step must do with it. An empty failure means the step must
// succeed, write its next-state cells and consume every queued transaction.
struct Case {
  const char* name;
  InstructionCycle k;
  uint32_t next_pc;  // 0: pc + 4
  std::string failure = "";  // after "[3]: eqz failure at: "
};

// Equals InstructionCycle's default pc, so branch and jump targets in the cases can be written
// relative to it, as in kPc - 8 for a taken backward BEQ.
constexpr uint32_t kPc = 0x10000;
// Builds a register-shape cycle with the default pc and mode 1 that writes result to rd.
// prepare_instruction takes rd, rs1 and rs2 from inst and queues reads that return a and b for
// those registers.
InstructionCycle alu(uint32_t major, uint32_t minor, uint32_t inst, uint32_t a, uint32_t b, uint32_t result) {
  InstructionCycle k;
  k.major = major, k.minor = minor, k.inst = inst, k.rs1_value = a, k.rs2_value = b, k.result = result;
  return k;
}
// The write goes to the scratch word (rd = 0 or an instruction that writes no register).
InstructionCycle no_write(InstructionCycle k) {
  k.writes_rd = false;
  return k;
}
// Load cycles use major 5, base register 1 and rd 5. prepare_instruction skips the rs2 read and
// reads word at (base + imm) / 4. For example LB with imm 1 on word 0x00008000 expects 0xFFFFFF80
// in rd.
InstructionCycle load(uint32_t minor, uint32_t f3, int32_t imm, uint32_t base, uint32_t word, uint32_t result) {
  InstructionCycle k = alu(5, minor, i_type(imm, 1, f3, 5, 0x03), base, 0, result);
  k.shape = Shape::Load, k.mem_word = word;
  return k;
}
// Store cycles use major 6 and write result, the whole word after the store, over word at (base +
// imm) / 4. For example SB of 0xAB into byte 2 of 0x11223344 gives 0x11AB3344.
InstructionCycle store(uint32_t minor, uint32_t f3, int32_t imm, uint32_t base, uint32_t value, uint32_t word,
                       uint32_t result) {
  InstructionCycle k = alu(6, minor, s_type(imm, 2, 1, f3, 0x23), base, value, result);
  k.shape = Shape::Store, k.mem_word = word;
  return k;
}
// Mode 0 moves every register access to kUserRegBase, and TopStepRunsEachGroup checks that cell 17
// carries the 0 forward.
InstructionCycle user(InstructionCycle k) {
  k.mode = 0;
  return k;
}

uint32_t R(uint32_t f7, uint32_t f3, uint32_t op = 0x33) { return r_type(f7, 2, 1, f3, 5, op); }
uint32_t I(int32_t imm, uint32_t f3, uint32_t op = 0x13) { return i_type(imm, 1, f3, 5, op); }

const std::string kFill32 = "Misc0(qalgen/circuit/rv32im/v2/dsl/inst_misc.qal:32)";

std::vector<Case> cases() {
  // The cases are grouped by major, 0 (Misc0) to 6 (Mem1). Worked results include SLL by 33, which
  // uses only the low five bits (1), so 0x80000001 << 1 = 2, and JALR with imm 3 from 0x20000,
  // which expects next pc 0x20003. Each case with a failure text must stop at exactly that call
  // site.
  return {
      // Misc0
      {"ADD wraps", alu(0, 0, R(0, 0), 0xFFFFFFFF, 1, 0), 0},
      {"SUB", alu(0, 1, R(32, 0), 0, 1, 0xFFFFFFFF), 0},
      {"SUB of itself", alu(0, 1, R(32, 0), 1234, 1234, 0), 0},
      {"XOR", alu(0, 2, R(0, 4), 0xF0F0FFFF, 0x0FF00001, 0xFF00FFFE), 0},
      {"OR", alu(0, 3, R(0, 6), 0xF0F00000, 0x0F0F0001, 0xFFFF0001), 0},
      {"AND", alu(0, 4, R(0, 7), 0xF0F0FFFF, 0xFF00000F, 0xF000000F), 0},
      {"SLT negative below zero", alu(0, 5, R(0, 2), 0xFFFFFFFF, 0, 1), 0},
      {"SLTU", alu(0, 6, R(0, 3), 0xFFFFFFFF, 0, 0), 0},
      {"ADDI minus one", alu(0, 7, I(-1, 0), 0, 0, 0xFFFFFFFF), 0},
      {"ADD to x0 goes to the scratch word", no_write(alu(0, 0, r_type(0, 2, 1, 0, 0, 0x33), 5, 6, 11)), 0},
      {"SUB with funct7 0 fails at its funct7 check", alu(0, 1, R(0, 0), 1, 1, 0), 0,
       "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :104:18) at callsite( OpSUB ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :95:20) at  Misc0 ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal "
       ":34:28))))"},
      {"XOR with funct7 0x20", alu(0, 2, R(32, 4), 1, 1, 0), 0,
       "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :104:18) at  OpXOR ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :100:20)))"},
      // Misc1
      {"XORI minus one complements", alu(1, 0, I(-1, 4), 0x12345678, 0, 0xEDCBA987), 0},
      {"ORI minus one", alu(1, 1, I(-1, 6), 0x12345678, 0, 0xFFFFFFFF), 0},
      {"ANDI minus one keeps", alu(1, 2, I(-1, 7), 0x12345678, 0, 0x12345678), 0},
      {"SLTI minus one", alu(1, 3, I(-1, 2), 0x80000000, 0, 1), 0},
      {"SLTIU minus one", alu(1, 4, I(-1, 3), 0xFFFFFFFE, 0, 1), 0},
      {"BEQ taken backwards", no_write(alu(1, 5, b_type(-8, 2, 1, 0), 7, 7, 0)), kPc - 8},
      {"BEQ not taken", no_write(alu(1, 5, b_type(-8, 2, 1, 0), 7, 8, 0)), 0},
      {"BNE taken", no_write(alu(1, 6, b_type(64, 2, 1, 1), 7, 8, 0)), kPc + 64},
      {"BLT signed", no_write(alu(1, 7, b_type(16, 2, 1, 4), 0xFFFFFFFF, 0, 0)), kPc + 16},
      {"BEQ decoded with funct3 1", no_write(alu(1, 5, b_type(8, 2, 1, 1), 1, 1, 0)), 0,
       "loc(callsite( VerifyOpcodeF3 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :97:18) at  OpBEQ ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :159:18)))"},
      // Misc2
      {"BGE equal", no_write(alu(2, 0, b_type(12, 2, 1, 5), 3, 3, 0)), kPc + 12},
      {"BLTU", no_write(alu(2, 1, b_type(12, 2, 1, 6), 3, 0xFFFFFFFF, 0)), kPc + 12},
      {"BGEU not taken", no_write(alu(2, 2, b_type(12, 2, 1, 7), 3, 4, 0)), 0},
      {"JAL", alu(2, 3, j_type(0x100, 5), 0, 0, kPc + 4), kPc + 0x100},
      {"JALR keeps bit 0", alu(2, 4, I(3, 0, 0x67), 0x20000, 0, kPc + 4), 0x20003},
      {"LUI", alu(2, 5, u_type(0xABCDE, 5, 0x37), 0, 0, 0xABCDE000), 0},
      {"AUIPC", alu(2, 6, u_type(1, 5, 0x17), 0, 0, kPc + 0x1000), 0},
      {"ECALL keeps the pc", no_write(alu(2, 7, 0x73, 0, 0, 0)), kPc},
      {"LUI under a wrong opcode", alu(2, 5, u_type(1, 5, 0x17), 0, 0, 0x1000), 0,
       "loc(callsite( VerifyOpcode ( qalgen/circuit/rv32im/v2/dsl/inst.qal :91:19) at callsite( OpLUI ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_misc.qal :209:16) at  Misc2 ( qalgen/circuit/rv32im/v2/dsl/inst_misc.qal "
       ":70:28))))"},
      // Mul0
      {"SLL by 33 shifts by 1", alu(3, 0, R(0, 1), 0x80000001, 33, 2), 0},
      {"SLLI", alu(3, 1, i_type(4, 1, 1, 5, 0x13), 0x0000FFFF, 0, 0x000FFFF0), 0},
      {"MUL of all ones", alu(3, 2, R(1, 0), 0xFFFFFFFF, 0xFFFFFFFF, 1), 0},
      {"MULH of all ones", alu(3, 3, R(1, 1), 0xFFFFFFFF, 0xFFFFFFFF, 0), 0},
      {"MULHSU of all ones", alu(3, 4, R(1, 2), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0},
      {"MULHU of all ones", alu(3, 5, R(1, 3), 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE), 0},
      {"MUL with funct7 0", alu(3, 2, R(0, 0), 1, 1, 1), 0,
       "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :104:18) at  OpMUL ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :63:20)))"},
      {"Mul0 minor 6", alu(3, 6, R(1, 0), 1, 1, 1), 0,
       "loc(callsite( IllegalMulOp ( qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :18:6) at  Mul0 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :32:18)))"},
      {"Mul0 minor 7", alu(3, 7, R(1, 0), 1, 1, 1), 0,
       "loc(callsite( IllegalMulOp ( qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :18:6) at  Mul0 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mul.qal :33:18)))"},
      // Div0
      {"SRL by 31 of all ones", alu(4, 0, R(0, 5), 0xFFFFFFFF, 31, 1), 0},
      {"SRA fills ones", alu(4, 1, R(32, 5), 0x80000000, 31, 0xFFFFFFFF), 0},
      {"SRA of a positive value", alu(4, 1, R(32, 5), 0x40000000, 33, 0x20000000), 0},
      {"SRLI", alu(4, 2, i_type(4, 1, 5, 5, 0x13), 0xF0, 0, 0xF), 0},
      {"SRAI", alu(4, 3, i_type(0x400 | 4, 1, 5, 5, 0x13), 0xFFFFFF00, 0, 0xFFFFFFF0), 0},
      {"DIV -7 by 2", alu(4, 4, R(1, 4), 0xFFFFFFF9, 2, 0xFFFFFFFD), 0},
      {"DIV 7 by -2", alu(4, 4, R(1, 4), 7, 0xFFFFFFFE, 0xFFFFFFFD), 0},
      {"DIV by zero", alu(4, 4, R(1, 4), 7, 0, 0xFFFFFFFF), 0},
      {"DIV overflow", alu(4, 4, R(1, 4), 0x80000000, 0xFFFFFFFF, 0x80000000), 0},
      {"DIVU of the overflow operands", alu(4, 5, R(1, 5), 0x80000000, 0xFFFFFFFF, 0), 0},
      {"REM -7 by 2", alu(4, 6, R(1, 6), 0xFFFFFFF9, 2, 0xFFFFFFFF), 0},
      {"REM -6 by 3", alu(4, 6, R(1, 6), 0xFFFFFFFA, 3, 0), 0},
      {"REM overflow", alu(4, 6, R(1, 6), 0x80000000, 0xFFFFFFFF, 0), 0},
      {"REMU by zero", alu(4, 7, R(1, 7), 12345, 0, 12345), 0},
      {"SRA under SRL", alu(4, 0, R(32, 5), 8, 1, 4), 0,
       "loc(callsite( VerifyOpcodeF3F7 ( qalgen/circuit/rv32im/v2/dsl/inst.qal :104:18) at  OpSRL ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_div.qal :134:20)))"},
      // Mem0
      {"LB sign-extends", load(0, 0, 1, 0x20000, 0x00008000, 0xFFFFFF80), 0},
      {"LH sign-extends", load(1, 1, 2, 0x20000, 0x80000000, 0xFFFF8000), 0},
      {"LW", load(2, 2, 4, 0x20000, 0xDEADBEEF, 0xDEADBEEF), 0},
      {"LBU", load(3, 4, 3, 0x20000, 0x80000000, 0x80), 0},
      {"LHU high half", load(4, 5, 2, 0x20000, 0x80000000, 0x8000), 0},
      {"LW misaligned", load(2, 2, 2, 0x20000, 0, 0), 0,
       "loc(callsite( OpLW ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :109:20) at  Mem0 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :55:10)))"},
      {"LHU at an odd address", load(4, 5, 1, 0x20000, 0, 0), 0,
       "loc(callsite( OpLHU ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :123:20) at  Mem0 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :57:11)))"},
      {"Mem0 minor 6", load(6, 2, 0, 0x20000, 0, 0), 0,
       "loc(callsite( IllegalLoadOp ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :40:6) at  Mem0 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :59:19)))"},
      {"LW from user mode", user(load(2, 2, 0, 0x20000, 7, 7)), 0},
      // Mem1
      {"SB byte 2", store(0, 0, 2, 0x20000, 0x1234AB, 0x11223344, 0x11AB3344), 0},
      {"SH high half", store(1, 1, 2, 0x20000, 0xFFFF5678, 0x11223344, 0x56783344), 0},
      {"SW", store(2, 2, 0, 0x20000, 0xCAFEF00D, 0x11223344, 0xCAFEF00D), 0},
      {"SW misaligned", store(2, 2, 2, 0x20000, 1, 0, 1), 0,
       "loc(callsite( OpSW ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :161:20) at  Mem1 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :73:10)))"},
      {"SH at an odd address", store(1, 1, 1, 0x20000, 1, 0, 1), 0,
       "loc(callsite( OpSH ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :148:20) at  Mem1 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :72:10)))"},
      {"Mem1 minor 3", store(3, 2, 0, 0x20000, 1, 0, 1), 0,
       "loc(callsite( IllegalStoreOp ( qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :45:6) at  Mem1 ( "
       "qalgen/circuit/rv32im/v2/dsl/inst_mem.qal :74:20)))"},
      // The group's input step requires the instruction state.
  };
}

// Cells of a cycle that no term of the step constrains: the two cycle-table counts (the
// accumulation balances them) and the previous word of the cycle's write (a write does not
// claim it; the memory argument does).
const std::map<uint32_t, std::set<uint16_t>> kArgumentOnly = {
    {0, {57, 58, 65, 67}},    {1, {57, 58, 65, 67}},  {2, {57, 58, 65, 67}},   {3, {67, 69, 159, 160}},
    {4, {87, 89, 192, 193}}, {5, {37, 39, 119, 120}}, {6, {37, 39, 132, 133}}};

// Runs the Top step in witness mode with the CPU's layout. The witness tests below all reach it
// through this function.
void run_top(WitnessMode& x) { exec_Top(x, cpu::kTopLayout); }

// For each case: on failure, checks the text and that no next pc was written; on success, checks
// the queued transactions, the next-state cells of row kCycle and the one-hot major cells.
TEST(InstructionArmsTest, TopStepRunsEachGroup) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    ArmRig rig;
    prepare_instruction(rig, kCycle, c.k);
    rig.at_cycle(kCycle);
    // failure_of gives the text of the failure the witness raises, or an empty string when it
    // completes.
    const std::string failure = failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); });
    if (!c.failure.empty()) {
      EXPECT_EQ(failure, "[3]: eqz failure at: " + c.failure);
      // A failing arm stops before it writes the row's next state, so the low pc cell stays unset.
      EXPECT_FALSE(rig.is_set(14)) << "no next state after a failure";
      continue;
    }
    ASSERT_EQ(failure, "");
    // The fetch, register reads, memory word read and write that prepare_instruction queued must
    // all be used.
    EXPECT_TRUE(rig.txns_consumed(kCycle));
    // A zero next_pc means fall-through. With the default pc that is 0x10000 + 4 = 0x10004.
    const uint32_t next = c.next_pc ? c.next_pc : c.k.pc + 4;
    // The pc is kept as 16-bit halves, low in cell 14 and high in 15, as prepare_instruction wrote
    // them into the previous row. For example 0x20003 splits into 0x0003 and 0x0002.
    EXPECT_EQ(rig.value(14) | rig.value(15) << 16, next);
    // The state must come out as the 48 that prepare_instruction put in the previous row;
    // StateOtherThanInstructionFailsInTheInputStep shows that another value there is rejected.
    EXPECT_EQ(rig.value(16), 48u);
    EXPECT_EQ(rig.value(17), c.k.mode);
    // Cell 0 holds the row's own cycle number, as prepare_instruction set prev in column 0 of row
    // kCycle - 1.
    EXPECT_EQ(rig.value(0), kCycle);
    EXPECT_EQ(rig.value(18), 0u);
    // Cells 1 to 13 are one-hot on the major. For major 3 only cell 4 is 1.
    for (uint16_t m = 0; m < 13; ++m) EXPECT_EQ(rig.value(1 + m), m == c.k.major ? 1u : 0u);
  }
}

// Overwrites the previous row's state with 4 after prepare_instruction wrote 48. The Mul0 arm's
// input step must then reject the cycle.
TEST(InstructionArmsTest, StateOtherThanInstructionFailsInTheInputStep) {
  ArmRig rig;
  prepare_instruction(rig, kCycle, alu(3, 2, R(1, 0), 2, 3, 6));
  rig.set(16, kCycle - 1, Fp(4));
  rig.at_cycle(kCycle);
  EXPECT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }),
            "[3]: eqz failure at: MulInput(qalgen/circuit/rv32im/v2/dsl/inst_mul.qal:8)");
  // Column 67 is in kArgumentOnly for major 3. It is already set, so the cycle-table entries are
  // written before the input check runs.
  EXPECT_TRUE(rig.is_set(67)) << "the cycle-table entries come first";
}

// 2 + 3 is 5, but the queued write carries 6. The arm computes 5, so the mismatch shows up in
// MemoryWrite's check against the transaction.
TEST(InstructionArmsTest, WrongResultInThePreflightFailsTheWrite) {
  ArmRig rig;
  prepare_instruction(rig, kCycle, alu(0, 0, R(0, 0), 2, 3, 6));
  rig.at_cycle(kCycle);
  EXPECT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }),
            "[3]: eqz failure at: MemoryWrite(qalgen/circuit/rv32im/v2/dsl/mem.qal:99)");
}

// Adds the inclusive range from..to to list, so cols({}, 139, 195) gives 139 to 195. A from of 0
// turns the range off, so a range can never start at column 0.
std::set<uint16_t> cols(std::initializer_list<uint16_t> list, uint16_t from = 0, uint16_t to = 0) {
  std::set<uint16_t> out(list);
  for (uint16_t c = from; from && c <= to; ++c) out.insert(c);
  return out;
}

// Which shared cells a minor leaves alone and which zero-fill counts it writes as 0.
TEST(InstructionArmsTest, MinorsWriteOnlyTheirOwnCells) {
  // unwritten lists columns that must stay unset after the step. zero lists columns whose value
  // must read 0.
  struct Expect {
    const char* name;
    std::set<uint16_t> unwritten;
    std::set<uint16_t> zero;
  };
  const std::vector<Expect> expected = {
      {"ADD wraps", cols({30, 32, 34, 36, 38}, 132, 195), {29, 31, 33, 35, 37}},
      {"SLTU", cols({34, 36, 38}, 134, 195), {33, 35, 37}},
      {"SLT negative below zero", cols({}, 139, 195), {}},
      {"XOR", cols({30, 32, 34, 36, 38}), {29, 31, 33, 35, 37}},
      {"BEQ taken backwards", cols({30, 32, 34, 36, 38}, 137, 195), {29, 31, 33, 35, 37}},
      {"BLTU", cols({34, 36, 38}, 134, 138), {33, 35, 37}},
      {"JAL", cols({30, 32, 34, 36, 38}, 132, 138), {29, 31, 33, 35, 37}},
      {"MUL of all ones", cols({40}), {39}},
      {"SLL by 33 shifts by 1", {}, {}},
      {"DIV -7 by 2", cols({58, 60}), {57, 59}},
      {"SRL by 31 of all ones", cols({60}), {59}},
      {"LW", cols({30, 32, 34, 36, 112}), {29, 31, 33, 35}},
      {"LB sign-extends", cols({36}), {35}},
      {"LH sign-extends", cols({30, 32, 34}), {29, 31, 33}},
      {"SW", cols({30, 32, 34, 36}), {29, 31, 33, 35}},
  };
  // Each expectation is found by name in cases(). A missing name fails the ASSERT below, and if
  // two cases shared a name the last would be used.
  const auto all = cases();
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    const Case* c = nullptr;
    for (const Case& k : all)
      if (std::string(k.name) == e.name) c = &k;
    ASSERT_NE(c, nullptr);
    ArmRig rig;
    prepare_instruction(rig, kCycle, c->k);
    rig.at_cycle(kCycle);
    // Only succeeding cases are listed, so the witness must finish without a failure.
    ASSERT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }), "");
    for (uint16_t col : e.unwritten) EXPECT_FALSE(rig.is_set(col)) << "column " << col;
    for (uint16_t col : e.zero) EXPECT_EQ(rig.value(col), 0u) << "column " << col;
  }
}

// Presets row kCycle's state cell to 5 before the step writes its 48 there. The rig refuses to set
// a cell again with a different value and reports "Inconsistent set" rather than an eqz failure.
TEST(InstructionArmsTest, ACellSetBeforeWithAnotherValueFails) {
  ArmRig rig;
  prepare_instruction(rig, kCycle, alu(0, 0, R(0, 0), 2, 3, 5));
  rig.set(16, kCycle, Fp(5));  // the row's next state, as a wrong injection would leave it
  rig.at_cycle(kCycle);
  EXPECT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }), "Inconsistent set");
}

// Constraint-mode check of each succeeding case. The cells the witness wrote must zero every
// listed term, and the only written cells that no term constrains must be that major's
// kArgumentOnly set.
TEST(InstructionArmsTest, WrittenCellsSatisfyTheTermsAndChangesBreakThem) {
  for (const Case& c : cases()) {
    // Failing cases leave the row half written, so there is no complete assignment to check terms
    // against.
    if (!c.failure.empty()) continue;
    SCOPED_TRACE(c.name);
    ArmRig rig;
    prepare_instruction(rig, kCycle, c.k);
    rig.at_cycle(kCycle);
    ASSERT_EQ(failure_of([&] { rig.witness([](WitnessMode& x) { run_top(x); }); }), "");
    ASSERT_TRUE(all_zero(rig.terms([](ListingMode& x) { exec_Top(x, cpu::kTopLayout); })));
    // A generic lambda, so columns_no_term_constrains can run the same step body in the mode it
    // needs.
    const auto top = [](auto& x) { exec_Top(x, cpu::kTopLayout); };
    // at() throws for a major missing from kArgumentOnly. Every succeeding case uses majors 0 to
    // 6, which the map covers.
    EXPECT_EQ(rig.columns_no_term_constrains(top, rig.written()), kArgumentOnly.at(c.k.major));
  }
}

}  // namespace
}  // namespace ornix::circuit::rv32im_v2::components::testing
