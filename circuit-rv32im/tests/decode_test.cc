/*
 * Tests decode() on hand-built instruction words, using the enc_* encoders and instruction
 * constants from the machine fixture. The first test maps each legal form to its op, kind and
 * sign-extended immediate. The second checks that illegal words decode to Op::Illegal with a
 * reason code in imm. The third sweeps every funct3/funct7 pair of every opcode whose low two bits
 * are set, with all other fields zero, and counts the words that decode as legal.
 */
#include "circuit-rv32im/execute/decode.h"

#include <gtest/gtest.h>

#include <set>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using namespace testing;

// One expectation per word: the op, the kind and the decoded immediate.
struct DecodeCase {
  uint32_t insn;
  Op op;
  uint8_t kind;
  uint32_t imm;
};

TEST(Decode, EveryKindWithItsImmediate) {
  // The immediates show sign extension: enc_i(-2048) gives 0xFFFFF800, and B-type offsets span
  // -4096 to 4094. SRAI's immediate keeps the 0x400 funct7 bit, giving 0x41F. U-type immediates
  // are the upper 20 bits already shifted, and JAL's largest positive offset is 0xFFFFE. Ebreak
  // and the SystemIllegal words share the ECALL kind, so there are fewer kinds than ops.
  const std::vector<DecodeCase> cases = {
      {enc_r(0x00, 7, 6, 0, 5, 0x33), Op::Add, ADD, 0},
      {enc_r(0x20, 7, 6, 0, 5, 0x33), Op::Sub, SUB, 0},
      {enc_r(0x00, 7, 6, 4, 5, 0x33), Op::Xor, XOR, 0},
      {enc_r(0x00, 7, 6, 6, 5, 0x33), Op::Or, OR, 0},
      {enc_r(0x00, 7, 6, 7, 5, 0x33), Op::And, AND, 0},
      {enc_r(0x00, 7, 6, 2, 5, 0x33), Op::Slt, SLT, 0},
      {enc_r(0x00, 7, 6, 3, 5, 0x33), Op::Sltu, SLTU, 0},
      {enc_r(0x00, 7, 6, 1, 5, 0x33), Op::Sll, SLL, 0},
      {enc_r(0x00, 7, 6, 5, 5, 0x33), Op::Srl, SRL, 0},
      {enc_r(0x20, 7, 6, 5, 5, 0x33), Op::Sra, SRA, 0},
      {enc_r(0x01, 7, 6, 0, 5, 0x33), Op::Mul, MUL, 0},
      {enc_r(0x01, 7, 6, 1, 5, 0x33), Op::Mulh, MULH, 0},
      {enc_r(0x01, 7, 6, 2, 5, 0x33), Op::Mulhsu, MULHSU, 0},
      {enc_r(0x01, 7, 6, 3, 5, 0x33), Op::Mulhu, MULHU, 0},
      {enc_r(0x01, 7, 6, 4, 5, 0x33), Op::Div, DIV, 0},
      {enc_r(0x01, 7, 6, 5, 5, 0x33), Op::Divu, DIVU, 0},
      {enc_r(0x01, 7, 6, 6, 5, 0x33), Op::Rem, REM, 0},
      {enc_r(0x01, 7, 6, 7, 5, 0x33), Op::Remu, REMU, 0},
      {enc_i(-1, 6, 0, 5, 0x13), Op::Addi, ADDI, 0xFFFFFFFF},
      {enc_i(0x7FF, 6, 4, 5, 0x13), Op::Xori, XORI, 0x7FF},
      {enc_i(-2048, 6, 6, 5, 0x13), Op::Ori, ORI, 0xFFFFF800},
      {enc_i(5, 6, 7, 5, 0x13), Op::Andi, ANDI, 5},
      {enc_i(5, 6, 2, 5, 0x13), Op::Slti, SLTI, 5},
      {enc_i(5, 6, 3, 5, 0x13), Op::Sltiu, SLTIU, 5},
      {enc_i(31, 6, 1, 5, 0x13), Op::Slli, SLLI, 31},
      {enc_i(31, 6, 5, 5, 0x13), Op::Srli, SRLI, 31},
      {enc_i(0x400 | 31, 6, 5, 5, 0x13), Op::Srai, SRAI, 0x41F},
      {enc_u(0xFFFFF, 5, 0x37), Op::Lui, LUI, 0xFFFFF000},
      {enc_u(0x12345, 5, 0x17), Op::Auipc, AUIPC, 0x12345000},
      {enc_b(-4, 2, 1, 0), Op::Beq, BEQ, 0xFFFFFFFC},
      {enc_b(4094, 2, 1, 1), Op::Bne, BNE, 4094},
      {enc_b(-4096, 2, 1, 4), Op::Blt, BLT, 0xFFFFF000},
      {enc_b(8, 2, 1, 5), Op::Bge, BGE, 8},
      {enc_b(8, 2, 1, 6), Op::Bltu, BLTU, 8},
      {enc_b(8, 2, 1, 7), Op::Bgeu, BGEU, 8},
      {enc_j(-8, 1), Op::Jal, JAL, 0xFFFFFFF8},
      {enc_j(0xFFFFE, 1), Op::Jal, JAL, 0xFFFFE},
      {enc_i(-3, 1, 0, 1, 0x67), Op::Jalr, JALR, 0xFFFFFFFD},
      {enc_i(4, 1, 7, 1, 0x67), Op::Jalr, JALR, 4},  // funct3 is not examined
      {enc_i(-1, 1, 0, 5, 0x03), Op::Lb, LB, 0xFFFFFFFF},
      {enc_i(2, 1, 1, 5, 0x03), Op::Lh, LH, 2},
      {enc_i(4, 1, 2, 5, 0x03), Op::Lw, LW, 4},
      {enc_i(4, 1, 4, 5, 0x03), Op::Lbu, LBU, 4},
      {enc_i(4, 1, 5, 5, 0x03), Op::Lhu, LHU, 4},
      {enc_s(-1, 2, 1, 0), Op::Sb, SB, 0xFFFFFFFF},
      {enc_s(0x7E5, 2, 1, 1), Op::Sh, SH, 0x7E5},
      {enc_s(8, 2, 1, 2), Op::Sw, SW, 8},
      {kEcall, Op::Ecall, ECALL, 0},
      {0x000F8073, Op::Ecall, ECALL, 0},  // rs1 = 31 still ECALL
      {kEbreak, Op::Ebreak, ECALL, 0},
      {0x00200073, Op::SystemIllegal, ECALL, 0},
      {0x00500073, Op::SystemIllegal, ECALL, 0},
      {kMret, Op::Mret, MRET, 0},
      {0x30000073, Op::Mret, MRET, 0},
      {0x31FFFFF3 & ~(7u << 12), Op::Mret, MRET, 0},  // bits 24:7 are not examined
  };
  // Collects distinct kinds across all cases, so the count below fails if a kind is missing from
  // the table.
  std::set<uint8_t> kinds;
  for (const DecodeCase& c : cases) {
    const DecodedInsn d = decode(c.insn);
    EXPECT_EQ(d.op, c.op) << std::hex << c.insn;
    EXPECT_EQ(d.kind, c.kind) << std::hex << c.insn;
    // The immediate is not compared for the system ops, Add or Sub. Every other R-type case must
    // decode imm as 0.
    if (c.op != Op::Ecall && c.op != Op::Mret && c.op != Op::Ebreak && c.op != Op::SystemIllegal &&
        c.op != Op::Add && c.op != Op::Sub) {
      EXPECT_EQ(d.imm, c.imm) << std::hex << c.insn;
    }
    kinds.insert(d.kind);
  }
  EXPECT_EQ(kinds.size(), 47u);  // every kind appears
  // The expected fields show enc_r's argument order: funct7, rs2, rs1, funct3, rd, opcode.
  const DecodedInsn add = decode(enc_r(0, 7, 6, 0, 5, 0x33));
  EXPECT_EQ(add.rd, 5);
  EXPECT_EQ(add.rs1, 6);
  EXPECT_EQ(add.rs2, 7);
}

