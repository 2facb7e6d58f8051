/*
 * Proves the stored program on its input with a CPU HAL for the prover's hash suite. Only the
 * three listed suite names pass, and a name the suite registry does not resolve fails with the
 * same error.
 */
#include "circuit-recursion/program/recursion_prover.h"
#include "circuit-recursion/prove/prove_recursion.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix::recursion {

Result<RecursionOutput> RecursionProver::run() const {
  if (hashfn_ != "poseidon2" && hashfn_ != "poseidon_254" && hashfn_ != "sha-256")
    return Error("Unsupported hashfn: " + hashfn_);
  const std::optional<HashSuite> suite = hash_suite_by_name(hashfn_);
  if (!suite) return Error("Unsupported hashfn: " + hashfn_);
  CpuHal hal(*suite);
  return prove_recursion_circuit(hal, program_, input_);
}

}  // namespace ornix::recursion
