// Conditional claims: claims whose output lists assumptions. Opening one for resolution, the
// claim that remains once its first assumption is resolved, and the removal of a list's head.
#pragma once

#include "common/error.h"
#include "core/digest.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

// The error of a needed part that is only present as its digest: the text over the
// PrunedValueError of the digest.
Error pruned_value_error(const Digest& digest, std::string_view text);

// What resolution needs of a conditional claim.
struct OpenedConditionalClaim {
  Assumption head;
  Assumptions remaining;
  MaybePruned<std::vector<uint8_t>> journal;
};

// The claim opened against the digest of the assumption receipt's claim: its head must be a
// value whose claim is that digest.
Result<OpenedConditionalClaim> resolve_conditional_claim(const MaybePruned<ReceiptClaim>& claim,
                                                         const Digest& assumption_claim);
// The claim without the head of its assumption list, the head being the assumption of
// `assumption_claim` under the head's own control root.
Result<ReceiptClaim> check_conditional_claim(const ReceiptClaim& claim, const Digest& assumption_claim);
// Removes the head of the list when its digest is `digest`.
Status resolve_assumption(Assumptions& list, const Digest& digest);

}  // namespace ornix
