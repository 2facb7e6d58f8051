/*
 * Tests ReadIop, which hands out the words of a seal in order while drawing challenges from the
 * suite's generator. It also tests the byte encoding of protocol tags and several
 * VerificationError messages. Every reader here is built over a seal vector and the suite's rng,
 * and each read consumes words from the front.
 */
#include "zkp/verify/read_iop.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkp/core/hash/poseidon2.h"

namespace ornix {
namespace {

// Each case is a one-word seal read as one element. The table accepts 0x78000000 and rejects the
// word just above it, so any change to the reader that moves this boundary by one fails here.
TEST(ReadIopTest, CanonicalWordBoundary) {
  const struct {
    uint32_t word;
    bool ok;
  } cases[] = {{0, true}, {0x78000000, true}, {0x78000001, false}, {0xFFFFFFFF, false}};
  auto suite = poseidon2_hash_suite();
  for (const auto& c : cases) {
    std::vector<uint32_t> seal = {c.word};
    ReadIop iop(seal, *suite.rng);
    auto r = iop.read_elems(1);
    EXPECT_EQ(r.ok(), c.ok) << std::hex << c.word;
    if (!r.ok()) {
      EXPECT_EQ(r.error().code(), VerificationError::Code::InvalidReceiptFormat);
    }
  }
}

// A zero-length read succeeds and consumes nothing. Once all three words are taken, both word
// reads and extension-element reads fail instead of reading past the end.
TEST(ReadIopTest, ReadsExactlyToTheEndThenFails) {
  auto suite = poseidon2_hash_suite();
  std::vector<uint32_t> seal = {1, 2, 3};
  ReadIop iop(seal, *suite.rng);
  ASSERT_TRUE(iop.read_words(0).ok());
  EXPECT_EQ(iop.remaining(), 3u);
  auto r = iop.read_words(3);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[2], 3u);
  EXPECT_EQ(iop.remaining(), 0u);
  EXPECT_FALSE(iop.read_words(1).ok());
  EXPECT_FALSE(iop.read_ext_elems(1).ok());
}

// a reads three words before its commit and b reads none. Equal challenges after the same commit
// show that reads do not feed the challenge stream.
TEST(ReadIopTest, ReadingDoesNotChangeChallenges) {
  auto suite = poseidon2_hash_suite();
  std::vector<uint32_t> seal = {1, 2, 3, 4};
  ReadIop a(seal, *suite.rng), b(seal, *suite.rng);
  ASSERT_TRUE(a.read_words(3).ok());
  Digest d;
  d.words[0] = 7;
  a.commit(d);
  b.commit(d);
  EXPECT_EQ(a.random_ext_elem(), b.random_ext_elem());
}

// Each element holds one byte of the 16-byte tag; for example, 'R' gives 82 and ':' gives 58.
TEST(ReadIopTest, ProtocolInfoEncodesBytes) {
  auto elems = protocol_info_encode(ProtocolInfo("RECURSION:rev1v1"));
  const uint32_t expected[16] = {82, 69, 67, 85, 82, 83, 73, 79, 78, 58, 114, 101, 118, 49, 118, 49};
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(elems[i].as_u32(), expected[i]);
}

TEST(VerificationErrorTest, Messages) {
  Digest a, b;
  a.words[0] = 1;
  b.words[0] = 2;
  const struct {
    VerificationError e;
    std::string text;
  } cases[] = {
      {VerificationError::invalid_receipt_format(), "invalid receipt format"},
      {VerificationError::merkle_row_out_of_range(9, 8), "requested Merkle validation on row 9, but only 8 rows exist"},
      {VerificationError::proof_system_info_differs(ProtocolInfo("ORNIX_STARK:v1__"), ProtocolInfo("RECURSION:rev1v1")),
       "receipt was produced for a version of the verifier with proof system info RECURSION:rev1v1; expected "
       "ORNIX_STARK:v1__"},
      {VerificationError::claim_digest_differs(a, b),
       "claim digest does not match the expected digest " + b.to_hex() + "; expected " + a.to_hex()},
      {VerificationError::assumption_unresolved(a), "receipt contains an unresolved assumption: " + a.to_hex()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.e.message(), c.text);
}

}  // namespace
}  // namespace ornix
