/*
 * Holds the executor's side of ECALL. The member forwards to the shared dispatch, while two hooks
 * write accelerator output words and record termination along with the output digest.
 */
#include "circuit-rv32im/execute/ecall.h"

#include "circuit-rv32im/execute/paged_memory.h"

namespace ornix::rv32im {

Result<bool> Executor::ecall() { return ecall_dispatch(*this); }

Status accel_store(Executor& e, uint32_t word_addr, uint32_t value) {
  // When tracing, the event is emitted before the store, and its address is in bytes.
  if (e.tracing()) ORNIX_TRY(e.emit(memory_set_event(word_addr * WORD_SIZE, value)));
  return e.memory().store(word_addr, value);
}

Status record_terminate(Executor& e, uint32_t a0, uint32_t a1) {
  e.terminate_state() = TerminateState::from_registers(a0, a1);
  // The digest is read without paging.
  ORNIX_ASSIGN_OR_RETURN(GuestMemoryReader reader,
                         GuestMemoryReader::create(e.memory(), /*paged=*/false, GLOBAL_OUTPUT_ADDR,
                                                   DIGEST_WORDS * WORD_SIZE));
  std::array<uint8_t, 32> bytes;
  ORNIX_TRY(reader.read_exact(bytes));
  e.output_digest() = Digest::from_bytes(bytes);
  return {};
}

}  // namespace ornix::rv32im
