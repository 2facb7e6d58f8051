// The BigInt2 accelerator (machine ecall 5). The guest hands over a nondet program in the
// "bibc" bytecode, which the host evaluates into a witness, and a verify program that checks
// the witness with byte polynomials. The executor writes the witness into guest memory and
// charges one cycle per verify instruction plus one; the preflight runs the verify program
// cycle by cycle instead (prove/witgen/bigint_verify.h). Both share the checks, the program
// read, its evaluation and the page-ins here.
//
// Registers: t0 mode (0 user, 1 machine), a0 call header (nondet_len, verify_len,
// consts_len), t1 nondet program, t2 first verify instruction, t3 constant area; all byte
// addresses, multiples of 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "circuit-rv32im/execute/bibc.h"
#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/guest_memory_reader.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t BIGINT_MAX_NONDET_WORDS = 0x280000;  // 10 MiB
inline constexpr uint32_t REG_T1 = 6;
inline constexpr uint32_t REG_T2 = 7;
inline constexpr uint32_t REG_T3 = 28;

// What the two hosts take from a call before they part ways.
struct BigIntCall {
  uint32_t mode = 0;        // t0
  uint32_t verify_pc = 0;   // t2
  uint32_t verify_len = 0;  // verify instructions the guest announced
  BigIntWitness witness;
};

// The executor's unrecorded word load: the paged load.
inline Result<uint32_t> load_word_unrecorded(Executor& e, uint32_t word_addr) {
  return e.memory().load(word_addr);
}

namespace bigint_detail {

inline Status check_aligned(uint32_t addr) {
  if (addr % 4 != 0) return Error(hex_addr(addr) + " is an unaligned address");
  return {};
}

// What evaluation reads of a host: machine registers from the register cache, and words
// through the host's unrecorded paged load.
template <class H>
class HostBibcMemory final : public BibcMemory {
 public:
  explicit HostBibcMemory(H& h) : h_(h) {}
  uint32_t machine_register(uint32_t index) override { return h_.memory().machine_regs()[index]; }
  Result<uint32_t> load_word(uint32_t word_addr) override {
    return load_word_unrecorded(h_, word_addr);
  }

 private:
  H& h_;
};

// Pages [start, start + length) in by reading it through a paged reader.
inline Status page_in_range(PagedMemory& memory, uint32_t start, uint32_t length) {
  ORNIX_ASSIGN_OR_RETURN(GuestMemoryReader reader,
                         GuestMemoryReader::create(memory, /*paged=*/true, start, length));
  return reader.drain();
}

}  // namespace bigint_detail

// The shared part of a call: register checks, call header, program read, decoding,
// evaluation and the page-ins of the verify program and its constant area. In the preflight
// the reads of t0 and t2 are recorded (h.load_word); everything else records nothing.
template <class H>
Result<BigIntCall> bigint_prepare(H& h) {
  using namespace bigint_detail;
  ORNIX_ASSIGN_OR_RETURN(uint32_t t0, h.load_word(machine_reg_word(REG_T0)));
  if (t0 > 1) return Error("Invalid mode for bigint ecall: " + std::to_string(t0));
  const uint32_t* regs = h.memory().machine_regs();
  const uint32_t a0 = regs[REG_A0];
  ORNIX_TRY(check_aligned(a0));
  const uint32_t t1 = regs[REG_T1];
  ORNIX_TRY(check_aligned(t1));
  ORNIX_ASSIGN_OR_RETURN(uint32_t t2, h.load_word(machine_reg_word(REG_T2)));
  ORNIX_TRY(check_aligned(t2));
  const uint32_t t3 = h.memory().machine_regs()[REG_T3];
  ORNIX_TRY(check_aligned(t3));

  ORNIX_ASSIGN_OR_RETURN(uint32_t nondet_len, load_word_unrecorded(h, a0 / 4));
  ORNIX_ASSIGN_OR_RETURN(uint32_t verify_len, load_word_unrecorded(h, a0 / 4 + 1));
  ORNIX_ASSIGN_OR_RETURN(uint32_t consts_len, load_word_unrecorded(h, a0 / 4 + 2));
  if (nondet_len > BIGINT_MAX_NONDET_WORDS) return Error("bigint2 nondet program is too large");

  ORNIX_ASSIGN_OR_RETURN(GuestMemoryReader program,
                         GuestMemoryReader::create(h.memory(), /*paged=*/true, t1, 4 * nondet_len));
  std::vector<uint8_t> bytes(size_t{4} * nondet_len);
  ORNIX_TRY(program.read_exact(bytes));
  ORNIX_ASSIGN_OR_RETURN(BibcProgram decoded, BibcProgram::decode(bytes));
  bytes = {};
  HostBibcMemory<H> memory(h);
  ORNIX_ASSIGN_OR_RETURN(BigIntWitness witness, decoded.eval(memory, t0));

  // The verify program is paged in from one word before its first instruction.
  ORNIX_TRY(page_in_range(h.memory(), t2 - 4, 4 * verify_len));
  ORNIX_TRY(page_in_range(h.memory(), t3, 4 * consts_len));
  return BigIntCall{t0, t2, verify_len, std::move(witness)};
}

// Machine ecall 5 in the executor: writes the witness and returns the cycles to add,
// verify_len + 1 (64-bit: the guest chooses verify_len).
Result<uint64_t> ecall_bigint2(Executor& e);

// The executor's BigInt2 branch of the dispatch: runs the call and counts its cycles.
Status run_bigint2(Executor& e);

}  // namespace ornix::rv32im
