// What every recursion driver shares: the programs and allowed ids it runs with, the input
// forms of receipts, the claim read back from a run, and the assembly of the succinct receipt.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "circuit-recursion/program/recursion_prover.h"
#include "circuit-recursion/program/zkr_loader.h"
#include "circuit-recursion/prove/prove_recursion.h"
#include "common/error.h"
#include "zkvm/claim/work_claim.h"
#include "zkvm/receipt/receipt.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

// The archive a driver loads its program from and the allowed "poseidon2" control ids its
// receipts are proved under (their group root is the control root of the receipts).
struct RecursionPrograms {
  const recursion::ZkrArchive* archive = nullptr;
  std::vector<Digest> control_ids;

  // The built-in archive and the built-in allowed ids.
  static RecursionPrograms builtin();
  Result<Digest> control_root() const;
  // The default context with succinct parameters under control_root().
  Result<VerifierContext> verifier_context() const;
};

// "recursion programs only supports poseidon2 hashfn; received <name>" unless "poseidon2".
template <typename C>
Status check_poseidon2(const SuccinctReceipt<C>& r) {
  if (r.hashfn != "poseidon2") return Error("recursion programs only supports poseidon2 hashfn; received " + r.hashfn);
  return {};
}

// The proof of `id` in the MerkleGroup of `control_ids` under the suite `hashfn`.
Result<MerkleProof> control_inclusion_proof(std::span<const Digest> control_ids, const Digest& id,
                                            std::string_view hashfn);
// Parameters with the built-in tags.
SuccinctReceiptVerifierParameters succinct_parameters(const Digest& control_root,
                                                      std::optional<Digest> inner_control_root = std::nullopt);

// SEAL(r): the seal words, the inclusion proof's index and its digests.
template <typename C>
void add_seal(recursion::RecursionProver& prover, const SuccinctReceipt<C>& r) {
  prover.add_seal(r.seal, r.control_inclusion_proof.index, r.control_inclusion_proof.digests);
}
// RECEIPT(r): SEAL(r), then the claim's 74 words as field elements; a pruned claim fails.
Status add_succinct_receipt(recursion::RecursionProver& prover, const SuccinctReceipt<ReceiptClaim>& r);
// RECEIPT(r), WORK(r) of a work receipt: SEAL(r), its claim's 74 words, then the 36 half-words
// of its work, all as field elements. A work claim, inner claim or work held only as its
// digest fails with a PrunedValueError, before anything is queued.
Status add_work_receipt(recursion::RecursionProver& prover, const SuccinctReceipt<WorkClaim>& r);
// FLAG(d): one in Montgomery form when d is zero, else 0.
void add_flag(recursion::RecursionProver& prover, const Digest& d);

// The claim in a run's output words; "failed to decode receipt claim: <cause>".
Result<ReceiptClaim> decode_run_claim(const recursion::RecursionOutput& out);
// The work claim in a run's output words; "failed to decode work claim: <cause>".
Result<WorkClaim> decode_run_work_claim(const recursion::RecursionOutput& out);
// The decoded claim merged with the expected one.
Result<ReceiptClaim> merge_run_claim(const ReceiptClaim& decoded, const ReceiptClaim& expected);

// The receipt of a run: its seal, the program's id and its inclusion proof among
// `control_ids`, parameters under `control_root` (and the inner root when given).
template <typename C>
Result<SuccinctReceipt<C>> succinct_receipt_from_recursion(recursion::RecursionOutput out, const Digest& control_id,
                                                           MaybePruned<C> claim, const std::string& hashfn,
                                                           std::span<const Digest> control_ids,
                                                           const Digest& control_root,
                                                           std::optional<Digest> inner_control_root = std::nullopt) {
  ORNIX_ASSIGN_OR_RETURN(MerkleProof proof, control_inclusion_proof(control_ids, control_id, hashfn));
  return SuccinctReceipt<C>{std::move(out.seal), control_id, std::move(claim), hashfn,
                            digest_of(succinct_parameters(control_root, inner_control_root)), std::move(proof)};
}

// The same assembly for a work claim.
inline Result<SuccinctReceipt<WorkClaim>> work_receipt_from_recursion(recursion::RecursionOutput out,
                                                                     const Digest& control_id,
                                                                     MaybePruned<WorkClaim> claim,
                                                                     const std::string& hashfn,
                                                                     std::span<const Digest> control_ids,
                                                                     const Digest& control_root) {
  return succinct_receipt_from_recursion(std::move(out), control_id, std::move(claim), hashfn, control_ids,
                                         control_root);
}

}  // namespace ornix
