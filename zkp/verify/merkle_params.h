// The shape of a Merkle commitment to a rows-by-columns matrix, shared by prover and verifier.
// Node 1 is the root, the children of n are 2n and 2n + 1, the leaf of row i is node
// row_size + i. The seal carries the top layer (nodes top_width .. 2 * top_width - 1).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/fatal.h"

namespace ornix {

struct MerkleTreeParams {
  size_t row_size = 0;
  size_t row_width = 0;
  size_t layers = 0;
  size_t top_depth = 0;
  size_t top_width = 1;

  static MerkleTreeParams make(size_t row_size, size_t row_width) {
    MerkleTreeParams p;
    p.row_size = row_size;
    p.row_width = row_width;
    p.layers = row_size == 0 ? 0 : static_cast<size_t>(std::bit_width(static_cast<uint32_t>(row_size)) - 1);
    if (row_size == 0 || (size_t(1) << p.layers) != row_size) fatal("assertion failed: 1 << layers == row_size");
    p.top_depth = p.layers < 2 ? 0 : (p.layers - 1 < 5 ? p.layers - 1 : 5);
    p.top_width = size_t(1) << p.top_depth;
    return p;
  }

  // Sibling digests in one row opening.
  size_t opening_siblings() const { return layers - top_depth; }
};

}  // namespace ornix
