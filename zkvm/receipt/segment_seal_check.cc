/*
 * Checks a segment receipt in this order: the parameter record is present and names the built-in
 * proof system and RV32IM circuit, the hash is poseidon2, the seal version matches, and the STARK
 * proof holds. Finally, the claim decoded from the seal's globals is compared with the receipt's
 * claim by digest.
 */
#include "zkvm/receipt/segment_seal_check.h"

#include <vector>

#include "circuit-rv32im/constraints/rv32im_circuit.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/verify/stark_verifier.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/receipt/segment_claim.h"

namespace ornix {

namespace {
using Error_ = VerificationError;
}  // namespace

VerifyStatus verify_segment_integrity(const SegmentReceipt& receipt, const SegmentReceiptVerifierParameters* params) {
  if (params == nullptr) return Error_::verifier_parameters_not_found();
  if (params->proof_system_info != kProofSystemInfo)
    return Error_::proof_system_info_differs(kProofSystemInfo, params->proof_system_info);
  if (params->circuit_info != kRv32imCircuitInfo)
    return Error_::circuit_info_differs(kRv32imCircuitInfo, params->circuit_info);
  // Only the name poseidon2 is accepted; no suite lookup takes place.
  if (receipt.hashfn != "poseidon2") return Error_::hash_suite_invalid();
  const std::span<const uint32_t> seal = receipt.seal;
  if (seal.empty() || seal[0] != segment_seal::kVersion) return Error_::invalid_receipt_format();
  const CircuitDef& def = circuit::rv32im_v2::rv32im_constraint_system().def();
  // The version word is not absorbed.
  if (auto checked = verify_seal(def, poseidon2_hash_suite(), seal.subspan(1)); !checked.ok()) return checked.error();
  // Decoding runs only after the proof check has passed, and any decode error is reported as a
  // format error.
  Result<ReceiptClaim> decoded = verify_segment_seal(seal);
  if (!decoded.ok()) return Error_::invalid_receipt_format();
  const Digest expected = digest_of(receipt.claim);
  const Digest received = digest_of(*decoded);
  if (expected != received) return Error_::claim_digest_differs(expected, received);
  return {};
}

}  // namespace ornix
