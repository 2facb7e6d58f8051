/*
 * Decodes one 32-bit RV32IM instruction word into an Op, its InstructionKind number, its register
 * fields and its sign-extended immediate. The 7-bit opcode selects a Group from a dense table. The
 * group's format decides how the immediate is assembled, while a single entry or a funct3-indexed
 * table gives the instruction, which funct7 refines for register ops, shifts and SYSTEM. Any
 * unmatched encoding yields Op::Illegal, with a reason number in imm.
 */
#include "circuit-rv32im/execute/decode.h"

namespace ornix::rv32im {
namespace {

struct Entry {
  Op op;
  uint8_t kind;
};
// Marks encodings with no instruction, which decode turns into ILLEGAL_ENCODING.
constexpr Entry kNone{Op::Illegal, 0};

enum class Format : uint8_t { None, R, I, S, B, U, J, System };

// Groups by the dense opcode index (opcode - 3) / 4 of words whose low bits are 11.
struct Group {
  Format format;
  Entry single;                 // the entry when funct3 does not select
  const Entry* by_funct3 = nullptr;
};

constexpr Entry kLoad[8] = {{Op::Lb, LB}, {Op::Lh, LH}, {Op::Lw, LW}, kNone,
                            {Op::Lbu, LBU}, {Op::Lhu, LHU}, kNone, kNone};
constexpr Entry kStore[8] = {{Op::Sb, SB}, {Op::Sh, SH}, {Op::Sw, SW}, kNone,
                             kNone, kNone, kNone, kNone};
constexpr Entry kBranch[8] = {{Op::Beq, BEQ}, {Op::Bne, BNE}, kNone, kNone,
                              {Op::Blt, BLT}, {Op::Bge, BGE}, {Op::Bltu, BLTU}, {Op::Bgeu, BGEU}};
// OP-IMM; funct3 1 and 5 are refined by funct7 below.
constexpr Entry kOpImm[8] = {{Op::Addi, ADDI}, {Op::Slli, SLLI}, {Op::Slti, SLTI},
                             {Op::Sltiu, SLTIU}, {Op::Xori, XORI}, {Op::Srli, SRLI},
                             {Op::Ori, ORI}, {Op::Andi, ANDI}};
constexpr Entry kOp00[8] = {{Op::Add, ADD}, {Op::Sll, SLL}, {Op::Slt, SLT}, {Op::Sltu, SLTU},
                            {Op::Xor, XOR}, {Op::Srl, SRL}, {Op::Or, OR}, {Op::And, AND}};
constexpr Entry kOp01[8] = {{Op::Mul, MUL}, {Op::Mulh, MULH}, {Op::Mulhsu, MULHSU},
                            {Op::Mulhu, MULHU}, {Op::Div, DIV}, {Op::Divu, DIVU},
                            {Op::Rem, REM}, {Op::Remu, REMU}};
constexpr Entry kOp20[8] = {{Op::Sub, SUB}, kNone, kNone, kNone, kNone, {Op::Sra, SRA}, kNone, kNone};

// Holds one group per opcode, from 0x03 to 0x73 in steps of 4.
constexpr Group kGroups[29] = {
    /* 0x03 */ {Format::I, kNone, kLoad},
    /* 0x07 */ {Format::None, kNone},
    /* 0x0B */ {Format::None, kNone},
    /* 0x0F */ {Format::None, kNone},
    /* 0x13 */ {Format::I, kNone, kOpImm},
    /* 0x17 */ {Format::U, {Op::Auipc, AUIPC}},
    /* 0x1B */ {Format::None, kNone},
    /* 0x1F */ {Format::None, kNone},
    /* 0x23 */ {Format::S, kNone, kStore},
    /* 0x27 */ {Format::None, kNone},
    /* 0x2B */ {Format::None, kNone},
    /* 0x2F */ {Format::None, kNone},
    /* 0x33 */ {Format::R, kNone},
    /* 0x37 */ {Format::U, {Op::Lui, LUI}},
    /* 0x3B */ {Format::None, kNone},
    /* 0x3F */ {Format::None, kNone},
    /* 0x43 */ {Format::None, kNone},
    /* 0x47 */ {Format::None, kNone},
    /* 0x4B */ {Format::None, kNone},
    /* 0x4F */ {Format::None, kNone},
    /* 0x53 */ {Format::None, kNone},
    /* 0x57 */ {Format::None, kNone},
    /* 0x5B */ {Format::None, kNone},
    /* 0x5F */ {Format::None, kNone},
    /* 0x63 */ {Format::B, kNone, kBranch},
    /* 0x67 */ {Format::I, {Op::Jalr, JALR}},
    /* 0x6B */ {Format::None, kNone},
    /* 0x6F */ {Format::J, {Op::Jal, JAL}},
    /* 0x73 */ {Format::System, kNone},
};

// Sign-extends the low bits of value. With bits 12, 0xFFF becomes 0xFFFFFFFF and 0x7FF stays
// 0x7FF. The bits above must already be zero.
constexpr uint32_t sext(uint32_t value, unsigned bits) {
  const uint32_t m = 1u << (bits - 1);
  return (value ^ m) - m;
}

// The reason number travels in imm.
DecodedInsn illegal(uint32_t insn, uint32_t reason) {
  DecodedInsn d;
  d.insn = insn;
  d.op = Op::Illegal;
  d.imm = reason;
  return d;
}

}  // namespace

DecodedInsn decode(uint32_t insn) {
  if ((insn & 3) != 3) return illegal(insn, ILLEGAL_LOW_BITS);
  const uint32_t opcode = insn & 0x7F;
  // Opcodes with low bits 11 step by 4, so 0x33 gives index 12. Opcodes 0x77 to 0x7F give 29 to 31
  // and are refused next.
  const uint32_t index = (opcode - 3) / 4;
  if (index >= 29) return illegal(insn, ILLEGAL_ENCODING);
  const Group& g = kGroups[index];
  const uint32_t funct3 = (insn >> 12) & 7;
  // Takes all seven top bits, bits 25 to 31.
  const uint32_t funct7 = insn >> 25;

  DecodedInsn d;
  d.insn = insn;
  d.rd = (insn >> 7) & 0x1F;
  d.rs1 = (insn >> 15) & 0x1F;
  d.rs2 = (insn >> 20) & 0x1F;

  // The format cases below may replace this entry.
  Entry e = g.by_funct3 ? g.by_funct3[funct3] : g.single;
  switch (g.format) {
    case Format::None:
      return illegal(insn, ILLEGAL_ENCODING);
    case Format::R: {
      // funct7 0x00, 0x01 and 0x20 pick the base, multiply/divide and Sub/Sra tables. Any other
      // funct7 is illegal.
      const Entry* table = funct7 == 0x00 ? kOp00 : funct7 == 0x01 ? kOp01 : funct7 == 0x20 ? kOp20 : nullptr;
      if (!table) return illegal(insn, ILLEGAL_ENCODING);
      e = table[funct3];
      break;
    }
    case Format::I:
      // funct7 here includes bit 25, so a shift passes only with funct7 exactly 0x00, or 0x20 for
      // Srai.
      if (opcode == 0x13 && (funct3 == 1 || funct3 == 5)) {
        if (funct3 == 1 && funct7 != 0x00) return illegal(insn, ILLEGAL_ENCODING);
        if (funct3 == 5) {
          if (funct7 == 0x20) e = {Op::Srai, SRAI};
          else if (funct7 != 0x00) return illegal(insn, ILLEGAL_ENCODING);
        }
      }
      // Bits 31..20 become a 12-bit signed immediate.
      d.imm = sext(insn >> 20, 12);
      break;
    case Format::S:
      // Bits 31..25 form imm[11:5] and bits 11..7 form imm[4:0].
      d.imm = sext(((insn >> 25) << 5) | ((insn >> 7) & 0x1F), 12);
      break;
    case Format::B:
      // imm[12] comes from bit 31, imm[11] from bit 7, imm[10:5] from bits 30..25 and imm[4:1]
      // from bits 11..8, while imm[0] is always 0.
      d.imm = sext(((insn >> 31) << 12) | (((insn >> 7) & 1) << 11) | (((insn >> 25) & 0x3F) << 5) |
                       (((insn >> 8) & 0xF) << 1),
                   13);
      break;
    case Format::U:
      // Kept in place, so the value is already shifted left by 12.
      d.imm = insn & 0xFFFFF000;
      break;
    case Format::J:
      // imm[20] comes from bit 31, imm[19:12] from bits 19..12, imm[11] from bit 20 and imm[10:1]
      // from bits 30..21, while imm[0] is 0.
      d.imm = sext(((insn >> 31) << 20) | (((insn >> 12) & 0xFF) << 12) | (((insn >> 20) & 1) << 11) |
                       (((insn >> 21) & 0x3FF) << 1),
                   21);
      break;
    case Format::System:
      if (funct3 != 0) return illegal(insn, ILLEGAL_ENCODING);
      // funct7 0x18 is Mret. With funct7 0, the rs2 field picks Ecall (0), Ebreak (1) or
      // SystemIllegal, all under kind ECALL.
      if (funct7 == 0x18) {
        e = {Op::Mret, MRET};
      } else if (funct7 == 0x00) {
        e = {d.rs2 == 0 ? Op::Ecall : d.rs2 == 1 ? Op::Ebreak : Op::SystemIllegal, ECALL};
      } else {
        return illegal(insn, ILLEGAL_ENCODING);
      }
      break;
  }
  // Catches holes in the funct3 tables, such as a load with funct3 3.
  if (e.op == Op::Illegal) return illegal(insn, ILLEGAL_ENCODING);
  d.op = e.op;
  d.kind = e.kind;
  return d;
}

}  // namespace ornix::rv32im
