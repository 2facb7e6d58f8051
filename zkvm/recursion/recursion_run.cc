/*
 * Holds the steps that the recursion drivers share: the allowed program ids and their control
 * root, the verifier context built on that root, inclusion proofs, the input queued for each
 * receipt, and decoding of a run's output. Inputs go into the prover as a queue: a seal with its
 * inclusion proof, then the claim as field elements. The order of the calls is therefore the order
 * of the input.
 */
#include "zkvm/recursion/recursion_run.h"

#include "zkvm/claim/claim_merge.h"
#include "zkvm/claim/claim_words.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/merkle_group.h"

namespace ornix {

RecursionPrograms RecursionPrograms::builtin() {
  return RecursionPrograms{&recursion::builtin_zkr_archive(),
                           {kAllowedRecursionControlIds.begin(), kAllowedRecursionControlIds.end()}};
}

Result<Digest> RecursionPrograms::control_root() const {
  // Recomputed from control_ids on every call and always under "poseidon2"; an error from
  // MerkleGroup::create is returned.
  ORNIX_ASSIGN_OR_RETURN(MerkleGroup group, MerkleGroup::create(control_ids));
  const HashSuite suite = *hash_suite_by_name("poseidon2");
  return group.root(*suite.hashfn);
}

Result<VerifierContext> RecursionPrograms::verifier_context() const {
  ORNIX_ASSIGN_OR_RETURN(Digest root, control_root());
  VerifierContext ctx = VerifierContext::default_context();
  // Only the succinct parameters are replaced; suites, segment parameters, dev mode and the seal
  // verifier keep their defaults.
  ctx.succinct_verifier_parameters = succinct_parameters(root);
  return ctx;
}

Result<MerkleProof> control_inclusion_proof(std::span<const Digest> control_ids, const Digest& id,
                                            std::string_view hashfn) {
  auto suite = hash_suite_from_name(hashfn);
  // An unknown suite name fails here, with context naming the prover options.
  if (!suite) return unsupported_hash_suite_error(hashfn).with_context("ProverOpts contains invalid hashfn");
  ORNIX_ASSIGN_OR_RETURN(MerkleGroup group, MerkleGroup::create({control_ids.begin(), control_ids.end()}));
  return group.get_proof(id, *suite->hashfn);
}

SuccinctReceiptVerifierParameters succinct_parameters(const Digest& control_root,
                                                      std::optional<Digest> inner_control_root) {
  return SuccinctReceiptVerifierParameters{control_root, inner_control_root, kProofSystemInfo, kRecursionCircuitInfo};
}

namespace {

void add_elements(recursion::RecursionProver& prover, std::span<const Fp> words) {
  std::vector<uint32_t> raw;
  // Each element is queued as its raw stored word (the Montgomery form, as in add_flag), not as a
  // plain integer.
  for (Fp w : words) raw.push_back(w.raw());
  prover.add_words(raw);
}

}  // namespace

Status add_succinct_receipt(recursion::RecursionProver& prover, const SuccinctReceipt<ReceiptClaim>& r) {
  std::vector<Fp> words;
  // The claim is encoded before the seal is queued, so an encoding failure leaves the prover
  // untouched.
  auto encoded = append_claim_as_program_input(r.claim, words);
  if (!encoded.ok()) return encoded.error().to_error();
  add_seal(prover, r);
  add_elements(prover, words);
  return {};
}

Status add_work_receipt(recursion::RecursionProver& prover, const SuccinctReceipt<WorkClaim>& r) {
  const WorkClaim* claim = r.claim.value_if();
  // Both pruning checks and the encoding run before add_seal, so any failure queues nothing.
  if (!claim) return PrunedValueError{*r.claim.pruned_if()}.to_error();
  std::vector<Fp> words;
  auto encoded = append_claim_as_program_input(claim->claim, words);
  if (!encoded.ok()) return encoded.error().to_error();
  const Work* work = claim->work.value_if();
  if (!work) return PrunedValueError{*claim->work.pruned_if()}.to_error();
  // Each half-word of the work becomes one field element, after the claim's words.
  for (uint32_t h : work_halfwords(*work)) words.push_back(Fp(h));
  add_seal(prover, r);
  add_elements(prover, words);
  return {};
}

void add_flag(recursion::RecursionProver& prover, const Digest& d) {
  // Example: a zero digest queues Fp::one().raw(); any other digest queues 0.
  const uint32_t flag = d == Digest::zero() ? Fp::one().raw() : 0;
  prover.add_words(std::vector<uint32_t>{flag});
}

Result<ReceiptClaim> decode_run_claim(const recursion::RecursionOutput& out) {
  // Decoding reads the output words from the front; on failure the decoder's message is kept after
  // a fixed prefix.
  WordQueue words(out.output);
  auto claim = decode_claim_from_words(words);
  if (!claim.ok()) return Error("failed to decode receipt claim: " + claim.error().message());
  return std::move(claim).value();
}

Result<WorkClaim> decode_run_work_claim(const recursion::RecursionOutput& out) {
  WordQueue words(out.output);
  auto claim = decode_work_claim_from_words(words);
  if (!claim.ok()) return Error("failed to decode work claim: " + claim.error().message());
  return std::move(claim).value();
}

Result<ReceiptClaim> merge_run_claim(const ReceiptClaim& decoded, const ReceiptClaim& expected) {
  auto merged = merge_claims(decoded, expected);
  if (!merged.ok()) return merged.error().to_error();
  return std::move(merged).value();
}

}  // namespace ornix