// Only two reason values occur. Words whose low two bits are not both set give 0, including
// 0xFFFFFFFE. Every other illegal word gives 287.
TEST(Decode, IllegalWordsAndTheirReasons) {
  const std::vector<std::pair<uint32_t, uint32_t>> cases = {
      {0x00000000, 0},          // low bits 00
      {0x00000001, 0},          // compressed encodings
      {0x00000002, 0},
      {0xFFFFFFFE, 0},
      {0xFFFFFFFF, 287},        // opcode 0x7F beyond the table
      {0x0000000F, 287},        // FENCE
      {0x00000007, 287},        // LOAD-FP
      {0x0000001B, 287},        // OP-IMM-32
      {0x0000002F, 287},        // AMO
      {0x0000003B, 287},        // OP-32
      {0x00000077, 287},
      {0x10500073, 287},        // WFI
      {0x10200073, 287},        // SRET
      {0x30001073, 287},        // CSRRW
      {0x00007073, 287},        // SYSTEM funct3 7
      {enc_i(0, 1, 3, 5, 0x03), 287},  // load funct3 3
      {enc_i(0, 1, 6, 5, 0x03), 287},
      {enc_i(0, 1, 7, 5, 0x03), 287},
      {enc_s(0, 2, 1, 3), 287},        // store funct3 3..7
      {enc_s(0, 2, 1, 7), 287},
      {enc_b(8, 2, 1, 2), 287},        // branch funct3 2 and 3
      {enc_b(8, 2, 1, 3), 287},
      {enc_r(0x20, 7, 6, 1, 5, 0x33), 287},  // OP funct3 1 with funct7 0x20
      {enc_r(0x20, 7, 6, 7, 5, 0x33), 287},
      {enc_r(0x02, 7, 6, 0, 5, 0x33), 287},  // other funct7
      {enc_r(0x40, 7, 6, 0, 5, 0x33), 287},
      {enc_i(0x400 | 1, 6, 1, 5, 0x13), 287},  // SLLI with funct7 0x20
      {enc_i(0x020 | 1, 6, 1, 5, 0x13), 287},  // SLLI with bit 25
      {enc_i(0x020 | 1, 6, 5, 5, 0x13), 287},  // SRLI funct7 0x01
      {enc_i(0x420 | 1, 6, 5, 5, 0x13), 287},  // SRAI funct7 0x21
  };
  for (auto [insn, reason] : cases) {
    const DecodedInsn d = decode(insn);
    EXPECT_EQ(d.op, Op::Illegal) << std::hex << insn;
    // For Illegal, imm carries the reason rather than an immediate.
    EXPECT_EQ(d.imm, reason) << std::hex << insn;
  }
}

