/*
 * Tests the Merkle verifier against a naively built tree. Commitments and openings are written as
 * seal words in the order the verifier reads them, then replayed through a transcript. The tests
 * open every row of several tree shapes, change each opening word in turn, and check whether a
 * non-canonical top digest is accepted, which depends on the hash suite.
 */
#include "zkp/verify/merkle_verifier.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zkp/core/hash/poseidon2.h"
#include "zkp/core/hash/sha_suite.h"

namespace ornix {
namespace {

// A naive tree over random rows and the seal words of its commitment and openings.
struct TestTree {
  size_t rows, width;
  std::vector<std::vector<Fp>> data;
  std::vector<Digest> nodes;  // index = node number

  // Nodes use the verifier's layout, with leaves at rows + i. rows must be a power of two, and
  // with one row the leaf itself is node 1.
  TestTree(const HashFn& h, size_t rows_, size_t width_, uint32_t seed) : rows(rows_), width(width_) {
    std::mt19937 rng(seed);
    data.assign(rows, std::vector<Fp>(width));
    for (auto& row : data)
      for (auto& v : row) v = Fp(rng());
    nodes.assign(2 * rows, Digest{});
    for (size_t i = 0; i < rows; ++i) nodes[rows + i] = h.hash_elem_slice(data[i]);
    for (size_t n = rows - 1; n >= 1; --n) nodes[n] = h.hash_pair(nodes[2 * n], nodes[2 * n + 1]);
  }
  void append_commitment(std::vector<uint32_t>& seal) const {
    auto p = MerkleTreeParams::make(rows, width);
    for (size_t n = p.top_width; n < 2 * p.top_width; ++n)
      seal.insert(seal.end(), nodes[n].words.begin(), nodes[n].words.end());
  }
  // Writes the row's raw words, then the sibling n ^ 1 at each level until n reaches the top
  // layer, matching the verifier's loop.
  void append_opening(std::vector<uint32_t>& seal, size_t idx) const {
    auto p = MerkleTreeParams::make(rows, width);
    for (Fp v : data[idx]) seal.push_back(v.raw());
    for (size_t n = rows + idx; n >= 2 * p.top_width; n /= 2) {
      const Digest& s = nodes[n ^ 1];
      seal.insert(seal.end(), s.words.begin(), s.words.end());
    }
  }
};

TEST(MerkleTreeVerifierTest, OpensEveryRowOfSeveralShapes) {
  auto suite = poseidon2_hash_suite();
  // Shapes run from 1 row, which has no siblings, up to 128 rows, where a top width of 32 leaves
  // two siblings per opening.
  for (size_t rows : {1, 2, 4, 8, 64, 128}) {
    TestTree tree(*suite.hashfn, rows, 5, static_cast<uint32_t>(rows));
    std::vector<uint32_t> seal;
    tree.append_commitment(seal);
    for (size_t i = 0; i < rows; ++i) tree.append_opening(seal, i);
    ReadIop iop(seal, *suite.rng);
    auto v = MerkleTreeVerifier::create(iop, *suite.hashfn, rows, 5);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->root(), tree.nodes[1]) << rows;
    for (size_t i = 0; i < rows; ++i) {
      auto row = v->verify(iop, *suite.hashfn, i);
      ASSERT_TRUE(row.ok()) << rows << " row " << i;
      EXPECT_EQ((*row)[0], tree.data[i][0]);
    }
    EXPECT_EQ(iop.remaining(), 0u);
    // With the seal used up, an index equal to rows still fails the range check before any read.
    auto out = v->verify(iop, *suite.hashfn, rows);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().code(), VerificationError::Code::MerkleRowOutOfRange);
  }
}

TEST(MerkleTreeVerifierTest, TamperedSiblingOrRowIsRejected) {
  auto suite = poseidon2_hash_suite();
  TestTree tree(*suite.hashfn, 256, 3, 5);
  std::vector<uint32_t> base;
  tree.append_commitment(base);
  const size_t opening_start = base.size();
  tree.append_opening(base, 77);
  for (size_t pos = opening_start; pos < base.size(); ++pos) {
    auto seal = base;
    // Adding one modulo kP keeps the word a field element, so the failure is ProofInvalid and not
    // a format error. With 256 rows and width 3, this covers 3 row words and 3 siblings of 8 words
    // each.
    seal[pos] = (seal[pos] + 1) % Fp::kP;
    ReadIop iop(seal, *suite.rng);
    auto v = MerkleTreeVerifier::create(iop, *suite.hashfn, 256, 3);
    ASSERT_TRUE(v.ok());
    auto row = v->verify(iop, *suite.hashfn, 77);
    ASSERT_FALSE(row.ok()) << pos;
    EXPECT_EQ(row.error().code(), VerificationError::Code::ProofInvalid);
  }
}

TEST(MerkleTreeVerifierTest, NonCanonicalTopDigestDependsOnSuite) {
  auto p2 = poseidon2_hash_suite();
  auto sha = *hash_suite_by_name("sha-256");
  for (const HashSuite* suite : {&p2, &sha}) {
    TestTree tree(*suite->hashfn, 4, 2, 9);
    std::vector<uint32_t> seal;
    tree.append_commitment(seal);
    // Replaces the last word of the top layer; only the sha-256 suite's digest check lets create
    // succeed.
    seal.back() = 0x78000001;
    ReadIop iop(seal, *suite->rng);
    auto v = MerkleTreeVerifier::create(iop, *suite->hashfn, 4, 2);
    EXPECT_EQ(v.ok(), suite == &sha) << suite->name;
  }
}

}  // namespace
}  // namespace ornix
