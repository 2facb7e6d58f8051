// The preflight's BigInt2 branch: instead of writing the nondet witness into memory, it runs
// the guest's verify program, one 32-bit instruction per cycle, on a small machine over byte
// polynomials. Each instruction moves one 16-byte block between guest memory, the witness
// and the machine, then applies one polynomial operation; the verify program accumulates a
// total that is zero at x = 256 exactly when the checked identity holds, and proves that
// with carries the host supplies.
//
// Instruction word: mem_op bits 28..31 (0 MemRead, 1 MemWrite, 2 Nondet), poly_op 24..27,
// coeff 21..23 (AddTotal multiplies by coeff - 4), reg 16..20, off 0..15 (16-byte blocks,
// or a block of carries for Nondet with a polynomial operation).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "circuit-rv32im/execute/bibc.h"
#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/prove/witgen/byte_poly.h"
#include "common/error.h"

namespace ornix::rv32im {

// The record that travels with every BigInt2 cycle record (32 bytes).
struct BigIntAccelState {
  std::array<uint8_t, 16> data{};  // the cycle's witness bytes
  uint32_t mode = 0;               // t0 of the call
  uint32_t pc = 0;                 // word address of the cycle's verify instruction
  uint32_t coeff = 0;
  uint8_t next_cycle_state = 0;
  uint8_t poly_op = 0;
  uint8_t is_ecall = 0;
  uint8_t fill = 0;
};
static_assert(sizeof(BigIntAccelState) == 32);

enum class BigIntMemOp : uint32_t { Read = 0, Write = 1, Nondet = 2 };
enum class BigIntPolyOp : uint32_t { Reset = 0, Shift, SetTerm, AddTotal, Carry1, Carry2, EqZero };

// Decoded verify instruction.
struct BigIntInsn {
  uint32_t mem_op, poly_op, coeff, reg, off;
  static BigIntInsn decode(uint32_t w) {
    return {w >> 28, (w >> 24) & 0xF, (w >> 21) & 7, (w >> 16) & 0x1F, w & 0xFFFF};
  }
};

// The polynomial machine of one call.
class BigIntPolyMachine {
 public:
  // Applies `op` with the data block D of the cycle.
  Status apply(BigIntPolyOp op, uint32_t coeff, std::span<const uint8_t, 16> data);
  // The 16 bytes of carry block `off` in the form `op` extracts (Shift/EqZero low, Carry1
  // high, Carry2 middle); computes the carries of the total on first use.
  Status extract_carries(BigIntPolyOp op, uint32_t off, std::array<uint8_t, 16>& out);

  const BytePoly& poly() const { return poly_; }
  const BytePoly& term() const { return term_; }
  const BytePoly& total() const { return total_; }
  void set_total(BytePoly total) { total_ = std::move(total); }

 private:
  BytePoly poly_;
  BytePoly term_ = BytePoly::constant(1);
  BytePoly total_;
  std::vector<int32_t> carries_;
  bool carries_ready_ = false;
};

// The verify program of one call, driven on a preflight host P that supplies recorded
// load_word / store_word and push_bigint_cycle.
class BigIntVerifier {
 public:
  BigIntVerifier(uint32_t mode, uint32_t verify_pc) {
    record_.mode = mode;
    record_.pc = verify_pc / 4 - 1;
    record_.next_cycle_state = STATE_BIGINT_STEP;
    record_.is_ecall = 1;
  }
  BigIntAccelState& record() { return record_; }
  BigIntPolyMachine& machine() { return machine_; }

  // Runs one verify instruction and closes its cycle.
  template <class P>
  Status step(P& p, const BigIntWitness& witness);

 private:
  BigIntAccelState record_;
  BigIntPolyMachine machine_;
};

namespace bigint_verify_detail {

inline Result<std::array<uint32_t, 4>> witness_block(const BigIntWitness& w, uint32_t addr) {
  auto it = w.find(addr);
  if (it == w.end()) return Error("Missing bigint witness: " + hex_word_addr(addr));
  return it->second;
}

inline void set_words(std::array<uint8_t, 16>& data, const std::array<uint32_t, 4>& words) {
  for (size_t i = 0; i < 4; ++i)
    for (size_t k = 0; k < 4; ++k) data[4 * i + k] = uint8_t(words[i] >> (8 * k));
}

}  // namespace bigint_verify_detail

template <class P>
Status BigIntVerifier::step(P& p, const BigIntWitness& witness) {
  using namespace bigint_verify_detail;
  record_.pc += 1;
  ORNIX_ASSIGN_OR_RETURN(uint32_t word, p.load_word(record_.pc));
  if (word > 0x2FFFFFFF) return Error("Invalid mem_op in bigint program");
  const BigIntInsn insn = BigIntInsn::decode(word);
  if (insn.poly_op >= 7) return Error("Invalid poly_op in bigint program");
  const auto op = static_cast<BigIntPolyOp>(insn.poly_op);
  ORNIX_ASSIGN_OR_RETURN(uint32_t base, p.load_word(MACHINE_REGS_WORD + insn.reg));
  if (base % 4 != 0) return Error(hex_addr(base) + " is an unaligned address");
  const uint32_t addr = base / 4 + 4 * insn.off;

  const auto mem_op = static_cast<BigIntMemOp>(insn.mem_op);
  if (mem_op == BigIntMemOp::Read) {
    std::array<uint32_t, 4> words;
    for (uint32_t k = 0; k < 4; ++k) {
      ORNIX_ASSIGN_OR_RETURN(words[k], p.load_word(addr + k));
    }
    set_words(record_.data, words);
  } else if (mem_op == BigIntMemOp::Nondet && op != BigIntPolyOp::Reset) {
    ORNIX_TRY(machine_.extract_carries(op, insn.off, record_.data));
  } else if (addr != 0) {
    // MemWrite, or Nondet with Reset: the block comes from the witness.
    ORNIX_ASSIGN_OR_RETURN(auto words, witness_block(witness, addr));
    set_words(record_.data, words);
    if (mem_op == BigIntMemOp::Write)
      for (uint32_t k = 0; k < 4; ++k) ORNIX_TRY(p.store_word(addr + k, words[k]));
  }
  // Block address 0 moves nothing: the data keeps the previous cycle's bytes.

  ORNIX_TRY(machine_.apply(op, insn.coeff, record_.data));
  record_.is_ecall = 0;
  record_.poly_op = uint8_t(insn.poly_op);
  record_.coeff = insn.coeff;
  record_.next_cycle_state = op == BigIntPolyOp::Reset ? STATE_DECODE : STATE_BIGINT_STEP;
  p.push_bigint_cycle(STATE_BIGINT_STEP, record_);
  return {};
}

}  // namespace ornix::rv32im
