// The commitment to a rows-by-columns matrix: a binary Merkle tree over its rows, of which the
// top layer goes into the seal and each opening carries the siblings below it. The tree keeps
// the layers from three above the leaves up (an eighth of the digests): an opening hashes the
// eight rows of its subtree again.
#pragma once

#include <cstddef>
#include <vector>

#include "core/digest.h"
#include "core/fp.h"
#include "zkp/hal/cpu_buffer.h"
#include "zkp/hal/hal.h"
#include "zkp/prove/write_iop.h"
#include "zkp/verify/merkle_params.h"

namespace ornix {

class MerkleTreeProver {
 public:
  // Hashes the rows of the column-major matrix (rows x cols cells, rows a power of two) and
  // every inner layer. The tree keeps a shared view of the matrix for its openings.
  MerkleTreeProver(Hal& hal, CpuBuffer<Fp> matrix, size_t rows, size_t cols);

  // Writes the top layer and mixes the root.
  void commit(WriteIop& iop) const;
  // Writes row idx and its siblings up to the top layer; returns the row.
  std::vector<Fp> prove(WriteIop& iop, size_t idx) const;

  const Digest& root() const { return root_; }
  const MerkleTreeParams& params() const { return params_; }

 private:
  static MerkleTreeParams checked_params(const CpuBuffer<Fp>& matrix, size_t rows, size_t cols);
  std::vector<Fp> matrix_row(size_t idx) const;

  CpuBuffer<Fp> matrix_;
  MerkleTreeParams params_;
  size_t low_;               // layers below the lowest stored one, leaves included
  CpuBuffer<Digest> nodes_;  // stored node k at index k (the root for one row); index 0 unused
  const HashFn* hash_;
  Digest root_;
};

}  // namespace ornix
