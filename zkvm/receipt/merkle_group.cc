/*
 * Computes the root of a fixed-depth Merkle tree of 2^kDepth leaves, membership proofs in it, and
 * the folding of such proofs, all with a pair hash the caller supplies. Slots beyond the stored
 * leaves hash as the zero digest. Roots are recomputed recursively from the leaves on every call,
 * so each proof step rebuilds one subtree. Folding refuses any non-canonical digest before hashing
 * it.
 */
#include "zkvm/receipt/merkle_group.h"

#include <algorithm>

#include "common/fatal.h"

namespace ornix {

// More than kMaxLeaves leaves are refused, while fewer are padded with zero digests when the tree
// is hashed.
Result<MerkleGroup> MerkleGroup::create(std::vector<Digest> leaves) {
  if (leaves.size() > kMaxLeaves)
    return Error("a maximum of " + std::to_string(kMaxLeaves) + " leaves can be added to a MerkleGroup");
  return MerkleGroup(std::move(leaves));
}

Digest MerkleGroup::root(const HashFn& hash) const { return subtree_root(0, uint32_t{1} << kDepth, hash); }

Digest MerkleGroup::subtree_root(uint32_t start, uint32_t end, const HashFn& hash) const {
  ORNIX_CHECK(start < end, "assertion failed: start < end");
  // A slot past the stored leaves counts as the zero digest.
  if (end == start + 1) return start < leaves_.size() ? leaves_[start] : Digest::zero();
  const uint32_t mid = start + (end - start) / 2;
  ORNIX_CHECK(mid - start == end - mid, "assertion failed: mid - start == end - mid");
  return hash.hash_pair(subtree_root(start, mid, hash), subtree_root(mid, end, hash));
}

Result<MerkleProof> MerkleGroup::get_proof(const Digest& leaf, const HashFn& hash) const {
  auto it = std::find(leaves_.begin(), leaves_.end(), leaf);
  if (it == leaves_.end()) return Error("Unable to find " + leaf.debug_string() + " in merkle group");
  MerkleProof proof;
  // When a leaf appears more than once, the proof is for its first occurrence.
  proof.index = static_cast<uint32_t>(it - leaves_.begin());
  for (uint32_t k = 0; k < kDepth; ++k) {
    // Sibling subtree at level k; for example, index 5 gives leaf 4 at level 0, the range [6,8) at
    // level 1 and the range [0,4) at level 2.
    const uint32_t sibling = (proof.index >> k) ^ 1;
    proof.digests.push_back(subtree_root(sibling << k, (sibling + 1) << k, hash));
  }
  return proof;
}

Result<Digest> fold_merkle_proof(const MerkleProof& proof, const Digest& leaf, const HashFn& hash) {
  // The leaf and the digests come from a receipt: a word the suite cannot hash would stop the
  // process inside hash_pair, so it is refused here.
  if (!hash.digest_is_canonical(leaf)) return Error("merkle proof leaf is not a canonical digest");
  Digest cur = leaf;
  uint32_t b = proof.index;
  for (const Digest& s : proof.digests) {
    if (!hash.digest_is_canonical(s)) return Error("merkle proof digest is not canonical");
    // An odd bit means the current node is a right child, so the sibling is hashed first.
    cur = (b & 1) ? hash.hash_pair(s, cur) : hash.hash_pair(cur, s);
    b >>= 1;
  }
  return cur;
}

Status verify_merkle_proof(const MerkleProof& proof, const Digest& leaf, const Digest& root, const HashFn& hash) {
  ORNIX_ASSIGN_OR_RETURN(const Digest folded, fold_merkle_proof(proof, leaf, hash));
  if (folded == root) return {};
  return Error("merkle proof verify failed");
}

}  // namespace ornix
