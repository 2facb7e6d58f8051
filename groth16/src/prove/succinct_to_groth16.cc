/*
 * Converts a succinct receipt into a Groth16 receipt. The identity program re-proves the receipt,
 * and its seal words go to the container prover as little-endian bytes. The resulting Groth16 seal
 * is paired with the original claim and the digest of the verifier parameters.
 */
#include "groth16/src/prove/succinct_to_groth16.h"

#include "groth16/src/prove/container_prover.h"
#include "zkvm/recursion/recursion_drivers.h"

namespace ornix::groth16 {

Result<Groth16Receipt<ReceiptClaim>> succinct_to_groth16(
    const RecursionPrograms& programs, const SuccinctReceipt<ReceiptClaim>& receipt,
    const std::optional<Groth16ReceiptVerifierParameters>& parameters) {
  // The identity run comes first: its refusal (another suite, a pruned claim) is the conversion's.
  ORNIX_ASSIGN_OR_RETURN(const SuccinctReceipt<ReceiptClaim> identity, prove_identity_poseidon_254(programs, receipt));
  if (!parameters)
    return Error(
        "no built-in Groth16 verifying key: a Groth16 receipt cannot name its verifier parameters until the "
        "circuit setup provides the key");
  std::vector<uint8_t> seal_bytes;
  seal_bytes.reserve(4 * identity.seal.size());
  for (uint32_t w : identity.seal)
    for (int k = 0; k < 4; ++k) seal_bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
  ORNIX_ASSIGN_OR_RETURN(const Seal seal, prove_groth16_in_container(seal_bytes));
  return Groth16Receipt<ReceiptClaim>{seal.to_vec(), receipt.claim, digest_of(*parameters)};
}

}  // namespace ornix::groth16
