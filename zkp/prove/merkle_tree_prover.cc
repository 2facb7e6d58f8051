#include "zkp/prove/merkle_tree_prover.h"

#include <string>

#include "common/fatal.h"
#include "zkp/prove/prove_profile.h"

namespace ornix {

MerkleTreeProver::MerkleTreeProver(Hal& hal, CpuBuffer<Fp> matrix, size_t rows, size_t cols)
    : matrix_(std::move(matrix)), nodes_(CpuBuffer<Digest>::for_overwrite("nodes", 2 * rows)) {
  if (matrix_.size() != rows * cols)
    fatal("assertion failed: `(left == right)`: matrix size " + std::to_string(matrix_.size()) + " != rows " +
          std::to_string(rows) + " * cols " + std::to_string(cols));
  params_ = MerkleTreeParams::make(rows, cols);
  // Every node from 1 up is hashed below; node 0 is unused and kept zero.
  nodes_.write_slice()[0] = Digest::zero();
  ProfileRange range(kProfilePoseidon2);
  hal.hash_rows(nodes_.slice(rows, rows), matrix_);
  for (size_t level = params_.layers; level-- > 0;) {
    const size_t out = size_t(1) << level;
    hal.hash_fold(nodes_, 2 * out, out);
  }
  root_ = nodes_.get_at(1);
}

void MerkleTreeProver::commit(WriteIop& iop) const {
  const size_t tw = params_.top_width;
  auto nodes = nodes_.read_slice();
  iop.write_digests(nodes.span().subspan(tw, tw));
  iop.commit(root_);
}

std::vector<Fp> MerkleTreeProver::prove(WriteIop& iop, size_t idx) const {
  const size_t rows = params_.row_size;
  if (idx >= rows) fatal("assertion failed: idx < self.params.row_size");
  std::vector<Fp> row(params_.row_width);
  {
    auto m = matrix_.read_slice();
    for (size_t c = 0; c < row.size(); ++c) row[c] = m[c * rows + idx];
  }
  iop.write_elems(row);
  auto nodes = nodes_.read_slice();
  for (size_t i = rows + idx; i >= 2 * params_.top_width; i /= 2) iop.write_digests(nodes.span().subspan(i ^ 1, 1));
  return row;
}

}  // namespace ornix
