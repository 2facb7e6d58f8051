/*
 * Holds the out-of-line recursion steps: loading a named program from the programs' archive into a
 * prover, queuing a lift's input from a segment seal, queuing a resolve's assumption data, and
 * computing on the host the claim a resolve leaves. prove_lift_program and add_resolve_assumption
 * queue input on a RecursionProver in a fixed order, and that order of add_ calls is the layout
 * the program reads. resolved_claim queues nothing and only checks claims on the host.
 */
#include "zkvm/recursion/recursion_steps.h"

#include "zkvm/claim/claim_digest.h"

namespace ornix {

Result<LoadedProgram> load_program(const RecursionPrograms& programs, std::string_view name, const char* hashfn) {
  // The archive yields the program and its control id as a pair. The program becomes a prover
  // under the same hashfn, and the id travels beside it so assemble_receipt can place it among the
  // programs' control ids.
  ORNIX_ASSIGN_OR_RETURN(auto loaded, recursion::load_zkr_program(*programs.archive, name, hashfn));
  return LoadedProgram{recursion::RecursionProver(std::move(loaded.first), hashfn), loaded.second};
}

Result<LoadedProgram> prove_lift_program(const RecursionPrograms& programs, const SegmentReceipt& segment,
                                         bool work) {
  // The suite check comes first, so a segment with any other hashfn gets this message; the lookup
  // below is reached only for poseidon2.
  if (segment.hashfn != kRecursionSuite)
    return Error("recursion programs only supports poseidon2 hashfn; received " + segment.hashfn);
  if (!hash_suite_from_name(segment.hashfn)) return Error("unsupported hash function: " + segment.hashfn);
  ORNIX_ASSIGN_OR_RETURN(Digest root, programs.control_root());
  const std::span<const uint32_t> seal = segment.seal;
  if (seal.empty()) return Error("segment receipt has an empty seal");
  // Word 0 of the seal is its version, and only version 2 is accepted.
  if (seal[0] != 2) return Error("seal version mismatch");
  constexpr size_t kGlobals = 90;
  // The seal needs the version word, the 90 globals and the po2 word, so at least 92 words. For
  // example, a 91-word seal is refused here before seal[91] is read.
  if (seal.size() < kGlobals + 2) return VerificationError::invalid_receipt_format().to_error();
  // Each of words 1 through 90 must be a field element below Fp::kP.
  for (size_t i = 1; i <= kGlobals; ++i)
    if (seal[i] >= Fp::kP) return VerificationError::invalid_receipt_format().to_error();
  const uint32_t po2 = seal[kGlobals + 1];
  // po2 sits right after the globals, at index 91. Only 14 through 24 have a lift program, so
  // po2=13 or po2=25 fails here.
  if (po2 < 14 || po2 > 24) return Error("No rv32im verifier available for po2=" + std::to_string(po2));
  // For example, po2=20 with work gives "lift_rv32im_v2_wkpr_20.zkr", and without work gives
  // "lift_rv32im_v2_20.zkr".
  const std::string name = std::string(work ? "lift_rv32im_v2_wkpr_" : "lift_rv32im_v2_") + std::to_string(po2) + ".zkr";
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, load_program(programs, name, kRecursionSuite));
  // The input is the control root as words, then the seal from index 1 on, which leaves out the
  // version word.
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  l.prover.add_words(seal.subspan(1));
  return l;
}

Status add_resolve_assumption(recursion::RecursionProver& prover, const MaybePruned<ReceiptClaim>& claim,
                              const Digest& root, const SuccinctReceipt<Unknown>& assumption) {
  // The assumption enters as its claim digest, which resolve_conditional_claim takes together with
  // the conditional claim.
  const Digest assumption_claim = *assumption.claim.pruned_if();
  ORNIX_ASSIGN_OR_RETURN(OpenedConditionalClaim opened, resolve_conditional_claim(claim, assumption_claim));
  // A head with the zero control root means the conditional receipt's own root, so the assumption
  // must share that root. Any other head root must equal the assumption's root.
  const Digest expected_root = opened.head.control_root == Digest::zero() ? root : opened.head.control_root;
  ORNIX_ASSIGN_OR_RETURN(Digest assumption_root, control_root(assumption));
  if (assumption_root != expected_root)
    return Error("assumption receipt control root does not match head of assumptions list");
  // Queuing starts only after every check passes: the assumption's seal, a flag from the head's
  // root as stored, then the remaining-assumptions and journal digests as half-words.
  add_seal(prover, assumption);
  add_flag(prover, opened.head.control_root);
  prover.add_input_digest(digest_of(opened.remaining), recursion::DigestForm::kHalfWords);
  prover.add_input_digest(digest_of(opened.journal), recursion::DigestForm::kHalfWords);
  return {};
}

Result<ReceiptClaim> resolved_claim(const MaybePruned<ReceiptClaim>& conditional, const Digest& assumption_claim) {
  const ReceiptClaim* cond = conditional.value_if();
  // A pruned conditional claim cannot be resolved on the host, so this fails with the pruned
  // digest. Both failures carry the same context.
  if (!cond)
    return pruned_value_error(*conditional.pruned_if(), "conditional receipt claim is pruned")
        .with_context("failed to compute resolved claim");
  auto expected = check_conditional_claim(*cond, assumption_claim);
  if (!expected.ok()) return std::move(expected).error().with_context("failed to compute resolved claim");
  return std::move(expected).value();
}

}  // namespace ornix
