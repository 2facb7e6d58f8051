// The Merkle prover's commitments and openings, checked against the verifier's reader.
#include "zkp/prove/merkle_tree_prover.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/verify/merkle_verifier.h"

namespace ornix {
namespace {

// Holds the backend, the random cells and the prover; the prover is optional so it is built only
// once the cells exist, and it follows `hal` so that backend is constructed first.
struct Tree {
  CpuHal hal{poseidon2_hash_suite()};
  std::vector<Fp> cells;
  std::optional<MerkleTreeProver> prover;

  Tree(size_t rows, size_t cols) {
    // Seeding from the shape makes each case repeatable; rows 4 and cols 1 give seed 125.
    std::mt19937 rng(static_cast<uint32_t>(rows * 31 + cols));
    cells.resize(rows * cols);
    for (auto& c : cells) c = Fp(rng() % Fp::kP);
    prover.emplace(hal, hal.elem_buffer_from_slice("matrix", cells), rows, cols);
  }
};

TEST(MerkleTreeProverTest, CommitmentsAndOpeningsReadBack) {
  struct Case {
    size_t rows, cols, top_digests, siblings;
  };
  // rows 1: the leaf is the root; 2: only the root; 4: two digests; 64 and 128: 32 digests.
  for (const Case& c : {Case{1, 3, 1, 0}, Case{2, 5, 1, 1}, Case{4, 1, 2, 1}, Case{64, 16, 32, 1},
                        Case{128, 7, 32, 2}, Case{1024, 4, 32, 5}}) {
    SCOPED_TRACE(c.rows);
    Tree tree(c.rows, c.cols);
    const HashSuite suite = poseidon2_hash_suite();
    WriteIop iop(*suite.rng);
    tree.prover->commit(iop);
    ASSERT_EQ(iop.size(), 8 * c.top_digests);
    std::vector<size_t> rows = {0, c.rows - 1, c.rows / 2};
    for (size_t r : rows) {
      std::vector<Fp> row = tree.prover->prove(iop, r);
      // Cells are column-major: rows 4, column 1, row 3 reads index 7.
      for (size_t col = 0; col < c.cols; ++col) EXPECT_EQ(row[col], tree.cells[col * c.rows + r]);
    }
    // Each opening adds the row's cols words plus 8 per sibling digest; rows 64, cols 16 give 8 *
    // 32 + 3 * (16 + 8) = 328 words.
    EXPECT_EQ(iop.size(), 8 * c.top_digests + rows.size() * (c.cols + 8 * c.siblings));

    // The reader must replay the top digests and then the openings in the order they were written.
    ReadIop read(iop.proof(), *suite.rng);
    auto verifier = MerkleTreeVerifier::create(read, *suite.hashfn, c.rows, c.cols);
    ASSERT_TRUE(verifier.ok());
    EXPECT_EQ(verifier->root(), tree.prover->root());
    for (size_t r : rows) {
      auto row = verifier->verify(read, *suite.hashfn, r);
      ASSERT_TRUE(row.ok()) << r;
      EXPECT_EQ((*row)[0], tree.cells[r]);
    }
    // Nothing may be left unread after the last opening.
    EXPECT_EQ(read.remaining(), 0u);
  }
}

TEST(MerkleTreeProverTest, TheRootIsMixedIntoTheTranscript) {
  Tree tree(16, 2);
  const HashSuite suite = poseidon2_hash_suite();
  WriteIop a(*suite.rng), b(*suite.rng);
  tree.prover->commit(a);
  b.commit(tree.prover->root());
  // Matching draws show that commit mixes in the root and nothing else.
  EXPECT_EQ(a.random_ext_elem(), b.random_ext_elem());
}

TEST(MerkleTreeProverTest, ShapeFaultsStop) {
  CpuHal hal(poseidon2_hash_suite());
  // 48 rows is not a power of two.
  EXPECT_DEATH(MerkleTreeProver(hal, hal.new_elem_buffer("m", 48), 48, 1), "assertion failed: 1 << layers == row_size");
  // 4 rows by 2 columns needs 8 cells, not 10.
  EXPECT_DEATH(MerkleTreeProver(hal, hal.new_elem_buffer("m", 10), 4, 2), "matrix size 10");
  Tree tree(8, 1);
  const HashSuite suite = poseidon2_hash_suite();
  WriteIop iop(*suite.rng);
  // Row 8 is one past the last of 8 rows.
  EXPECT_DEATH(tree.prover->prove(iop, 8), "assertion failed: idx < self.params.row_size");
}

}  // namespace
}  // namespace ornix
