#include "zkp/core/hash/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "zkp/core/hash/sha256_impl.h"
#include "zkp/core/hash/tests/openssl_sha256.h"

namespace ornix {
namespace {

using test_support::openssl_compress;
using test_support::openssl_sha256;
using test_support::pattern_bytes;
using test_support::text_bytes;

TEST(Sha256Test, PublishedDigests) {
  struct Case {
    std::string message;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits after the marker, so two final blocks.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hash_bytes(text_bytes(c.message)).to_hex(), c.hex) << c.message.size();
  }
}

TEST(Sha256Test, PaddingBoundariesMatchOpenSsl) {
  // 55 bytes is the longest one-block tail, 56 and 63 need two, 64 is a whole block plus a
  // padding block; the others walk across further block edges.
  for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4096, 100003}) {
    const auto msg = pattern_bytes(n);
    EXPECT_EQ(sha256_hash_bytes(msg), openssl_sha256(msg)) << n;
  }
}

// A message fed in pieces, empty pieces (whose data pointer is null) among them, at every
// fill of the block buffer: the digest is that of the whole message.
TEST(Sha256Test, StreamInPiecesWithEmptyOnes) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;  // lengths, 0 for an empty piece; the rest follows in one
  };
  const Case cases[] = {
      {0, {0}}, {0, {0, 0, 0}}, {1, {0, 1, 0}}, {64, {0, 64, 0}}, {100, {10, 0, 54, 0, 0, 36}},
      {200, {63, 0, 1, 0, 65, 0}}, {130, {64, 0, 64, 0, 2}},
  };
  for (const Case& c : cases) {
    const auto msg = pattern_bytes(c.length);
    sha256_detail::Sha256Stream stream;
    size_t at = 0;
    for (size_t n : c.pieces) {
      stream.update(n == 0 ? std::span<const uint8_t>() : std::span(msg).subspan(at, n));
      at += n;
    }
    stream.update(std::span(msg).subspan(at));
    EXPECT_EQ(stream.finish(), openssl_sha256(msg)) << c.length;
  }
  // The whole-message function over an empty span with no data.
  EXPECT_EQ(sha256_hash_bytes(std::span<const uint8_t>()).to_hex(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256Test, CompressionMatchesOpenSslFromAnyState) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 16; ++trial) {
    Sha256State state;
    for (auto& w : state) w = gen();
    uint8_t block[64];
    for (auto& b : block) b = static_cast<uint8_t>(gen());
    Sha256State ours = state;
    sha256_compress(ours, block);
    EXPECT_EQ(ours, openssl_compress(state, block)) << trial;

    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
      words[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
                 uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    Sha256State from_words = state;
    sha256_compress_words(from_words, words);
    EXPECT_EQ(from_words, ours) << trial;
  }
}

TEST(Sha256Test, KernelsAgree) {
  if (!sha256_detail::sha_extensions_available()) GTEST_SKIP() << "no SHA extensions";
  std::mt19937 gen(11);
  std::vector<uint8_t> blocks(64 * 9);
  for (auto& b : blocks) b = static_cast<uint8_t>(gen());
  for (size_t count : {1, 2, 9}) {
    Sha256State scalar = kSha256Init, shani = kSha256Init;
    sha256_detail::compress_blocks_scalar(scalar, blocks.data(), count);
    sha256_detail::compress_blocks_shani(shani, blocks.data(), count);
    EXPECT_EQ(scalar, shani) << count;
  }
}

TEST(Sha256Test, DigestIsChainingWordsBigEndian) {
  const Digest d = sha256_state_to_digest(kSha256Init);
  EXPECT_EQ(d.to_hex(), "6a09e667bb67ae853c6ef372a54ff53a510e527f9b05688c1f83d9ab5be0cd19");
  EXPECT_EQ(sha256_digest_to_state(d), kSha256Init);
}

// The host's road: whole blocks through the block hasher, then the padded tail through
// sha256_compress_halves, gives the standard digest.
TEST(Sha256Test, BlockHasherAndHalvesGiveStandardDigest) {
  for (size_t n : {0, 55, 56, 64, 200}) {
    auto msg = pattern_bytes(n);
    const size_t whole = n / 64;
    Sha256BlockHasher hasher;
    // Feed the whole blocks in two calls, the second from an odd address.
    std::vector<uint8_t> shifted(1 + msg.size());
    std::copy(msg.begin(), msg.end(), shifted.begin() + 1);
    sha256_hash_blocks(hasher, shifted.data() + 1, whole / 2);
    sha256_hash_blocks(hasher, shifted.data() + 1 + 64 * (whole / 2), whole - whole / 2);
    EXPECT_EQ(hasher.blocks, whole);

    std::vector<uint8_t> tail(msg.begin() + 64 * whole, msg.end());
    tail.push_back(0x80);
    while (tail.size() % 64 != 56) tail.push_back(0);
    for (int i = 7; i >= 0; --i) tail.push_back(static_cast<uint8_t>((uint64_t(n) * 8) >> (8 * i)));
    Digest chain = hasher.chain.value_or(sha256_state_to_digest(kSha256Init));
    for (size_t off = 0; off < tail.size(); off += 64) {
      chain = sha256_compress_halves(chain, std::span<const uint8_t, 32>(tail.data() + off, 32),
                                     std::span<const uint8_t, 32>(tail.data() + off + 32, 32));
    }
    EXPECT_EQ(chain, openssl_sha256(msg)) << n;
  }
}

TEST(Sha256Test, CompressBlocksChainsFromGivenValue) {
  const auto blocks = pattern_bytes(192);
  Sha256State start;
  for (size_t i = 0; i < 8; ++i) start[i] = 0x01020304u * uint32_t(i + 1);
  const Digest got = sha256_compress_blocks(sha256_state_to_digest(start), blocks.data(), 3);
  EXPECT_EQ(got, sha256_state_to_digest(openssl_compress(start, blocks)));
  // Zero blocks leave the chaining value as it is.
  EXPECT_EQ(sha256_compress_blocks(got, nullptr, 0), got);
}

TEST(Sha256Test, BlockHasherCountWrapsAndChainStarts) {
  Sha256BlockHasher hasher;
  hasher.blocks = 0xFFFFFFFF;
  const auto block = pattern_bytes(64);
  sha256_hash_blocks(hasher, block.data(), 1);
  EXPECT_EQ(hasher.blocks, 0u);
  ASSERT_TRUE(hasher.chain.has_value());
  EXPECT_EQ(*hasher.chain, sha256_state_to_digest(openssl_compress(kSha256Init, block)));
}

TEST(Sha256DeathTest, BlockHasherRefusesCountBeyond32Bits) {
  Sha256BlockHasher hasher;
  EXPECT_EXIT(sha256_hash_blocks(hasher, nullptr, size_t(1) << 32), ::testing::ExitedWithCode(101),
              "more than 4294967295 blocks");
}

}  // namespace
}  // namespace ornix
