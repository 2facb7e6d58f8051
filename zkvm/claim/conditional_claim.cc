/*
 * Opens a conditional claim's assumption list and strips its head, the step taken when an
 * assumption receipt is resolved against a claim. Both entry points walk from the claim to its
 * output, then the assumptions, then the head. They stop at the first part that is pruned or
 * absent. They then pass the head's digest to resolve_assumption, which removes the front entry
 * only when the digests match. resolve_conditional_claim works on a copy of the list and returns
 * the head, the rest of the list and the journal; check_conditional_claim copies the whole claim
 * and returns that copy with the head removed.
 */
#include "zkvm/claim/conditional_claim.h"

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_errors.h"

namespace ornix {

Error pruned_value_error(const Digest& digest, std::string_view text) {
  return PrunedValueError{digest}.to_error().with_context(std::string(text));
}

Status resolve_assumption(Assumptions& list, const Digest& digest) {
  // On an empty list or a mismatch, the list is left unchanged.
  if (list.entries.empty()) return Error("cannot resolve assumption from empty list");
  const Digest head = digest_of(list.entries.front());
  if (head != digest)
    return Error("resolved assumption is not equal to the head of the list: " + digest.to_hex() +
                 " != " + head.to_hex());
  list.entries.erase(list.entries.begin());
  return {};
}

Result<OpenedConditionalClaim> resolve_conditional_claim(const MaybePruned<ReceiptClaim>& claim,
                                                         const Digest& assumption_claim) {
  const ReceiptClaim* c = claim.value_if();
  if (!c) return pruned_value_error(*claim.pruned_if(), "cannot resolve conditional receipt with pruned claim");
  if (const Digest* d = c->output.pruned_if())
    return pruned_value_error(*d, "cannot resolve conditional receipt with pruned output");
  const std::optional<Output>& output = *c->output.value_if();
  if (!output) return Error("cannot resolve conditional receipt with no output");
  MaybePruned<std::vector<uint8_t>> journal = output->journal;
  if (const Digest* d = output->assumptions.pruned_if())
    return pruned_value_error(*d, "cannot resolve conditional receipt with pruned assumptions");
  Assumptions list = *output->assumptions.value_if();
  if (list.entries.empty()) return Error("cannot resolve conditional receipt with no assumptions");
  const MaybePruned<Assumption>& head_entry = list.entries.front();
  if (const Digest* d = head_entry.pruned_if())
    return pruned_value_error(*d, "cannot resolve conditional receipt with pruned head assumption");
  const Assumption head = *head_entry.value_if();
  // Only the claim digest is compared here. The head's control root is passed back unchecked in
  // the returned head.
  if (head.claim != assumption_claim) return Error("assumption receipt claim does not match head of assumptions list");
  // This cannot fail on a mismatch, because head was just read from the front of this same list.
  // Its only effect is to drop that entry.
  ORNIX_TRY(resolve_assumption(list, digest_of(head)));
  return OpenedConditionalClaim{head, std::move(list), std::move(journal)};
}

Result<ReceiptClaim> check_conditional_claim(const ReceiptClaim& claim, const Digest& assumption_claim) {
  ReceiptClaim out = claim;
  if (const Digest* d = out.output.pruned_if()) return pruned_value_error(*d, "conditional receipt output is pruned");
  std::optional<Output>& output = *out.output.value_if();
  if (!output) return Error("conditional receipt has empty output and no assumptions");
  if (const Digest* d = output->assumptions.pruned_if())
    return pruned_value_error(*d, "conditional receipt has pruned assumptions");
  Assumptions& list = *output->assumptions.value_if();
  if (list.entries.empty()) return Error("assumptions list is empty");
  const MaybePruned<Assumption>& head = list.entries.front();
  if (const Digest* d = head.pruned_if()) return PrunedValueError{*d}.to_error();
  // The expected head is rebuilt from the given claim digest and the head's own control root. The
  // digests therefore match exactly when the head's claim equals assumption_claim.
  ORNIX_TRY(resolve_assumption(list, digest_of(Assumption{assumption_claim, head.value_if()->control_root})));
  return out;
}

}  // namespace ornix
