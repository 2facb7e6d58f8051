/*
 * Computes the digests of the claim types. Compound values hash the digests of their parts with
 * tagged_struct under a per-type tag. Since a MaybePruned part yields either its stored digest or
 * its value's digest, a pruned part contributes the same input as its full value. Absent outputs
 * and every ClaimInput contribute the zero digest.
 */
#include "zkvm/claim/claim_digest.h"

#include "common/fatal.h"
#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"
#include "zkvm/claim/known_ids.h"

namespace ornix {

Digest digest_of(const SystemState& state) { return state.digest(); }

Digest digest_of(const std::vector<uint8_t>& journal) { return sha256_hash_bytes(journal); }

Digest digest_of(const Assumption& a) {
  const Digest downs[] = {a.claim, a.control_root};
  return tagged_struct("ornix.Assumption", downs, {});
}

// Each entry is digested first, in list order, and the resulting digests are folded under the
// Assumptions tag.
Digest digest_of(const Assumptions& list) {
  std::vector<Digest> items;
  items.reserve(list.entries.size());
  for (const auto& entry : list.entries) items.push_back(digest_of(entry));
  return tagged_fold("ornix.Assumptions", items);
}

Digest digest_of(const Output& output) {
  const Digest downs[] = {digest_of(output.journal), digest_of(output.assumptions)};
  return tagged_struct("ornix.Output", downs, {});
}

Digest digest_of(const std::optional<Output>& output) {
  return output ? digest_of(*output) : Digest::zero();
}

Digest digest_of(const std::optional<ClaimInput>&) { return Digest::zero(); }

Digest digest_of(const ReceiptClaim& claim) {
  // The part digests go in the order input, pre, post, output, and the exit code adds its system
  // and user words as data. Changing either order changes every claim digest.
  const Digest downs[] = {digest_of(claim.input), digest_of(claim.pre), digest_of(claim.post),
                          digest_of(claim.output)};
  const auto [system, user] = claim.exit_code.to_words();
  const uint32_t data[] = {system, user};
  return tagged_struct("ornix.ReceiptClaim", downs, data);
}

Digest digest_of(const UnionClaim& claim) {
  const Digest downs[] = {claim.left, claim.right};
  return tagged_struct("ornix.UnionClaim", downs, {});
}

Digest digest_of(const Unknown&) { fatal("a value of a claim type without values was digested"); }

// Puts the zero digest in the assumptions slot and hashes the journal bytes directly.
Digest output_digest_without_assumptions(std::span<const uint8_t> journal) {
  const Digest downs[] = {sha256_hash_bytes(journal), Digest::zero()};
  return tagged_struct("ornix.Output", downs, {});
}

Result<Assumption> union_assumption(const Assumption& left, const Assumption& right) {
  // This check runs before any hashing, so an undefined root fails whatever the inputs are.
  if (!kBuiltinRecursionControlRoot)
    return Error("the built-in recursion control root is not defined in this build");
  Digest l = digest_of(left);
  Digest r = digest_of(right);
  // Digest order: the eight words compared unsigned, word 0 first.
  const Digest& lower = l <= r ? l : r;
  const Digest& higher = l <= r ? r : l;
  const Digest downs[] = {lower, higher};
  return Assumption{tagged_struct("ornix.UnionClaim", downs, {}), *kBuiltinRecursionControlRoot};
}

std::string Assumption::debug_string() const {
  return "Assumption { claim: " + claim.debug_string() +
         ", control_root: " + control_root.debug_string() + " }";
}

}  // namespace ornix
