/*
 * Checks tagged_struct and tagged_fold against SHA-256 of a message assembled by hand. The message
 * is the tag's own SHA-256 digest, each down digest's 32 bytes, each data word in little-endian
 * order, then the down count as two little-endian bytes. Folding is checked as nested structs
 * built from the last item outward, ending in the zero digest.
 */
#include "zkp/core/hash/tagged_struct.h"

#include <gtest/gtest.h>

#include <vector>

#include "zkp/core/hash/tests/openssl_sha256.h"

namespace ornix {
namespace {

using test_support::openssl_sha256;
using test_support::text_bytes;

// The byte layout built by hand: SHA-256(tag), downs, data words little-endian, u16 count.
Digest reference(std::string_view tag, const std::vector<Digest>& downs,
                 const std::vector<uint32_t>& data) {
  std::vector<uint8_t> msg;
  const auto t = openssl_sha256(text_bytes(tag)).bytes();
  msg.insert(msg.end(), t.begin(), t.end());
  for (const Digest& d : downs) {
    const auto b = d.bytes();
    msg.insert(msg.end(), b.begin(), b.end());
  }
  for (uint32_t w : data)
    for (int j = 0; j < 4; ++j) msg.push_back(static_cast<uint8_t>(w >> (8 * j)));
  // The count is written low byte first, then high byte.
  msg.push_back(static_cast<uint8_t>(downs.size()));
  msg.push_back(static_cast<uint8_t>(downs.size() >> 8));
  return openssl_sha256(msg);
}

TEST(TaggedStructTest, NoDownsNoDataHashesTagDigestAndTwoZeroBytes) {
  std::vector<uint8_t> msg;
  const auto t = openssl_sha256(text_bytes("ornix.Output")).bytes();
  msg.insert(msg.end(), t.begin(), t.end());
  msg.push_back(0);
  msg.push_back(0);
  // The message is 32 bytes of tag digest plus the two-byte zero count.
  ASSERT_EQ(msg.size(), 34u);
  EXPECT_EQ(tagged_struct("ornix.Output", {}, {}), openssl_sha256(msg));
}

TEST(TaggedStructTest, LayoutOfDownsDataAndCount) {
  const Digest a = openssl_sha256(text_bytes("a"));
  const Digest b = openssl_sha256(text_bytes("b"));
  struct Case {
    std::string tag;
    std::vector<Digest> downs;
    std::vector<uint32_t> data;
  };
  std::vector<Digest> many(300, a);  // a count above 255 needs its high byte
  // Two cases differ only in the order of their first two downs, and one case has an empty tag.
  const Case cases[] = {
      {"ornix.SystemState", {a}, {0x12345678}},
      {"ornix.ReceiptClaim", {a, b, Digest::zero(), b}, {0, 7}},
      {"ornix.ReceiptClaim", {b, a, Digest::zero(), b}, {0, 7}},
      {"x", {}, {1, 2, 3}},
      {"", {a}, {}},
      {"ornix.Many", many, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tagged_struct(c.tag, c.downs, c.data), reference(c.tag, c.downs, c.data))
        << c.tag << " " << c.downs.size();
  }
  // The down count tells a down digest from the same 32 bytes given as data words.
  EXPECT_NE(tagged_struct("t", std::vector<Digest>{a}, std::vector<uint32_t>{}),
            tagged_struct("t", {}, std::vector<uint32_t>(a.words.begin(), a.words.end())));
}

TEST(TaggedStructDeathTest, RefusesMoreDownsThanTheCountHolds) {
  // 65536 downs is one more than a two-byte count holds.
  const std::vector<Digest> downs(65536);
  EXPECT_EXIT(tagged_struct("t", downs, {}), ::testing::ExitedWithCode(101), "65535");
}

TEST(TaggedFoldTest, FoldsFromTheLastItem) {
  const Digest a = openssl_sha256(text_bytes("a"));
  const Digest b = openssl_sha256(text_bytes("b"));
  const std::string tag = "ornix.Assumptions";
  EXPECT_EQ(tagged_fold(tag, {}), Digest::zero());
  // A single item becomes a struct of that item and the zero digest.
  EXPECT_EQ(tagged_fold(tag, std::vector<Digest>{a}), reference(tag, {a, Digest::zero()}, {}));
  const Digest inner = reference(tag, {b, Digest::zero()}, {});
  // With two items, the inner struct folds b with zero and the outer one folds a with that inner
  // digest.
  EXPECT_EQ(tagged_fold(tag, std::vector<Digest>{a, b}), reference(tag, {a, inner}, {}));
  EXPECT_NE(tagged_fold(tag, std::vector<Digest>{a, b}), tagged_fold(tag, std::vector<Digest>{b, a}));
}

}  // namespace
}  // namespace ornix
