// Reads a Merkle commitment (its top layer) from a seal and authenticates row openings.
#pragma once

#include <span>
#include <vector>

#include "zkp/core/hash/hash_suite.h"
#include "zkp/verify/merkle_params.h"
#include "zkp/verify/read_iop.h"

namespace ornix {

class MerkleTreeVerifier {
 public:
  // Reads the top layer, checks it canonical, computes the root and mixes it.
  static VerifyResult<MerkleTreeVerifier> create(ReadIop& iop, const HashFn& hash, size_t row_size,
                                                 size_t row_width);

  const MerkleTreeParams& params() const { return params_; }
  const Digest& root() const { return top_width() == 1 ? top_[0] : upper_[1]; }

  // Reads row `idx` and its siblings and checks them against the commitment. The row is
  // returned as a view into the seal.
  VerifyResult<std::span<const Fp>> verify(ReadIop& iop, const HashFn& hash, size_t idx) const;

 private:
  size_t top_width() const { return params_.top_width; }

  MerkleTreeParams params_;
  std::span<const Digest> top_;  // the top layer, in the seal
  std::vector<Digest> upper_;    // nodes 1 .. top_width - 1 (index 0 unused)
};

}  // namespace ornix
