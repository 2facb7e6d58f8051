/*
 * Tests the SHA-256 hash suite against a reference built from OpenSSL. Slice hashes are raw
 * compressions of little-endian words, zero-filled with no length padding, and hash_pair is a
 * single compression of the two digests. The generator is compared word by word with ModelRng, a
 * model of its pool-and-step rules. Replaying the model pins how many words each draw consumes:
 * one per random_bits, six per field element and twenty-four per extension element.
 */
#include "zkp/core/hash/sha_suite.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/sha_rng.h"
#include "zkp/core/hash/tests/openssl_sha256.h"

namespace ornix {
namespace {

using test_support::openssl_compress;
using test_support::openssl_sha256;
using test_support::text_bytes;

std::vector<Fp> elems(size_t n) {
  std::vector<Fp> v;
  // Gives each index a distinct word from a fixed multiplier times i + 1, so the test data is
  // deterministic.
  for (size_t i = 0; i < n; ++i) v.push_back(Fp::from_raw(0x01000193u * uint32_t(i + 1)));
  return v;
}

// The reference message of hash_elem_slice: stored words little-endian, zero-filled to a block.
std::vector<uint8_t> le_words_zero_filled(const std::vector<Fp>& v) {
  std::vector<uint8_t> bytes;
  for (Fp f : v)
    for (int j = 0; j < 4; ++j) bytes.push_back(static_cast<uint8_t>(f.raw() >> (8 * j)));
  while (bytes.size() % 64 != 0) bytes.push_back(0);
  return bytes;
}

Digest reference_elem_hash(const std::vector<Fp>& v) {
  // Compression starts from kSha256Init with no finalisation, so an empty slice yields the initial
  // chaining words.
  return sha256_state_to_digest(openssl_compress(kSha256Init, le_words_zero_filled(v)));
}

TEST(ShaHashFnTest, ElemSliceIsUnpaddedCompressions) {
  const ShaHashFn h;
  EXPECT_EQ(h.hash_elem_slice({}).to_hex(),
            "6a09e667bb67ae853c6ef372a54ff53a510e527f9b05688c1f83d9ab5be0cd19");
  // 16 elements: one compression; 17: two, the second over one element and 60 zero bytes.
  for (size_t n : {1, 15, 16, 17, 32, 33}) {
    const auto v = elems(n);
    EXPECT_EQ(h.hash_elem_slice(v), reference_elem_hash(v)) << n;
  }
}

TEST(ShaHashFnTest, ExtSliceHashesTheSameWords) {
  const ShaHashFn h;
  // Each extension element flattens to its four components in order, so both hashes see the same
  // words.
  for (size_t n : {0, 1, 4, 5}) {
    const auto flat = elems(4 * n);
    std::vector<FpExt> ext;
    for (size_t i = 0; i < n; ++i)
      ext.emplace_back(flat[4 * i], flat[4 * i + 1], flat[4 * i + 2], flat[4 * i + 3]);
    EXPECT_EQ(h.hash_ext_elem_slice(ext), h.hash_elem_slice(flat)) << n;
  }
}

TEST(ShaHashFnTest, PairIsOneCompressionWithoutPadding) {
  const ShaHashFn h;
  const Digest a = openssl_sha256(text_bytes("left"));
  const Digest b = openssl_sha256(text_bytes("right"));
  std::vector<uint8_t> block(64);
  const auto ab = a.bytes(), bb = b.bytes();
  std::copy(ab.begin(), ab.end(), block.begin());
  std::copy(bb.begin(), bb.end(), block.begin() + 32);
  // The 64 bytes of a then b are compressed once from the initial state.
  EXPECT_EQ(h.hash_pair(a, b), sha256_state_to_digest(openssl_compress(kSha256Init, block)));
  // Standard SHA-256 of the same block would also compress a padding block, so the results differ.
  EXPECT_NE(h.hash_pair(a, b), openssl_sha256(block));
  EXPECT_NE(h.hash_pair(a, b), h.hash_pair(b, a));
  // For this suite every digest counts as canonical, even all-ones words.
  EXPECT_TRUE(h.digest_is_canonical(Digest{{0xFFFFFFFF, 0xFFFFFFFF}}));
}

// A model of the generator written from its rules, to compare word streams against.
struct ModelRng {
  Digest a = openssl_sha256(text_bytes("Hello"));
  Digest b = openssl_sha256(text_bytes("World"));
  // index counts the words already read from pool a, from 0 to 8.
  size_t index = 0;
  // a is replaced first, and b is then hashed with the new a.
  void step() {
    a = ShaHashFn().hash_pair(a, b);
    b = ShaHashFn().hash_pair(a, b);
    index = 0;
  }
  uint32_t next() {
    // Each pool gives eight words, so the ninth read steps first.
    if (index == 8) step();
    return a.words[index++];
  }
};

TEST(ShaRngTest, WordStreamAndSteps) {
  const Digest hello = openssl_sha256(text_bytes("Hello"));
  ShaRng rng;
  ModelRng model;
  // The first eight words are SHA-256("Hello"); the ninth comes after a step.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(rng.random_bits(31), hello.words[i] & 0x7FFFFFFF) << i;
  for (size_t i = 0; i < 8; ++i) model.next();
  const uint32_t ninth = model.next();
  EXPECT_NE(ninth, hello.words[0]);
  EXPECT_EQ(rng.random_bits(16), ninth & 0xFFFF);
}

TEST(ShaRngTest, MixAlwaysSteps) {
  const Digest d = openssl_sha256(text_bytes("mix me"));
  ShaRng rng;
  ModelRng model;
  rng.mix(d);
  // mix XORs the digest into pool a and steps even when index is 0.
  for (size_t i = 0; i < 8; ++i) model.a.words[i] ^= d.words[i];
  model.step();
  // First word after a mix is word 0 of the new pool_a, even though no word had been read.
  EXPECT_EQ(rng.random_bits(31), model.next() & 0x7FFFFFFF);
}

TEST(ShaRngTest, DrawsConsumeFixedWordCounts) {
  ShaRng rng;
  ModelRng model;
  EXPECT_EQ(rng.random_bits(0), 0u);
  model.next();  // random_bits(0) still consumes a word
  uint64_t v = 0;
  // Six words are folded big-endian as v = (v * 2^32 + w) mod kP at each step, so the element is
  // the 192-bit number reduced mod kP.
  for (int i = 0; i < 6; ++i) v = ((v << 32) | model.next()) % Fp::kP;
  EXPECT_EQ(rng.random_elem().as_u32(), v);
  FpExt expected;
  for (int c = 0; c < 4; ++c) {
    uint64_t x = 0;
    // Each of the four components consumes six words, 24 in all.
    for (int i = 0; i < 6; ++i) x = ((x << 32) | model.next()) % Fp::kP;
    expected[c] = Fp(static_cast<uint32_t>(x));
  }
  EXPECT_EQ(rng.random_ext_elem(), expected);
  EXPECT_EQ(rng.random_bits(31), model.next() & 0x7FFFFFFF);
}

TEST(ShaSuiteTest, RecordAndFactory) {
  const HashSuite suite = sha256_hash_suite();
  EXPECT_EQ(suite.name, "sha-256");
  auto r1 = suite.rng->new_rng();
  auto r2 = suite.rng->new_rng();
  // Mixing only r1 must make its next word differ from r2's.
  r1->mix(Digest{{1}});
  EXPECT_NE(r1->random_bits(31), r2->random_bits(31));  // generators do not share state
}

}  // namespace
}  // namespace ornix
