// The ECALL instruction. In user mode it enters the guest kernel's dispatcher, whose address
// the kernel stores at ECALL_DISPATCH_ADDR. In machine mode it is a call of the kernel to the
// host, chosen by a7: 0 terminate, 1 host read, 2 host write, 3 Poseidon2, 4 SHA-256,
// 5 BigInt2. The dispatch, terminate and host write are written once here for both hosts
// (see ecall_host.h for what a host supplies).
//
// The result flag is true only when a user ecall entered the dispatcher: the step loop then
// counts the instruction's cycle. Machine ecalls count their own cycles; a trap counts none.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "circuit-rv32im/execute/bigint_accel.h"
#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/exception_code.h"
#include "circuit-rv32im/execute/guest_memory_reader.h"
#include "circuit-rv32im/execute/host_read.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/execute/poseidon2_accel.h"
#include "circuit-rv32im/execute/sha_accel.h"
#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t HOST_WRITE_MAX_BYTES = 1024;

// ---- the executor's hooks of terminate and host write

// Sets terminate_state from a0 and a1 and reads the output digest (without paging).
Status record_terminate(Executor& e, uint32_t a0, uint32_t a1);
// The count a host write reports back: the executor records the length and returns it.
inline Result<uint32_t> host_write_count(Executor& e, uint32_t length) {
  return e.record_host_write(length);
}

// ---- the shared handlers

template <class H>
Status ecall_terminate(H& h) {
  ORNIX_TRY(close_ecall_cycle(h, STATE_MACHINE_ECALL, STATE_ECALL_TERMINATE, EcallKind::Terminate));
  const uint32_t mode = h.mode();
  ORNIX_ASSIGN_OR_RETURN(uint32_t a0, h.load_word(reg_word(mode, REG_A0)));
  ORNIX_ASSIGN_OR_RETURN(uint32_t a1, h.load_word(reg_word(mode, REG_A1)));
  ORNIX_TRY(record_terminate(h, a0, a1));
  h.set_pc(h.pc() + 4);
  return close_ecall_cycle(h, STATE_ECALL_TERMINATE, STATE_CONTROL_SUSPEND, EcallKind::Terminate);
}

template <class H>
Status ecall_host_write(H& h) {
  ORNIX_TRY(close_ecall_cycle(h, STATE_MACHINE_ECALL, STATE_HOST_WRITE, EcallKind::Write));
  const uint32_t mode = h.mode();
  // a0 (the descriptor) is read but not interpreted: the bytes go nowhere but the proof.
  ORNIX_ASSIGN_OR_RETURN(uint32_t a0, h.load_word(reg_word(mode, REG_A0)));
  (void)a0;
  ORNIX_ASSIGN_OR_RETURN(uint32_t addr, h.load_word(reg_word(mode, REG_A1)));
  ORNIX_ASSIGN_OR_RETURN(uint32_t n, h.load_word(reg_word(mode, REG_A2)));
  if (uint64_t{addr} + n > 0xFFFFFFFF)
    return Error("Invalid length in host write: " + std::to_string(n));
  if (n > HOST_WRITE_MAX_BYTES)
    return Error("Invalid length (too big) in host write: " + std::to_string(n));
  {
    std::array<uint8_t, HOST_WRITE_MAX_BYTES> scratch;
    ORNIX_ASSIGN_OR_RETURN(GuestMemoryReader reader,
                           GuestMemoryReader::create(h.memory(), /*paged=*/false, addr, n));
    ORNIX_TRY(reader.read_exact(std::span<uint8_t>(scratch.data(), n)));
  }
  ORNIX_ASSIGN_OR_RETURN(uint32_t count, host_write_count(h, n));
  ORNIX_TRY(h.store_word(reg_word(mode, REG_A0), count));
  h.set_pc(h.pc() + 4);
  return close_ecall_cycle(h, STATE_HOST_WRITE, STATE_DECODE, EcallKind::Write);
}

template <class H>
Result<bool> ecall_user(H& h) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t d, h.load_word(ECALL_DISPATCH_ADDR / WORD_SIZE));
  if (d < 0x10000) return Error(invalid_guest_address(d));
  if (is_valid_handler(d)) {
    ORNIX_TRY(h.enter_trap(d));
    return true;
  }
  return h.trap(ExceptionCode::of(ExceptionCode::UserEnvCall, d));
}

// One ECALL instruction, with pc at the instruction.
template <class H>
Result<bool> ecall_dispatch(H& h) {
  if (h.mode() == USER_MODE) return ecall_user(h);
  ORNIX_ASSIGN_OR_RETURN(uint32_t a7, h.load_word(machine_reg_word(REG_A7)));
  switch (a7) {
    case HOST_ECALL_TERMINATE:
      ORNIX_TRY(ecall_terminate(h));
      return false;
    case HOST_ECALL_READ:
      ORNIX_TRY(host_read(h));
      return false;
    case HOST_ECALL_WRITE:
      ORNIX_TRY(ecall_host_write(h));
      return false;
    case HOST_ECALL_POSEIDON2: {
      h.set_pc(h.pc() + 4);
      ORNIX_TRY(close_ecall_cycle(h, STATE_MACHINE_ECALL, STATE_POSEIDON_ENTRY, EcallKind::Poseidon2));
      ORNIX_ASSIGN_OR_RETURN(uint32_t a0, h.load_word(machine_reg_word(REG_A0)));
      ORNIX_ASSIGN_OR_RETURN(uint32_t a1, h.load_word(machine_reg_word(REG_A1)));
      ORNIX_ASSIGN_OR_RETURN(uint32_t a2, h.load_word(machine_reg_word(REG_A2)));
      ORNIX_ASSIGN_OR_RETURN(uint32_t a3, h.load_word(machine_reg_word(REG_A3)));
      ORNIX_ASSIGN_OR_RETURN(PoseidonAccelState st, poseidon2_ecall_state(a0, a1, a2, a3));
      ORNIX_TRY(poseidon2_accel_run(h, st, STATE_DECODE));
      return false;
    }
    case HOST_ECALL_SHA:
      h.set_pc(h.pc() + 4);
      ORNIX_TRY(close_ecall_cycle(h, STATE_MACHINE_ECALL, STATE_SHA_ENTRY, EcallKind::Sha2));
      ORNIX_TRY(sha_accel_run(h));
      return false;
    case HOST_ECALL_BIGINT:
      h.set_pc(h.pc() + 4);
      ORNIX_TRY(close_ecall_cycle(h, STATE_MACHINE_ECALL, STATE_BIGINT_ECALL, EcallKind::BigInt));
      ORNIX_TRY(run_bigint2(h));
      return false;
    default:
      // Refused before anything is counted; the run ends with this error.
      return Error("Invalid machine ecall number: " + std::to_string(a7));
  }
}

}  // namespace ornix::rv32im
