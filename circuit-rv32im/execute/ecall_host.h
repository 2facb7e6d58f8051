// How the machine ecall handlers meet their host.
//
// Every handler (dispatch, terminate, host write, host read and the three accelerators) is
// written once, as a template over the host H, and runs unchanged in the executor and in the
// preflight. The handlers use these members of H directly:
//   uint32_t pc(), set_pc(uint32_t), mode();
//   Result<uint32_t> load_word(uint32_t w);        executor: paged load; preflight: recorded read
//   Status store_word(uint32_t w, uint32_t v);     executor: MemorySet + paged store;
//                                                  preflight: recorded write
//   Status enter_trap(uint32_t handler); Result<bool> trap(ExceptionCode);
//   PagedMemory& memory();                         for guest range readers
// and reach what differs between the hosts through free functions found by argument-
// dependent lookup. The executor's are declared with each handler (this file and the
// accelerator headers); the preflight's live with the preflight.
//
// The cycle hooks are called where a cycle of the circuit ends: the executor counts it
// (ecall cycles also flush the queued paging events when tracing), the preflight closes its
// cycle record with the given next state.
#pragma once

#include <cstdint>

#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "common/error.h"

namespace ornix::rv32im {

// Circuit states of the ecall cycles.
inline constexpr uint8_t STATE_CONTROL_SUSPEND = 4;
inline constexpr uint8_t STATE_MACHINE_ECALL = 8;
inline constexpr uint8_t STATE_ECALL_TERMINATE = 9;
inline constexpr uint8_t STATE_HOST_READ_SETUP = 10;
inline constexpr uint8_t STATE_HOST_WRITE = 11;
inline constexpr uint8_t STATE_HOST_READ_BYTES = 12;
inline constexpr uint8_t STATE_HOST_READ_WORDS = 13;
inline constexpr uint8_t STATE_POSEIDON_ENTRY = 16;
inline constexpr uint8_t STATE_SHA_ENTRY = 32;
inline constexpr uint8_t STATE_BIGINT_ECALL = 40;
inline constexpr uint8_t STATE_BIGINT_STEP = 41;
inline constexpr uint8_t STATE_DECODE = 48;

// Word address of register `reg` in the register file of `mode`.
inline constexpr uint32_t reg_word(uint32_t mode, uint32_t reg) {
  return (mode == USER_MODE ? USER_REGS_WORD : MACHINE_REGS_WORD) + reg;
}
inline constexpr uint32_t machine_reg_word(uint32_t reg) { return MACHINE_REGS_WORD + reg; }

// ---- the executor's common hooks

// One ecall cycle (dispatch, terminate, host write, host read): counted on `kind`.
inline Status close_ecall_cycle(Executor& e, uint8_t state, uint8_t /*next*/, EcallKind kind,
                                uint32_t /*v0*/ = 0, uint32_t /*v1*/ = 0, uint32_t /*v2*/ = 0) {
  return e.count_ecall_cycle(state, kind);
}

// One accelerator cycle: a user cycle of the segment and of the accelerator's statistic,
// with no flush (the paging events queued by the call wait for the next flush).
inline void count_accel_cycle(Executor& e, EcallKind kind) {
  e.add_user_cycles(1);
  e.ecall_stats()[static_cast<uint32_t>(kind)].cycles += 1;
}

// An accelerator's store of a guest word: the MemorySet event comes before the address
// check, so a store that fails has already been announced.
Status accel_store(Executor& e, uint32_t word_addr, uint32_t value);

}  // namespace ornix::rv32im
