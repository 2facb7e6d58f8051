/*
 * Checks a succinct receipt's recursion seal. The parameter record must hash to the receipt's
 * verifier_parameters and name the built-in proof system and recursion circuit, and the hash suite
 * is looked up in the context by name. While the seal is verified, a callback requires the seal's
 * code root to be the receipt's control id, and that id's Merkle proof to fold to the parameters'
 * control root. The seal's public outputs then give a control root and a claim digest, each
 * compared with the expected value.
 */
#include "zkvm/receipt/succinct_seal_check.h"

#include "circuit-recursion/circuit/verify_recursion.h"
#include "zkvm/receipt/merkle_group.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {
namespace {

using Error_ = VerificationError;

// The recursion circuit publishes a digest as 16 outputs: control roots with one word at every
// even position, claim digests as (low, high) half-word pairs.
Digest control_root_from_outputs(std::span<const Fp> outputs) {
  Digest d;
  // Odd positions are skipped.
  for (size_t k = 0; k < 8; ++k) d.words[k] = outputs[2 * k].as_u32();
  return d;
}

VerifyResult<Digest> claim_digest_from_outputs(std::span<const Fp> outputs) {
  Digest d;
  for (size_t k = 0; k < 8; ++k) {
    // Both halves must fit in 16 bits; for example, low 0x1234 and high 0x5678 give the word
    // 0x56781234.
    const uint32_t lo = outputs[2 * k].as_u32(), hi = outputs[2 * k + 1].as_u32();
    if (lo > 0xFFFF || hi > 0xFFFF) return Error_::invalid_receipt_format();
    d.words[k] = lo | (hi << 16);
  }
  return d;
}

}  // namespace

VerifyStatus verify_succinct_integrity(const SuccinctSealRef& receipt, const VerifierContext& context) {
  if (!context.succinct_verifier_parameters) return Error_::verifier_parameters_not_found();
  const SuccinctReceiptVerifierParameters& params = *context.succinct_verifier_parameters;
  const Digest expected_params = digest_of(params);
  if (receipt.verifier_parameters != expected_params)
    return Error_::verifier_parameters_differ(expected_params, receipt.verifier_parameters);
  if (params.proof_system_info != kProofSystemInfo)
    return Error_::proof_system_info_differs(kProofSystemInfo, params.proof_system_info);
  if (params.circuit_info != kRecursionCircuitInfo)
    return Error_::circuit_info_differs(kRecursionCircuitInfo, params.circuit_info);
  auto suite = context.suites.find(receipt.hashfn);
  if (suite == context.suites.end()) return Error_::hash_suite_invalid();
  const HashFn& hash = *suite->second.hashfn;

  auto claim = recursion::verify_recursion_seal(suite->second, receipt.seal, [&](const Digest& code_root) -> VerifyStatus {
    if (code_root != receipt.control_id) return Error_::control_id_mismatch(code_root);
    // A proof digest the suite cannot hash fails here as any other wrong proof does.
    if (!verify_merkle_proof(receipt.control_inclusion_proof, receipt.control_id, params.control_root, hash).ok())
      return Error_::control_id_mismatch(receipt.control_id);
    return {};
  });
  if (!claim.ok()) return claim.error();
  const std::span<const Fp> outputs = claim->outputs;

  // Outputs 0 to 15 hold the control root and outputs 16 to 31 the claim digest. When an inner
  // control root is set, it replaces the control root as the expected value.
  const Digest root = control_root_from_outputs(outputs.first(16));
  const Digest& expected_root = params.inner_control_root ? *params.inner_control_root : params.control_root;
  if (root != expected_root) return Error_::control_id_mismatch(root);
  auto claim_digest = claim_digest_from_outputs(outputs.subspan(16, 16));
  if (!claim_digest.ok()) return claim_digest.error();
  // A claim digest mismatch is reported as journal_digest_differs.
  if (*claim_digest != receipt.claim_digest) return Error_::journal_digest_differs();
  return {};
}

// Looks the suite up by name rather than in a context; an unknown name is an error.
Result<Digest> fold_control_root(const Digest& control_id, const MerkleProof& proof, std::string_view hashfn) {
  auto suite = hash_suite_from_name(hashfn);
  if (!suite) return Error("unsupported hash function: " + std::string(hashfn));
  return fold_merkle_proof(proof, control_id, *suite->hashfn);
}

}  // namespace ornix
