/*
 * Checks Blake2b256 against libsodium's unkeyed generic hash with 32-byte output, both whole and
 * fed in uneven pieces. It checks the message layouts of Blake2bHashFn, and it checks Blake2bRng
 * draw by draw against a small model built on libsodium. Last comes the suite's record name.
 */
#include "zkp/core/hash/blake2b.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "zkp/core/hash/blake2b_suite.h"

namespace ornix {
namespace {

Digest sodium_blake2b(std::span<const uint8_t> msg) {
  std::array<uint8_t, 32> out;
  // A null key of length 0 makes this plain unkeyed BLAKE2b.
  crypto_generichash(out.data(), out.size(), msg.data(), msg.size(), nullptr, 0);
  return Digest::from_bytes(out);
}

std::vector<uint8_t> pattern_bytes(size_t n) {
  std::vector<uint8_t> v(n);
  // i * 7 + 3 wraps modulo 256; for example, i = 37 gives 262, stored as 6.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST(Blake2bTest, PublishedDigests) {
  const std::string abc = "abc";
  EXPECT_EQ(blake2b256_hash_bytes({}).to_hex(),
            "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8");
  EXPECT_EQ(blake2b256_hash_bytes({reinterpret_cast<const uint8_t*>(abc.data()), abc.size()}).to_hex(),
            "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319");
}

TEST(Blake2bTest, BlockBoundariesMatchLibsodium) {
  // A full final block must carry the last flag, not be compressed early.
  for (size_t n : {1, 64, 127, 128, 129, 255, 256, 257, 1000, 65537}) {
    const auto msg = pattern_bytes(n);
    EXPECT_EQ(blake2b256_hash_bytes(msg), sodium_blake2b(msg)) << n;
    // The same message in uneven pieces.
    Blake2b256 h;
    for (size_t off = 0; off < n;) {
      // Piece sizes grow as 1 + off % 200. For n = 257 they run 1, 2, 4, ..., 128 and then 2, so
      // one piece ends exactly at byte 255.
      const size_t take = std::min<size_t>(n - off, 1 + off % 200);
      h.update({msg.data() + off, take});
      off += take;
    }
    EXPECT_EQ(h.finish(), sodium_blake2b(msg)) << n;
  }
}

TEST(Blake2bHashFnTest, MessagesOfDigestsAndElements) {
  const Blake2bHashFn h;
  const Digest a = blake2b256_hash_bytes(pattern_bytes(5));
  const Digest b = blake2b256_hash_bytes(pattern_bytes(6));
  std::vector<uint8_t> ab;
  for (const Digest* d : {&a, &b}) {
    const auto bytes = d->bytes();
    ab.insert(ab.end(), bytes.begin(), bytes.end());
  }
  // hash_pair is one message of a's 32 bytes followed by b's 32.
  EXPECT_EQ(h.hash_pair(a, b), sodium_blake2b(ab));

  // Elements are hashed as their stored word in big-endian order, and for Fp::one() that word is
  // 0x0FFFFFFE, not 1.
  const uint8_t one_be[4] = {0x0F, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(h.hash_elem_slice(std::vector<Fp>{Fp::one()}), sodium_blake2b(one_be));
  // Here an empty slice hashes as the empty message.
  EXPECT_EQ(h.hash_elem_slice({}), sodium_blake2b({}));

  // Many words: the conversion buffer is refilled.
  std::vector<Fp> words;
  std::vector<uint8_t> be;
  for (uint32_t i = 0; i < 301; ++i) {
    // The multiplication wraps modulo 2^32. from_raw's word is hashed unchanged, so the expected
    // bytes are w in big-endian order.
    const uint32_t w = 0x01020304u * (i + 1);
    words.push_back(Fp::from_raw(w));
    for (int j = 3; j >= 0; --j) be.push_back(static_cast<uint8_t>(w >> (8 * j)));
  }
  EXPECT_EQ(h.hash_elem_slice(words), sodium_blake2b(be));
  std::vector<FpExt> ext;
  // The first 300 words form 75 extension elements, which must hash like their flattened
  // coefficients.
  for (size_t i = 0; i + 4 <= 300; i += 4) ext.emplace_back(words[i], words[i + 1], words[i + 2], words[i + 3]);
  EXPECT_EQ(h.hash_ext_elem_slice(ext), h.hash_elem_slice(std::span(words).first(300)));
  // Every digest counts as canonical, even with a word of all ones.
  EXPECT_TRUE(h.digest_is_canonical(Digest{{0xFFFFFFFF}}));
}

// The generator's rules written out with libsodium.
struct ModelRng {
  std::array<uint8_t, 32> state{};
  uint32_t next() {
    // Each word is a fresh hash of the state, read from its first four bytes in big-endian order.
    state = sodium_blake2b(state).bytes();
    return uint32_t(state[0]) << 24 | uint32_t(state[1]) << 16 | uint32_t(state[2]) << 8 | state[3];
  }
  void mix(const Digest& d) {
    std::vector<uint8_t> msg(state.begin(), state.end());
    const auto b = d.bytes();
    msg.insert(msg.end(), b.begin(), b.end());
    // Mixing hashes the state followed by the digest and draws nothing.
    state = sodium_blake2b(msg).bytes();
  }
  uint32_t elem() {
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i) v = ((v << 32) | next()) % Fp::kP;
    return static_cast<uint32_t>(v);
  }
};

TEST(Blake2bRngTest, DrawsFollowTheStateChain) {
  Blake2bRng rng;
  ModelRng model;
  const uint8_t zeros[32] = {};
  const auto first = sodium_blake2b(zeros).bytes();
  const uint32_t first_word = uint32_t(first[0]) << 24 | uint32_t(first[1]) << 16 |
                              uint32_t(first[2]) << 8 | first[3];
  // Bit 31 is masked off here, while the model returns the whole word.
  EXPECT_EQ(rng.random_bits(31), first_word & 0x7FFFFFFF);
  EXPECT_EQ(model.next(), first_word);

  EXPECT_EQ(rng.random_bits(0), 0u);  // still advances
  // The model's word is discarded, matching the word that random_bits(0) consumed.
  model.next();
  const Digest d = blake2b256_hash_bytes(pattern_bytes(9));
  rng.mix(d);  // hands out no word
  model.mix(d);
  EXPECT_EQ(rng.random_elem().as_u32(), model.elem());
  const FpExt e = rng.random_ext_elem();
  // Coefficients are drawn in order 0 to 3, with six words each.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(e[i].as_u32(), model.elem()) << i;
  EXPECT_EQ(rng.random_bits(12), model.next() & 0xFFF);
}

TEST(Blake2bSuiteTest, RecordName) {
  const HashSuite suite = blake2b_hash_suite();
  EXPECT_EQ(suite.name, "blake2b");
  EXPECT_NE(suite.rng->new_rng(), nullptr);
}

}  // namespace
}  // namespace ornix
