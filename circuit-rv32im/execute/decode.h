// Decoding of RV32IM instruction words into instruction kinds with their fields.
#pragma once

#include <cstdint>

namespace ornix::rv32im {

// The number by which a decoded instruction is named (gaps are fixed).
enum InstructionKind : uint8_t {
  ADD = 0, SUB = 1, XOR = 2, OR = 3, AND = 4, SLT = 5, SLTU = 6,
  ADDI = 7, XORI = 8, ORI = 9, ANDI = 10, SLTI = 11, SLTIU = 12,
  BEQ = 13, BNE = 14, BLT = 15, BGE = 16, BLTU = 17, BGEU = 18,
  JAL = 19, JALR = 20, LUI = 21, AUIPC = 22,
  SLL = 24, SLLI = 25, MUL = 26, MULH = 27, MULHSU = 28, MULHU = 29,
  SRL = 32, SRA = 33, SRLI = 34, SRAI = 35,
  DIV = 36, DIVU = 37, REM = 38, REMU = 39,
  LB = 40, LH = 41, LW = 42, LBU = 43, LHU = 44,
  SB = 48, SH = 49, SW = 50,
  ECALL = 56, MRET = 57,
};

// What the step executes; the SYSTEM kind 56 splits by rs2 after its hook.
enum class Op : uint8_t {
  Illegal,  // IllegalInstruction(insn, reason) without a hook
  Add, Sub, Xor, Or, And, Slt, Sltu, Sll, Srl, Sra,
  Mul, Mulh, Mulhsu, Mulhu, Div, Divu, Rem, Remu,
  Addi, Xori, Ori, Andi, Slti, Sltiu, Slli, Srli, Srai,
  Lui, Auipc,
  Beq, Bne, Blt, Bge, Bltu, Bgeu, Jal, Jalr,
  Lb, Lh, Lw, Lbu, Lhu, Sb, Sh, Sw,
  Ecall, Ebreak, SystemIllegal,  // kind 56; SystemIllegal traps with reason 2 after the hook
  Mret,
};

struct DecodedInsn {
  uint32_t insn = 0;
  uint32_t imm = 0;  // the immediate of the format; for Op::Illegal the reason number
  Op op = Op::Illegal;
  uint8_t kind = 0;  // InstructionKind passed to the InstructionStart hook
  uint8_t rd = 0;
  uint8_t rs1 = 0;
  uint8_t rs2 = 0;
};

// Reasons of IllegalInstruction raised by the decoder and by SYSTEM.
inline constexpr uint32_t ILLEGAL_LOW_BITS = 0;
inline constexpr uint32_t ILLEGAL_SYSTEM_RS2 = 2;
inline constexpr uint32_t ILLEGAL_ENCODING = 287;

DecodedInsn decode(uint32_t insn);

}  // namespace ornix::rv32im