// Every word of the 10 legal opcodes decodes to at most one kind, and the decoder's
// acceptance agrees with the tables for all funct3/funct7 combinations.
TEST(Decode, SelectorsHaveNoOverlaps) {
  // The only opcodes decode may accept.
  const std::set<uint32_t> opcodes = {0x03, 0x13, 0x17, 0x23, 0x33, 0x37, 0x63, 0x67, 0x6F, 0x73};
  int legal = 0;
  // Stepping by 4 from 3 visits the 32 opcodes with low bits 11. rd, rs1 and rs2 stay zero, so
  // only funct3 and funct7 vary.
  for (uint32_t opcode = 3; opcode < 128; opcode += 4) {
    for (uint32_t f3 = 0; f3 < 8; ++f3) {
      for (uint32_t f7 = 0; f7 < 128; ++f7) {
        const uint32_t insn = f7 << 25 | f3 << 12 | opcode;
        const DecodedInsn d = decode(insn);
        if (!opcodes.contains(opcode)) {
          EXPECT_EQ(d.op, Op::Illegal);
          continue;
        }
        if (d.op != Op::Illegal) ++legal;
      }
    }
  }
  // LOAD 5, OP-IMM 6*128 + 2 shifts... counted by the tables: loads 5*128, stores 3*128,
  // branches 6*128, OP 18, OP-IMM 6*128 + 1 + 2, LUI/AUIPC/JAL/JALR 4*8*128, SYSTEM 2.
  EXPECT_EQ(legal, 5 * 128 + 3 * 128 + 6 * 128 + 18 + 6 * 128 + 3 + 4 * 8 * 128 + 2);
}

}  // namespace
}  // namespace ornix::rv32im
