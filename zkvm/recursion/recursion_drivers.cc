/*
 * Drives the recursion programs that produce succinct receipts: lift turns a segment receipt into
 * a succinct one, join and resolve combine succinct receipts, union pairs two assumption receipts,
 * and identity re-proves a receipt under "poseidon_254". Each driver obtains a loaded program,
 * queues its inputs, runs the prover, merges the decoded output claim with the claim expected from
 * the inputs, and assembles the receipt. lift, join, resolve and union_receipts then verify the
 * new receipt against a context rooted at the programs' allowed ids. prove_union_program,
 * union_in_place and prove_identity_poseidon_254 return without verifying.
 */
#include "zkvm/recursion/recursion_drivers.h"

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_merge.h"
#include "zkvm/claim/conditional_claim.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/recursion_steps.h"

namespace ornix {
namespace {

constexpr const char* kPoseidon2 = kRecursionSuite;

// The claim digest is passed in rather than recomputed from the receipt. A context is built from
// `programs` on every call, so a failure of control_root() also fails verification. Any integrity
// error is reported with `what` (e.g. "verify join") as context.
template <typename C>
Status verify(const RecursionPrograms& programs, const SuccinctReceipt<C>& r, const Digest& claim_digest,
              const char* what) {
  ORNIX_ASSIGN_OR_RETURN(VerifierContext ctx, programs.verifier_context());
  auto ok = verify_succinct_integrity(seal_ref(r, claim_digest), ctx);
  if (!ok.ok()) return ok.error().to_error().with_context(what);
  return {};
}

// The digest an assumption receipt stands for: its claim digest paired with the control root it
// was proven under; union orders its two inputs by this value.
Digest assumption_digest(const Digest& claim, const Digest& control_root) {
  return digest_of(Assumption{claim, control_root});
}

}  // namespace

Result<SuccinctReceipt<ReceiptClaim>> lift(const RecursionPrograms& programs, const SegmentReceipt& segment) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, prove_lift_program(programs, segment, /*work=*/false));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  // If the decoded claim cannot be merged with the segment's own claim, the lift fails before any
  // receipt is assembled.
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim merged, merge_run_claim(decoded, segment.claim));
  // Taken before the claim is moved into the receipt; this is the digest verification checks the
  // seal against.
  const Digest claim_digest = digest_of(merged);
  ORNIX_ASSIGN_OR_RETURN(auto r, assemble_receipt(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(merged)));
  ORNIX_TRY(verify(programs, r, claim_digest, "verify lift"));
  return r;
}

Result<SuccinctReceipt<ReceiptClaim>> composite_to_succinct(const RecursionPrograms& programs,
                                                            const CompositeReceipt& composite) {
  // One callback per step; the last recurses into composite_to_succinct for a CompositeReceipt
  // handed back to it.
  return compress_segments<SuccinctReceipt<ReceiptClaim>>(
      composite, [&](const SegmentReceipt& s) { return lift(programs, s); },
      [&](const SuccinctReceipt<ReceiptClaim>& a, const SuccinctReceipt<ReceiptClaim>& b) {
        return join(programs, a, b);
      },
      [&](const SuccinctReceipt<ReceiptClaim>& c, const SuccinctReceipt<Unknown>& a) {
        return resolve(programs, c, a);
      },
      [&](const CompositeReceipt& c) { return composite_to_succinct(programs, c); });
}

Result<SuccinctReceipt<ReceiptClaim>> join(const RecursionPrograms& programs, const SuccinctReceipt<ReceiptClaim>& a,
                                           const SuccinctReceipt<ReceiptClaim>& b) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, start_join(programs, "join.zkr", a, b));
  // a is queued before b, the same order in which join_claims(a, b) builds the expected claim
  // below.
  ORNIX_TRY(add_succinct_receipt(l.prover, a));
  ORNIX_TRY(add_succinct_receipt(l.prover, b));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  // The claim the join should produce, built from the inputs' claims; if it fails, the join fails
  // and the run output is discarded.
  auto expected = join_claims(a.claim, b.claim);
  if (!expected.ok()) return expected.error().to_error();
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim merged, merge_run_claim(decoded, *expected));
  const Digest claim_digest = digest_of(merged);
  ORNIX_ASSIGN_OR_RETURN(auto r, assemble_receipt(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(merged)));
  ORNIX_TRY(verify(programs, r, claim_digest, "verify join"));
  return r;
}

