#include "zkp/prove/merkle_tree_prover.h"

#include <string>

#include "common/fatal.h"
#include "zkp/prove/prove_profile.h"

namespace ornix {

MerkleTreeProver::MerkleTreeProver(Hal& hal, CpuBuffer<Fp> matrix, size_t rows, size_t cols)
    : matrix_(std::move(matrix)),
      nodes_(CpuBuffer<Digest>::for_overwrite("nodes", rows < 2 ? 2 : rows)),
      hash_(&hal.hash_fn()) {
  if (matrix_.size() != rows * cols)
    fatal("assertion failed: `(left == right)`: matrix size " + std::to_string(matrix_.size()) + " != rows " +
          std::to_string(rows) + " * cols " + std::to_string(cols));
  params_ = MerkleTreeParams::make(rows, cols);
  // Every node from 1 up is hashed below; node 0 is unused and kept zero.
  nodes_.write_slice()[0] = Digest::zero();
  ProfileRange range(kProfilePoseidon2);
  if (rows == 1) {
    hal.hash_rows(nodes_.slice(1, 1), matrix_);  // the one leaf is the root
  } else {
    hal.hash_row_pairs(nodes_.slice(rows / 2, rows / 2), matrix_);
    for (size_t level = params_.layers - 1; level-- > 0;) {
      const size_t out = size_t(1) << level;
      hal.hash_fold(nodes_, 2 * out, out);
    }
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
  std::vector<Fp> row = matrix_row(idx);
  iop.write_elems(row);
  if (rows == 1) return row;
  // The leaves are not kept: the sibling leaf is hashed again from its row.
  const Digest sibling_leaf = hash_->hash_elem_slice(matrix_row(idx ^ 1));
  iop.write_digests(std::span<const Digest>(&sibling_leaf, 1));
  auto nodes = nodes_.read_slice();
  for (size_t i = (rows + idx) / 2; i >= 2 * params_.top_width; i /= 2) iop.write_digests(nodes.span().subspan(i ^ 1, 1));
  return row;
}

std::vector<Fp> MerkleTreeProver::matrix_row(size_t idx) const {
  const size_t rows = params_.row_size;
  std::vector<Fp> row(params_.row_width);
  auto m = matrix_.read_slice();
  for (size_t c = 0; c < row.size(); ++c) row[c] = m[c * rows + idx];
  return row;
}

}  // namespace ornix
