// Merging two forms of what must be one claim into the most complete form, and joining the
// claims of two consecutive runs.
#pragma once

#include <optional>
#include <vector>

#include "common/expected.h"
#include "zkvm/claim/claim_errors.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

template <typename T>
using MergeResult = Expected<MaybePruned<T>, MergeInequalityError>;

// Pruned/pruned needs equal digests; pruned/value needs the value's digest to match (the value
// wins); value/value merges by the rule of the type. Errors name the innermost differing pair,
// the left operand's digest first.
MergeResult<SystemState> merge(const MaybePruned<SystemState>& left, const MaybePruned<SystemState>& right);
MergeResult<std::vector<uint8_t>> merge(const MaybePruned<std::vector<uint8_t>>& left,
                                        const MaybePruned<std::vector<uint8_t>>& right);
MergeResult<Assumption> merge(const MaybePruned<Assumption>& left, const MaybePruned<Assumption>& right);
MergeResult<Assumptions> merge(const MaybePruned<Assumptions>& left, const MaybePruned<Assumptions>& right);
MergeResult<std::optional<Output>> merge(const MaybePruned<std::optional<Output>>& left,
                                         const MaybePruned<std::optional<Output>>& right);
MergeResult<std::optional<ClaimInput>> merge(const MaybePruned<std::optional<ClaimInput>>& left,
                                             const MaybePruned<std::optional<ClaimInput>>& right);
MergeResult<ReceiptClaim> merge(const MaybePruned<ReceiptClaim>& left, const MaybePruned<ReceiptClaim>& right);

// Two claim values: equal exit codes (else the two claim digests), then pre, post, input and
// output; the result keeps the left exit code.
Expected<ReceiptClaim, MergeInequalityError> merge_claims(const ReceiptClaim& left, const ReceiptClaim& right);

// pre and input of the first, post, exit code and output of the second. A pruned side fails,
// the first examined first.
Expected<ReceiptClaim, PrunedValueError> join_claims(const MaybePruned<ReceiptClaim>& first,
                                                     const MaybePruned<ReceiptClaim>& second);

// The value of a part, or PrunedValueError with its stored digest.
template <typename T>
Expected<T, PrunedValueError> value_of(const MaybePruned<T>& part) {
  if (const T* v = part.value_if()) return *v;
  return PrunedValueError{*part.pruned_if()};
}

}  // namespace ornix
