#include "zkp/prove/merkle_tree_prover.h"

#include <algorithm>
#include <string>

#include "common/fatal.h"
#include "zkp/prove/prove_profile.h"

namespace ornix {

namespace {

// Layers not kept below the lowest stored one (at most, and never above the top layer): an
// opening hashes the 2^3 rows of its subtree again.
constexpr size_t kUnstoredLevels = 3;

size_t unstored_levels(const MerkleTreeParams& p) {
  return p.row_size == 1 ? 0 : std::min(kUnstoredLevels, p.layers - p.top_depth);
}

}  // namespace

MerkleTreeProver::MerkleTreeProver(Hal& hal, CpuBuffer<Fp> matrix, size_t rows, size_t cols)
    : matrix_(std::move(matrix)),
      params_(checked_params(matrix_, rows, cols)),
      low_(unstored_levels(params_)),
      nodes_(CpuBuffer<Digest>::for_overwrite("nodes", 2 * (rows >> low_))),
      hash_(&hal.hash_fn()) {
  // Every stored node from 1 up is hashed below; node 0 is unused and kept zero.
  nodes_.write_slice()[0] = Digest::zero();
  ProfileRange range(kProfilePoseidon2);
  if (rows == 1) {
    hal.hash_rows(nodes_.slice(1, 1), matrix_);  // the one leaf is the root
  } else {
    const size_t base = rows >> low_;  // the lowest stored layer: nodes [base, 2 * base)
    hal.hash_row_subtrees(nodes_.slice(base, base), matrix_, low_);
    for (size_t out = base / 2; out >= 1; out /= 2) hal.hash_fold(nodes_, 2 * out, out);
  }
  root_ = nodes_.get_at(1);
}

MerkleTreeParams MerkleTreeProver::checked_params(const CpuBuffer<Fp>& matrix, size_t rows, size_t cols) {
  if (matrix.size() != rows * cols)
    fatal("assertion failed: `(left == right)`: matrix size " + std::to_string(matrix.size()) + " != rows " +
          std::to_string(rows) + " * cols " + std::to_string(cols));
  return MerkleTreeParams::make(rows, cols);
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
  // The layers below the stored ones: the row's subtree hashed again, its siblings written.
  const size_t span = size_t(1) << low_;
  const size_t first = idx & ~(span - 1);
  std::vector<Digest> layer(span);
  for (size_t j = 0; j < span; ++j) layer[j] = hash_->hash_elem_slice(matrix_row(first + j));
  for (size_t width = span, pos = idx - first; width > 1; width /= 2, pos /= 2) {
    iop.write_digests(std::span<const Digest>(&layer[pos ^ 1], 1));
    for (size_t j = 0; j < width / 2; ++j) layer[j] = hash_->hash_pair(layer[2 * j], layer[2 * j + 1]);
  }
  auto nodes = nodes_.read_slice();
  for (size_t i = (rows + idx) >> low_; i >= 2 * params_.top_width; i /= 2)
    iop.write_digests(nodes.span().subspan(i ^ 1, 1));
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
