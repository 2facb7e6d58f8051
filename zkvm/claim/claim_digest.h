// The tagged digests of the claim types and of their absent and pruned parts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/error.h"
#include "core/digest.h"
#include "zkvm/claim/receipt_claim.h"
#include "zkvm/claim/union_claim.h"

namespace ornix {

// Every overload below must be declared before the MaybePruned template that dispatches to them.
Digest digest_of(const SystemState& state);
Digest digest_of(const std::vector<uint8_t>& journal);  // plain SHA-256, no tag
Digest digest_of(const Assumption& assumption);
Digest digest_of(const Assumptions& assumptions);
Digest digest_of(const Output& output);
Digest digest_of(const std::optional<Output>& output);     // zero digest when absent
Digest digest_of(const std::optional<ClaimInput>& input);  // always the zero digest
Digest digest_of(const ReceiptClaim& claim);
Digest digest_of(const UnionClaim& claim);  // tagged_struct("ornix.UnionClaim", [left, right])
Digest digest_of(const Unknown& unknown);  // never called: Unknown has no values

template <typename T>
Digest digest_of(const MaybePruned<T>& part) {
  if (const Digest* d = part.pruned_if()) return *d;
  return digest_of(*part.value_if());
}

// The journal's digest: SHA-256 of the bytes, or the stored digest when pruned.
inline Digest journal_digest(const MaybePruned<std::vector<uint8_t>>& journal) {
  return digest_of(journal);
}

// tagged_struct("ornix.Output", [sha256(journal), zero]): an output with that journal and no
// assumptions.
Digest output_digest_without_assumptions(std::span<const uint8_t> journal);

// The assumption that stands for both arguments, in either order; its control root is the
// built-in recursion control root, so this fails while that value is not defined.
Result<Assumption> union_assumption(const Assumption& left, const Assumption& right);

}  // namespace ornix
