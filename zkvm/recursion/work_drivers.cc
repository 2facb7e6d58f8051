/*
 * Runs the work-carrying recursion programs on the host and builds their receipts. Each driver
 * loads a program through the shared steps, queues its input, runs the prover, decodes the claim
 * the run committed, and merges that claim with the claim the host computes from the inputs.
 * assemble_receipt then wraps the output. The wkpr drivers keep a WorkClaim, while the unwrap
 * drivers yield a plain ReceiptClaim of the inner claim. composite_to_succinct_wkpr feeds
 * lift_wkpr, join_wkpr and resolve_wkpr to compress_segments, and uses the plain
 * composite_to_succinct for composite assumptions.
 */
#include "zkvm/recursion/work_drivers.h"

#include "zkvm/claim/claim_merge.h"
#include "zkvm/recursion/recursion_drivers.h"

namespace ornix {
namespace {

// Gives the resolve's add_conditional callback a single function that queues the whole work
// receipt.
Status add_work(recursion::RecursionProver& prover, const SuccinctReceipt<WorkClaim>& r) {
  return add_work_receipt(prover, r);
}

// The work claim of a receipt that add_work_receipt has taken: a value with a value claim.
const WorkClaim& work_claim_of(const SuccinctReceipt<WorkClaim>& r) { return *r.claim.value_if(); }

// The decoded receipt claim (of an unwrap run) merged with the expected one; its error as it is.
Result<ReceiptClaim> merge_unwrapped(const ReceiptClaim& expected, const ReceiptClaim& decoded) {
  auto merged = merge_claims(expected, decoded);
  // The merge error is turned into an Error with no context of its own; resolve_unwrap_wkpr adds
  // one.
  if (!merged.ok()) return merged.error().to_error();
  return std::move(merged).value();
}

// The host's join of the two work claims. It comes before the run: the programs make the same
// checks, so a run over claims that cannot be joined would only fail.
Result<WorkClaim> joined_claim(const SuccinctReceipt<WorkClaim>& a, const SuccinctReceipt<WorkClaim>& b) {
  auto joined = join_work_claims(a.claim, b.claim);
  // On failure no run takes place; the callers return this error before l.prover.run().
  if (!joined.ok()) return joined.error().to_error();
  return std::move(joined).value();
}

}  // namespace

Result<SuccinctReceipt<WorkClaim>> lift_wkpr(const RecursionPrograms& programs, const SegmentReceipt& segment) {
  // The work form of the lift program for the segment's po2 is loaded, with the control root and
  // seal already queued.
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, prove_lift_program(programs, segment, /*work=*/true));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  // The run commits a work claim; its work is taken as decoded.
  ORNIX_ASSIGN_OR_RETURN(WorkClaim decoded, decode_run_work_claim(out));
  // The run's inner claim is merged with the segment's own claim given as a value. On a mismatch
  // no receipt is built, and the error gets context.
  auto claim = merge(decoded.claim, MaybePruned<ReceiptClaim>::from_value(segment.claim));
  if (!claim.ok())
    return claim.error().to_error().with_context("failed to merge segment receipt claim into decode claim");
  WorkClaim merged{std::move(claim).value(), std::move(decoded.work)};
  return assemble_receipt(programs, l, std::move(out), MaybePruned<WorkClaim>::from_value(std::move(merged)));
}

Result<LoadedProgram> prove_join_wkpr_program(const RecursionPrograms& programs, const SuccinctReceipt<WorkClaim>& a,
                                              const SuccinctReceipt<WorkClaim>& b, bool unwrap) {
  // start_join checks both suites and equal control roots and queues the root. The two work
  // receipts then follow in argument order, a before b.
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, start_join(programs, unwrap ? "join_unwrap_wkpr.zkr" : "join_wkpr.zkr", a, b));
  ORNIX_TRY(add_work_receipt(l.prover, a));
  ORNIX_TRY(add_work_receipt(l.prover, b));
  return l;
}

Result<LoadedProgram> prove_resolve_wkpr_program(const RecursionPrograms& programs,
                                                 const SuccinctReceipt<WorkClaim>& conditional,
                                                 const SuccinctReceipt<Unknown>& assumption, bool unwrap) {
  // The inner claim is read only after the conditional receipt was queued, which refuses a
  // pruned work claim.
  const MaybePruned<ReceiptClaim> no_claim = MaybePruned<ReceiptClaim>::from_digest(Digest::zero());
  // claim is null when the work claim is pruned. prepare_resolve calls the lambda, which captures
  // conditional by reference, after queuing the control root and before add_resolve_assumption
  // reads the inner claim.
  const WorkClaim* claim = conditional.claim.value_if();
  return prepare_resolve(programs, unwrap ? "resolve_unwrap_wkpr.zkr" : "resolve_wkpr.zkr", conditional,
                         claim ? claim->claim : no_claim, assumption,
                         [&](recursion::RecursionProver& p) { return add_work(p, conditional); });
}

Result<SuccinctReceipt<WorkClaim>> join_wkpr(const RecursionPrograms& programs, const SuccinctReceipt<WorkClaim>& a,
                                             const SuccinctReceipt<WorkClaim>& b) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, prove_join_wkpr_program(programs, a, b, /*unwrap=*/false));
  ORNIX_ASSIGN_OR_RETURN(WorkClaim joined, joined_claim(a, b));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(WorkClaim decoded, decode_run_work_claim(out));
  // The claim decoded from the run is reconciled with the host's join. If they disagree, the error
  // is returned and no receipt is assembled.
  auto merged = merge_work_claims(decoded, joined);
  if (!merged.ok()) return merged.error().to_error();
  return assemble_receipt(programs, l, std::move(out), MaybePruned<WorkClaim>::from_value(std::move(merged).value()));
}

