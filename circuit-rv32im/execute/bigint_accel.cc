#include "circuit-rv32im/execute/bigint_accel.h"

namespace ornix::rv32im {

Result<uint64_t> ecall_bigint2(Executor& e) {
  ORNIX_ASSIGN_OR_RETURN(BigIntCall call, bigint_prepare(e));
  // Blocks in ascending address order, each word announced before its address check.
  for (const auto& [addr, words] : call.witness) {
    for (uint32_t k = 0; k < 4; ++k) ORNIX_TRY(accel_store(e, addr + k, words[k]));
  }
  return uint64_t{call.verify_len} + 1;
}

Status run_bigint2(Executor& e) {
  ORNIX_ASSIGN_OR_RETURN(uint64_t cycles, ecall_bigint2(e));
  e.add_user_cycles(cycles);
  e.ecall_stats()[static_cast<uint32_t>(EcallKind::BigInt)].cycles += cycles;
  return {};
}

}  // namespace ornix::rv32im
