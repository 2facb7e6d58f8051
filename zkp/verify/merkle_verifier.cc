/*
 * Rebuilds a Merkle commitment from the top layer stored in the seal and checks row openings
 * against it. create reads that layer and mixes the root, so it must run at the transcript point
 * where the prover committed. Each verify call reads one row and its siblings, so rows must be
 * verified in the order they were written.
 */
#include "zkp/verify/merkle_verifier.h"

namespace ornix {

VerifyResult<MerkleTreeVerifier> MerkleTreeVerifier::create(ReadIop& iop, const HashFn& hash, size_t row_size,
                                                             size_t row_width) {
  MerkleTreeVerifier v;
  v.params_ = MerkleTreeParams::make(row_size, row_width);
  const size_t tw = v.params_.top_width;
  auto words = iop.read_words(8 * tw);
  if (!words.ok()) return words.error();
  static_assert(sizeof(Digest) == 8 * sizeof(uint32_t));
  v.top_ = std::span<const Digest>(reinterpret_cast<const Digest*>(words->data()), tw);
  // With two or more top digests, the nodes above them are recomputed into upper_; only the
  // digests taken from the seal are checked canonical, in the first loop, whose children are all
  // top-layer nodes.
  if (tw >= 2) {
    v.upper_.assign(tw, Digest{});
    auto node = [&](size_t n) -> const Digest& { return n >= tw ? v.top_[n - tw] : v.upper_[n]; };
    for (size_t n = tw - 1; n >= tw / 2; --n) {
      const Digest& left = node(2 * n);
      const Digest& right = node(2 * n + 1);
      if (!hash.digest_is_canonical(left) || !hash.digest_is_canonical(right))
        return VerificationError::invalid_receipt_format();
      v.upper_[n] = hash.hash_pair(left, right);
      if (n == tw / 2) break;
    }
    for (size_t n = tw / 2 - 1; n >= 1; --n) v.upper_[n] = hash.hash_pair(node(2 * n), node(2 * n + 1));
  }
  iop.commit(v.root());
  return v;
}

VerifyResult<std::span<const Fp>> MerkleTreeVerifier::verify(ReadIop& iop, const HashFn& hash, size_t idx) const {
  if (idx >= params_.row_size) return VerificationError::merkle_row_out_of_range(idx, params_.row_size);
  auto row = iop.read_elems(params_.row_width);
  if (!row.ok()) return row.error();
  Digest cur = hash.hash_elem_slice(*row);
  const size_t tw = top_width();
  size_t n = idx + params_.row_size;
  // Each pass reads one sibling and climbs a level until n is in the top layer, and an odd n is a
  // right child. Example: 8 rows give top width 4, so row 5 starts at node 13, hashes sibling 12
  // on the left, and stops at node 6, which is top_[2].
  while (n >= 2 * tw) {
    auto words = iop.read_words(8);
    if (!words.ok()) return words.error();
    Digest sibling;
    for (size_t i = 0; i < 8; ++i) sibling.words[i] = (*words)[i];
    if (!hash.digest_is_canonical(sibling)) return VerificationError::invalid_receipt_format();
    cur = (n & 1) ? hash.hash_pair(sibling, cur) : hash.hash_pair(cur, sibling);
    n /= 2;
  }
  const Digest& expected = n >= tw ? top_[n - tw] : upper_[n];
  if (cur != expected) return VerificationError::proof_invalid();
  return *row;
}

}  // namespace ornix
