/*
 * Checks MerkleGroup against a plain root computed level by level over 256 slots, with zero
 * digests as padding. Creating a group allows at most 256 leaves. get_proof gives the sibling path
 * for the first position of a leaf, and verify_merkle_proof folds that path back to the root.
 * subtree_root aborts the process on an empty range. A second test rebuilds the committed built-in
 * recursion control root from the allowed control ids using the poseidon2 hash.
 */
#include "zkvm/receipt/merkle_group.h"

#include <gtest/gtest.h>

#include "zkvm/claim/known_ids.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

const HashFn& hash() {
  // Looked up once as a function-local static; the dereference relies on "sha-256" being found.
  static const HashSuite suite = *hash_suite_by_name("sha-256");
  return *suite.hashfn;
}

// The root of 256 slots computed level by level.
Digest naive_root(std::vector<Digest> leaves) {
  // Pads with zero digests up to 256; since 256 is a power of two, every level has an even count
  // and leaves[i + 1] always exists.
  leaves.resize(256, Digest::zero());
  while (leaves.size() > 1) {
    std::vector<Digest> up;
    for (size_t i = 0; i < leaves.size(); i += 2) up.push_back(hash().hash_pair(leaves[i], leaves[i + 1]));
    leaves = std::move(up);
  }
  // Eight halvings take 256 leaves down to this single root.
  return leaves[0];
}

TEST(MerkleGroup, HoldsAtMost256Leaves) {
  std::vector<Digest> full;
  for (int i = 0; i < 256; ++i) full.push_back(digest_of_byte(uint8_t(i)));
  auto group = MerkleGroup::create(full);
  ASSERT_TRUE(group.ok());
  EXPECT_EQ(group->root(hash()), naive_root(full));
  // The proof for the last slot, index 255, has a right-hand child at every level.
  auto last = group->get_proof(full[255], hash());
  ASSERT_TRUE(last.ok());
  EXPECT_TRUE(verify_merkle_proof(*last, full[255], group->root(hash()), hash()).ok());

  full.push_back(digest_of_byte(1));
  auto too_many = MerkleGroup::create(full);
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error().message(), "a maximum of 256 leaves can be added to a MerkleGroup");

  // An empty group has the root of 256 zero leaves.
  EXPECT_EQ(MerkleGroup::create({})->root(hash()), naive_root({}));
}

TEST(MerkleGroup, ProofsFoldToTheRoot) {
  std::vector<Digest> ids;
  for (int i = 0; i < 27; ++i) ids.push_back(digest_of_byte(uint8_t(0x10 + i)));
  ids.push_back(ids[5]);  // a repeated leaf is proven at its first position
  auto group = *MerkleGroup::create(ids);
  const Digest root = group.root(hash());
  EXPECT_EQ(root, naive_root(ids));
  auto proof = group.get_proof(ids[5], hash());
  ASSERT_TRUE(proof.ok());
  EXPECT_EQ(proof->index, 5u);
  // Eight sibling digests, one for each level of the 256-slot tree; since 5 is odd, the first
  // sibling is the leaf at index 4.
  EXPECT_EQ(proof->digests.size(), 8u);
  EXPECT_EQ(proof->digests[0], ids[4]);
  EXPECT_TRUE(verify_merkle_proof(*proof, ids[5], root, hash()).ok());
  auto wrong = verify_merkle_proof(*proof, ids[6], root, hash());
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message(), "merkle proof verify failed");

  auto one = *MerkleGroup::create({ids[0]});
  auto single = one.get_proof(ids[0], hash());
  ASSERT_TRUE(single.ok());
  EXPECT_EQ(single->index, 0u);
  // A lone leaf's bottom sibling is the zero padding digest.
  EXPECT_EQ(single->digests[0], Digest::zero());
  EXPECT_TRUE(verify_merkle_proof(*single, ids[0], one.root(hash()), hash()).ok());

  auto missing = group.get_proof(digest_of_byte(0xEE), hash());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Unable to find Digest(" + digest_of_byte(0xEE).to_hex() + ") in merkle group");
}

TEST(MerkleGroup, EmptyProofMatchesOnlyTheRootItself) {
  const Digest leaf = digest_of_byte(3);
  // An empty proof folds nothing, so it holds only when the leaf is itself the root.
  EXPECT_TRUE(verify_merkle_proof(MerkleProof{}, leaf, leaf, hash()).ok());
  EXPECT_FALSE(verify_merkle_proof(MerkleProof{}, leaf, digest_of_byte(4), hash()).ok());
}

TEST(MerkleGroupDeathTest, UnalignedRangeIsABrokenInvariant) {
  auto group = *MerkleGroup::create({});
  // subtree_root(3, 3) is an empty range; the test expects exit code 101 and the assertion text on
  // stderr.
  EXPECT_EXIT(group.subtree_root(3, 3, hash()), ::testing::ExitedWithCode(101), "assertion failed: start < end");
}

}  // namespace
}  // namespace ornix

namespace ornix {
namespace {

// The committed built-in control root is the group root of the allowed ids that the program
// generator's committed tables give.
TEST(BuiltinControlRoot, IsTheGroupRootOfTheAllowedIds) {
  const HashSuite p2 = *hash_suite_by_name("poseidon2");
  auto group = MerkleGroup::create({kAllowedRecursionControlIds.begin(), kAllowedRecursionControlIds.end()});
  ASSERT_TRUE(group.ok());
  ASSERT_TRUE(kBuiltinRecursionControlRoot.has_value());
  // On failure, prints the computed root so it can be compared with the committed one.
  EXPECT_EQ(*kBuiltinRecursionControlRoot, group->root(*p2.hashfn)) << group->root(*p2.hashfn).debug_string();
  // All 32 programs but the lifts of po2 23 and 24 (plain and work-carrying) and the test program.
  EXPECT_EQ(kAllowedRecursionControlIds.size(), 27u);
  // The archive holds 32 poseidon2 ids, five more than the allowed list.
  EXPECT_EQ(recursion::builtin_zkr_archive().poseidon2_ids.size(), 32u);
}

}  // namespace
}  // namespace ornix
