// The Keccak circuit's prover: a batch of Keccak-f[1600] input states and a po2 to a seal of
// 2^po2 rows, and the check of such a seal. The seal is the 17 globals (claim digest halves,
// then 2^po2) and po2, the code, data and accum roots around the 4 mix draws, then the
// generic prover's final step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "circuit-keccak/prove/preflight.h"
#include "common/error.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/verify/verification_error.h"

namespace ornix::circuit::keccak {

class KeccakProver {
 public:
  // Over the "poseidon2" suite, the one the Keccak seal check reads.
  KeccakProver();

  // Refuses a batch the circuit cannot prove (check_keccak_batch) before any buffer exists;
  // a failure of the witness steps is their text, unchanged. Each call stands alone.
  Result<std::vector<uint32_t>> prove(std::span<const KeccakLanes> inputs, uint32_t po2);
  VerifyResult<void> verify(std::span<const uint32_t> seal) const;

 private:
  CpuHal hal_;
};

}  // namespace ornix::circuit::keccak
