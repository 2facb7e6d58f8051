// The semantics of one decoded RV32IM instruction, written once for every
// emulator host. A host H supplies:
//   uint32_t pc() const, mode() const;
//   bool hook(uint8_t kind, uint32_t insn);        // InstructionStart
//   uint32_t rs(uint32_t i);                       // register of the current mode
//   bool write_rd(uint32_t rd, uint32_t value);    // x0 goes to the mode's x0 slot
//   uint32_t load(uint32_t word_addr);             // guest word read with paging
//   bool store(uint32_t word_addr, uint32_t value);// event, then guest word write with paging
//   bool raise(ExceptionCode cause);               // trap; no cycle counted
//   bool ecall(), mret();                          // the operations and their counting
//   bool complete(uint32_t next_pc);               // pc, one user cycle, page-event flush
// Each returns false when the run fails; the host keeps the error.
#pragma once

#include <cstdint>

#include "circuit-rv32im/execute/decode.h"
#include "circuit-rv32im/execute/exception_code.h"
#include "circuit-rv32im/execute/memory_map.h"

namespace ornix::rv32im {

// The lowest address an instruction may be fetched from or memory accessed at.
inline constexpr uint32_t MIN_ACCESS_ADDR = 0x10000;

// Fetch and data access rule: nothing below 0x10000, nothing of the kernel in user mode.
inline bool access_denied(uint32_t addr, uint32_t mode) {
  // For example, 0xFFFC is denied in every mode, while an address at or above KERNEL_START_ADDR is
  // denied only in USER_MODE.
  return addr < MIN_ACCESS_ADDR || (mode == USER_MODE && addr >= KERNEL_START_ADDR);
}

namespace step_detail {

// Both operands are sign-extended to 64 bits and the high word of the product is kept: for a = b =
// 0xFFFFFFFF, -1 times -1 is 1 and the result is 0.
inline uint32_t mulh(uint32_t a, uint32_t b) {
  return uint32_t(uint64_t(int64_t(int32_t(a)) * int64_t(int32_t(b))) >> 32);
}
// Only a is signed, and the product of a signed and an unsigned 32-bit value fits in int64_t. For
// a = 0xFFFFFFFF (-1) and b = 2 the product is -2, so the high word is 0xFFFFFFFF.
inline uint32_t mulhsu(uint32_t a, uint32_t b) {
  return uint32_t(uint64_t(int64_t(int32_t(a)) * int64_t(uint64_t(b))) >> 32);
}
// For a = b = 0xFFFFFFFF the product is 0xFFFFFFFE00000001, giving 0xFFFFFFFE.
inline uint32_t mulhu(uint32_t a, uint32_t b) { return uint32_t((uint64_t(a) * b) >> 32); }
// A zero divisor yields all ones. 0x80000000 / -1 would overflow int32_t, which C++ leaves
// undefined, so the dividend is returned.
inline uint32_t div(uint32_t a, uint32_t b) {
  if (b == 0) return 0xFFFFFFFF;
  if (a == 0x80000000 && b == 0xFFFFFFFF) return 0x80000000;
  return uint32_t(int32_t(a) / int32_t(b));
}
inline uint32_t divu(uint32_t a, uint32_t b) { return b == 0 ? 0xFFFFFFFF : a / b; }
// A zero divisor returns the dividend. Any divisor of -1 gives 0, which also keeps 0x80000000 % -1
// out of the undefined int32_t case.
inline uint32_t rem(uint32_t a, uint32_t b) {
  if (b == 0) return a;
  if (b == 0xFFFFFFFF) return 0;
  return uint32_t(int32_t(a) % int32_t(b));
}
inline uint32_t remu(uint32_t a, uint32_t b) { return b == 0 ? a : a % b; }

}  // namespace step_detail

// Every path ends in raise, ecall or mret, or in a write followed by complete. The && stops at the
// first host call that returns false, so complete never runs after a failed write.
template <class H>
[[gnu::always_inline]] inline bool execute_instruction(H& h, const DecodedInsn& d) {
  using namespace step_detail;
  using EC = ExceptionCode;
  // An illegal decoding traps before the hook, so it gets no InstructionStart call and pc is never
  // read.
  if (d.op == Op::Illegal) return h.raise(EC::of(EC::IllegalInstruction, d.insn, d.imm));
  if (!h.hook(d.kind, d.insn)) return false;
  const uint32_t pc = h.pc();

// Register-register and register-immediate kinds: operands, next-pc check, result.
#define ORNIX_RV_OP(OPC, EXPR)                                                  \
  case Op::OPC: {                                                               \
    const uint32_t a = h.rs(d.rs1);                                             \
    const uint32_t b = h.rs(d.rs2);                                             \
    if (pc & 3) return h.raise(EC::of(EC::InstructionMisaligned));              \
    return h.write_rd(d.rd, (EXPR)) && h.complete(pc + 4);                      \
  }
// In this form and the register form, the operands are read before the pc & 3 check, so those
// reads happen even when the instruction traps.
#define ORNIX_RV_IMM(OPC, EXPR)                                                 \
  case Op::OPC: {                                                               \
    const uint32_t a = h.rs(d.rs1);                                             \
    [[maybe_unused]] const uint32_t imm = d.imm;                                \
    if (pc & 3) return h.raise(EC::of(EC::InstructionMisaligned));              \
    return h.write_rd(d.rd, (EXPR)) && h.complete(pc + 4);                      \
  }
// Only the chosen next pc is checked: an untaken branch traps only when pc itself is misaligned, a
// taken one when pc + imm is. The x0 write passes branches through write_rd like the other kinds.
#define ORNIX_RV_BRANCH(OPC, COND)                                              \
  case Op::OPC: {                                                               \
    const uint32_t a = h.rs(d.rs1);                                             \
    const uint32_t b = h.rs(d.rs2);                                             \
    const uint32_t next = (COND) ? pc + d.imm : pc + 4;                         \
    if (next & 3) return h.raise(EC::of(EC::InstructionMisaligned));            \
    return h.write_rd(0, 0) && h.complete(next);                                \
  }

  switch (d.op) {
    // Register shifts keep only the low five bits of rs2, so b = 33 shifts by 1; the immediate
    // shifts take their amount from the decoded rs2 field.
    ORNIX_RV_OP(Add, a + b)
    ORNIX_RV_OP(Sub, a - b)
    ORNIX_RV_OP(Xor, a ^ b)
    ORNIX_RV_OP(Or, a | b)
    ORNIX_RV_OP(And, a & b)
    ORNIX_RV_OP(Slt, uint32_t(int32_t(a) < int32_t(b)))
    ORNIX_RV_OP(Sltu, uint32_t(a < b))
    ORNIX_RV_OP(Sll, a << (b & 31))
    ORNIX_RV_OP(Srl, a >> (b & 31))
    ORNIX_RV_OP(Sra, uint32_t(int32_t(a) >> (b & 31)))
    ORNIX_RV_OP(Mul, a * b)
    ORNIX_RV_OP(Mulh, mulh(a, b))
    ORNIX_RV_OP(Mulhsu, mulhsu(a, b))
    ORNIX_RV_OP(Mulhu, mulhu(a, b))
    ORNIX_RV_OP(Div, div(a, b))
    ORNIX_RV_OP(Divu, divu(a, b))
    ORNIX_RV_OP(Rem, rem(a, b))
    ORNIX_RV_OP(Remu, remu(a, b))
    ORNIX_RV_IMM(Addi, a + imm)
    ORNIX_RV_IMM(Xori, a ^ imm)
    ORNIX_RV_IMM(Ori, a | imm)
    ORNIX_RV_IMM(Andi, a & imm)
    ORNIX_RV_IMM(Slti, uint32_t(int32_t(a) < int32_t(imm)))
    ORNIX_RV_IMM(Sltiu, uint32_t(a < imm))
    ORNIX_RV_IMM(Slli, a << d.rs2)
    ORNIX_RV_IMM(Srli, a >> d.rs2)
    ORNIX_RV_IMM(Srai, uint32_t(int32_t(a) >> d.rs2))
    case Op::Lui:
      if (pc & 3) return h.raise(EC::of(EC::InstructionMisaligned));
      return h.write_rd(d.rd, d.imm) && h.complete(pc + 4);
    case Op::Auipc:
      if (pc & 3) return h.raise(EC::of(EC::InstructionMisaligned));
      return h.write_rd(d.rd, pc + d.imm) && h.complete(pc + 4);

    ORNIX_RV_BRANCH(Beq, a == b)
    ORNIX_RV_BRANCH(Bne, a != b)
    ORNIX_RV_BRANCH(Blt, int32_t(a) < int32_t(b))
    ORNIX_RV_BRANCH(Bge, int32_t(a) >= int32_t(b))
    ORNIX_RV_BRANCH(Bltu, a < b)
    ORNIX_RV_BRANCH(Bgeu, a >= b)
    case Op::Jal: {
      // The target is checked before rd is written, so a jal that traps leaves rd unchanged.
      const uint32_t target = pc + d.imm;
      if (target & 3) return h.raise(EC::of(EC::InstructionMisaligned));
      return h.write_rd(d.rd, pc + 4) && h.complete(target);
    }
    case Op::Jalr: {
      const uint32_t sum = h.rs(d.rs1) + d.imm;
      // Bit 0 of the sum is dropped and bit 1 must be clear: a sum of 0x10005 jumps to 0x10004,
      // while 0x10006 traps.
      if (sum & 2) return h.raise(EC::of(EC::InstructionMisaligned));
      return h.write_rd(d.rd, pc + 4) && h.complete(sum & ~1u);
    }

    case Op::Lb:
    case Op::Lh:
    case Op::Lw:
    case Op::Lbu:
    case Op::Lhu: {
      // The address wraps in 32 bits, and the access rule is applied before any memory read.
      const uint32_t addr = h.rs(d.rs1) + d.imm;
      if (access_denied(addr, h.mode())) return h.raise(EC::of(EC::LoadAccessFault, addr));
      // The whole word is read before the alignment checks below, so a misaligned load still makes
      // this read.
      const uint32_t word = h.load(addr >> 2);
      uint32_t v;
      switch (d.op) {
        // The byte lane is addr & 3: for a lane of 2 the word is shifted right by 16 and its low
        // byte sign-extended.
        case Op::Lb: v = uint32_t(int32_t(int8_t(word >> (8 * (addr & 3))))); break;
        case Op::Lbu: v = (word >> (8 * (addr & 3))) & 0xFF; break;
        case Op::Lh:
          if (addr & 1) return h.raise(EC::of(EC::LoadAddressMisaligned));
          // (addr >> 1) & 1 picks the half: addr 0x10002 selects the upper half with a shift of
          // 16.
          v = uint32_t(int32_t(int16_t(word >> (16 * ((addr >> 1) & 1)))));
          break;
        case Op::Lhu:
          if (addr & 1) return h.raise(EC::of(EC::LoadAddressMisaligned));
          v = (word >> (16 * ((addr >> 1) & 1))) & 0xFFFF;
          break;
        default:
          if (addr & 3) return h.raise(EC::of(EC::LoadAddressMisaligned));
          v = word;
          break;
      }
      return h.write_rd(d.rd, v) && h.complete(pc + 4);
    }

    case Op::Sb:
    case Op::Sh:
    case Op::Sw: {
      const uint32_t base = h.rs(d.rs1);
      const uint32_t value = h.rs(d.rs2);
      const uint32_t addr = base + d.imm;
      if (access_denied(addr, h.mode())) return h.raise(EC::of(EC::StoreAccessFault));
      // The old word is read first, even for Sw and before the alignment checks, and the new bytes
      // are merged into it.
      const uint32_t old = h.load(addr >> 2);
      uint32_t word;
      // A byte fits any lane, so Sb has no alignment check.
      if (d.op == Op::Sb) {
        const uint32_t shift = 8 * (addr & 3);
        word = (old & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
      } else if (d.op == Op::Sh) {
        if (addr & 1) return h.raise(EC::of(EC::StoreAddressMisaligned, addr));
        // With addr & 1 clear, addr & 3 is 0 or 2, so the shift is 0 or 16; at 0x10006 the low
        // half of old is kept and value's low half fills the top.
        const uint32_t shift = 8 * (addr & 3);
        word = (old & ~(0xFFFFu << shift)) | ((value & 0xFFFF) << shift);
      } else {
        if (addr & 3) return h.raise(EC::of(EC::StoreAddressMisaligned, addr));
        word = value;
      }
      return h.store(addr >> 2, word) && h.complete(pc + 4);
    }

    case Op::Ecall: return h.ecall();
    case Op::Ebreak: return h.raise(EC::of(EC::Breakpoint));
    case Op::SystemIllegal:
      return h.raise(EC::of(EC::IllegalInstruction, d.insn, ILLEGAL_SYSTEM_RS2));
    case Op::Mret: return h.mret();
    case Op::Illegal: break;
  }
#undef ORNIX_RV_OP
#undef ORNIX_RV_IMM
#undef ORNIX_RV_BRANCH
  // Any op that leaves the switch, Op::Illegal included, traps here as an illegal encoding.
  return h.raise(EC::of(EC::IllegalInstruction, d.insn, ILLEGAL_ENCODING));
}

}  // namespace ornix::rv32im