Result<SuccinctReceipt<UnionClaim>> prove_union_program(const RecursionPrograms& programs,
                                                        const SuccinctReceipt<Unknown>& a,
                                                        const SuccinctReceipt<Unknown>& b) {
  ORNIX_ASSIGN_OR_RETURN(Digest root_a, control_root(a));
  ORNIX_ASSIGN_OR_RETURN(Digest root_b, control_root(b));
  // Both assumption claims must be held as digests, since pruned_if() is dereferenced.
  const Digest da = assumption_digest(*a.claim.pruned_if(), root_a);
  const Digest db = assumption_digest(*b.claim.pruned_if(), root_b);
  // Inputs are put in ascending order of assumption digest, so union(a, b) and union(b, a) queue
  // the same inputs and give the same UnionClaim; with equal digests a stays first.
  const bool swap = db < da;
  const SuccinctReceipt<Unknown>& first = swap ? b : a;
  const SuccinctReceipt<Unknown>& second = swap ? a : b;
  ORNIX_TRY(check_poseidon2(first));
  ORNIX_TRY(check_poseidon2(second));
  ORNIX_ASSIGN_OR_RETURN(Digest root, programs.control_root());
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, load_program(programs, "union.zkr", kPoseidon2));
  // The program reads the programs' own control root first, then each seal followed by a flag that
  // is set only when that seal's control root is the zero digest.
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  add_seal(l.prover, first);
  add_flag(l.prover, swap ? root_b : root_a);
  add_seal(l.prover, second);
  add_flag(l.prover, swap ? root_a : root_b);
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  // Digests are listed in the order the seals were queued: the smaller first.
  const UnionClaim claim{swap ? db : da, swap ? da : db};
  return assemble_receipt(programs, l, std::move(out), MaybePruned<UnionClaim>::from_value(claim));
}

Status union_in_place(const RecursionPrograms& programs, SuccinctReceipt<Unknown>& into,
                      SuccinctReceipt<Unknown> other) {
  ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<UnionClaim> u, prove_union_program(programs, into, other));
  // Rebuilt as an Unknown receipt whose claim is only the UnionClaim's digest, so it can serve as
  // an assumption again; `into` is assigned only after the union succeeds.
  into = SuccinctReceipt<Unknown>{std::move(u.seal), u.control_id,
                                  MaybePruned<Unknown>::from_digest(digest_of(*u.claim.value_if())),
                                  std::move(u.hashfn), u.verifier_parameters, std::move(u.control_inclusion_proof)};
  return {};
}

Result<SuccinctReceipt<UnionClaim>> union_receipts(const RecursionPrograms& programs, const SuccinctReceipt<Unknown>& a,
                                                   const SuccinctReceipt<Unknown>& b) {
  ORNIX_ASSIGN_OR_RETURN(auto r, prove_union_program(programs, a, b));
  // The claim digest comes from the UnionClaim the receipt holds.
  ORNIX_TRY(verify(programs, r, digest_of(*r.claim.value_if()), "verify union"));
  return r;
}

Result<SuccinctReceipt<ReceiptClaim>> resolve(const RecursionPrograms& programs,
                                              const SuccinctReceipt<ReceiptClaim>& conditional,
                                              const SuccinctReceipt<Unknown>& assumption) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l,
                         prepare_resolve(programs, "resolve.zkr", conditional, conditional.claim, assumption,
                                         [&](recursion::RecursionProver& p) { return add_succinct_receipt(p, conditional); }));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  // Expected claim from the conditional claim and the assumption's digest; the assumption claim
  // must be held as a digest.
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim expected, resolved_claim(conditional.claim, *assumption.claim.pruned_if()));
  auto merged = merge_run_claim(decoded, expected);
  if (!merged.ok()) return std::move(merged).error().with_context("failed to merge resolved and decoded claims");
  const Digest claim_digest = digest_of(*merged);
  ORNIX_ASSIGN_OR_RETURN(auto r, assemble_receipt(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(*merged)));
  ORNIX_TRY(verify(programs, r, claim_digest, "verify resolve"));
  return r;
}

Result<SuccinctReceipt<ReceiptClaim>> prove_identity_poseidon_254(const RecursionPrograms& programs,
                                                                  const SuccinctReceipt<ReceiptClaim>& receipt) {
  // Runs under "poseidon_254" rather than the recursion suite, so it builds its own one-id group
  // instead of using programs.control_ids.
  constexpr const char* kSuite = "poseidon_254";
  ORNIX_TRY(check_poseidon2(receipt));
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, load_program(programs, "identity.zkr", kSuite));
  // This root is both queued as input and recorded as the new receipt's inner control root.
  ORNIX_ASSIGN_OR_RETURN(Digest inner_root, control_root(receipt));
  l.prover.add_input_digest(inner_root, recursion::DigestForm::kWords);
  ORNIX_TRY(add_succinct_receipt(l.prover, receipt));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  auto merged = merge(MaybePruned<ReceiptClaim>::from_value(decoded), receipt.claim);
  if (!merged.ok()) return merged.error().to_error();
  // The group holds only this program's id, so the new control root is that one-leaf group's root,
  // folded from the id and its proof.
  const std::vector<Digest> ids = {l.control_id};
  ORNIX_ASSIGN_OR_RETURN(MerkleProof proof, control_inclusion_proof(ids, l.control_id, kSuite));
  ORNIX_ASSIGN_OR_RETURN(Digest root, fold_control_root(l.control_id, proof, kSuite));
  return succinct_receipt_from_recursion(std::move(out), l.control_id, std::move(*merged), kSuite, ids, root,
                                         inner_root);
}

}  // namespace ornix
