// The allowed recursion control ids as a Merkle tree of depth 8 (256 leaf slots), with
// inclusion proofs of single ids.
#pragma once

#include <cstdint>
#include <vector>

#include "common/error.h"
#include "core/digest.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

class MerkleGroup {
 public:
  static constexpr uint32_t kDepth = 8;
  static constexpr size_t kMaxLeaves = size_t{1} << kDepth;

  // At most 256 leaves; slot i holds leaf i, slots past the last leaf the zero digest.
  static Result<MerkleGroup> create(std::vector<Digest> leaves);

  const std::vector<Digest>& leaves() const { return leaves_; }
  uint32_t depth() const { return kDepth; }

  // The root of all 256 slots.
  Digest root(const HashFn& hash) const;
  // The root of slots start to end - 1, an aligned power-of-two range.
  Digest subtree_root(uint32_t start, uint32_t end, const HashFn& hash) const;
  // The proof of the first slot holding `leaf`: its index and the 8 sibling roots, leaf level first.
  Result<MerkleProof> get_proof(const Digest& leaf, const HashFn& hash) const;

 private:
  explicit MerkleGroup(std::vector<Digest> leaves) : leaves_(std::move(leaves)) {}
  std::vector<Digest> leaves_;
};

// Folds the leaf with the proof's digests by the index bits: hash_pair(sibling, cur) where the
// bit is 1, hash_pair(cur, sibling) where it is 0. A leaf or digest that is not canonical for
// the suite is an error, never a stop.
Result<Digest> fold_merkle_proof(const MerkleProof& proof, const Digest& leaf, const HashFn& hash);
// Succeeds when the folded leaf is `root`; fails as fold_merkle_proof does.
Status verify_merkle_proof(const MerkleProof& proof, const Digest& leaf, const Digest& root, const HashFn& hash);

}  // namespace ornix
