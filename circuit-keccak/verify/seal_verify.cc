/*
 * Checks a Keccak seal against the Keccak constraint system's definition under the Poseidon2
 * suite, rejecting an empty seal as a malformed receipt before any verification starts.
 */
#include "circuit-keccak/verify/seal_verify.h"

#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/verify/stark_verifier.h"

namespace ornix::circuit::keccak {

VerifyResult<void> verify_keccak_seal(std::span<const uint32_t> seal) {
  const HashSuite suite = poseidon2_hash_suite();
  if (seal.empty()) return VerificationError::invalid_receipt_format();
  return verify_seal(keccak_constraint_system().def(), suite, seal);
}

}  // namespace ornix::circuit::keccak