Result<SuccinctReceipt<ReceiptClaim>> join_unwrap_wkpr(const RecursionPrograms& programs,
                                                       const SuccinctReceipt<WorkClaim>& a,
                                                       const SuccinctReceipt<WorkClaim>& b) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, prove_join_wkpr_program(programs, a, b, /*unwrap=*/true));
  ORNIX_ASSIGN_OR_RETURN(WorkClaim joined, joined_claim(a, b));
  // The unwrap receipt claims only the inner ReceiptClaim, so it must be a value. A pruned inner
  // claim fails here, before the prover runs.
  auto inner = value_of(joined.claim);
  if (!inner.ok()) return inner.error().to_error();
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  // The order here is the decoded claim first, then the host's joined inner claim.
  auto merged = merge_claims(decoded, *inner);
  if (!merged.ok()) return merged.error().to_error();
  return assemble_receipt(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(std::move(merged).value()));
}

Result<SuccinctReceipt<WorkClaim>> resolve_wkpr(const RecursionPrograms& programs,
                                                const SuccinctReceipt<WorkClaim>& conditional,
                                                const SuccinctReceipt<Unknown>& assumption) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, prove_resolve_wkpr_program(programs, conditional, assumption, false));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(WorkClaim decoded, decode_run_work_claim(out));
  // work_claim_of reads the value claim. This line is reached only after
  // prove_resolve_wkpr_program succeeded, whose queuing of the conditional refuses a pruned work
  // claim.
  const WorkClaim& cond = work_claim_of(conditional);
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim resolved, resolved_claim(cond.claim, *assumption.claim.pruned_if()));
  // The expected claim is the host's resolve paired with the conditional's unchanged work. For
  // example, a conditional whose assumptions are [A, B], resolved by A, expects [B] with the same
  // work.
  const WorkClaim expected{MaybePruned<ReceiptClaim>::from_value(std::move(resolved)), cond.work};
  auto merged = merge_work_claims(expected, decoded);
  if (!merged.ok()) return merged.error().to_error().with_context("failed to merge resolved and decoded claims");
  return assemble_receipt(programs, l, std::move(out), MaybePruned<WorkClaim>::from_value(std::move(merged).value()));
}

Result<SuccinctReceipt<ReceiptClaim>> resolve_unwrap_wkpr(const RecursionPrograms& programs,
                                                          const SuccinctReceipt<WorkClaim>& conditional,
                                                          const SuccinctReceipt<Unknown>& assumption) {
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, prove_resolve_wkpr_program(programs, conditional, assumption, true));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim resolved,
                         resolved_claim(work_claim_of(conditional).claim, *assumption.claim.pruned_if()));
  auto merged = merge_unwrapped(resolved, decoded);
  // merged is dereferenced only after this ok check. The error keeps merge_unwrapped's text, with
  // the context added.
  if (!merged.ok()) return std::move(merged).error().with_context("failed to merge resolved and decoded claims");
  return assemble_receipt(programs, l, std::move(out), MaybePruned<ReceiptClaim>::from_value(std::move(*merged)));
}

Result<SuccinctReceipt<ReceiptClaim>> prove_unwrap_wkpr(const RecursionPrograms& programs,
                                                        const SuccinctReceipt<WorkClaim>& receipt) {
  ORNIX_TRY(check_poseidon2(receipt));
  ORNIX_ASSIGN_OR_RETURN(LoadedProgram l, load_program(programs, "unwrap_wkpr.zkr", kRecursionSuite));
  ORNIX_ASSIGN_OR_RETURN(Digest root, control_root(receipt));
  // The unwrap program's input is the receipt's control root as words, then the work receipt. Its
  // run commits a plain ReceiptClaim.
  l.prover.add_input_digest(root, recursion::DigestForm::kWords);
  ORNIX_TRY(add_work_receipt(l.prover, receipt));
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, l.prover.run());
  ORNIX_ASSIGN_OR_RETURN(ReceiptClaim decoded, decode_run_claim(out));
  // The decoded value is merged with the work receipt's inner claim. The result is already a
  // MaybePruned, so it goes straight to assemble_receipt.
  auto merged = merge(MaybePruned<ReceiptClaim>::from_value(decoded), work_claim_of(receipt).claim);
  if (!merged.ok()) return merged.error().to_error();
  return assemble_receipt(programs, l, std::move(out), std::move(merged).value());
}

Result<SuccinctReceipt<WorkClaim>> composite_to_succinct_wkpr(const RecursionPrograms& programs,
                                                              const CompositeReceipt& composite) {
  // The lambdas capture programs by reference; compress_segments calls each one only within this
  // call. Segments are lifted with work and joined from left to right.
  return compress_segments<SuccinctReceipt<WorkClaim>>(
      composite, [&](const SegmentReceipt& s) { return lift_wkpr(programs, s); },
      [&](const SuccinctReceipt<WorkClaim>& a, const SuccinctReceipt<WorkClaim>& b) {
        return join_wkpr(programs, a, b);
      },
      [&](const SuccinctReceipt<WorkClaim>& c, const SuccinctReceipt<Unknown>& a) {
        return resolve_wkpr(programs, c, a);
      },
      [&](const CompositeReceipt& c) { return composite_to_succinct(programs, c); });
}

}  // namespace ornix
