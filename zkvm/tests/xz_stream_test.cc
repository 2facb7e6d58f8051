#include "zkvm/host/server/prove/keccak/xz_stream.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ornix {
namespace {

std::vector<uint32_t> sample_words(size_t n) {
  std::vector<uint32_t> w(n);
  uint32_t x = 12345;
  for (auto& v : w) {
    x = x * 1103515245u + 12345u;
    v = (x >> 8) & 0xFFFF;  // compressible but not trivial
  }
  return w;
}

std::vector<uint8_t> xz_of(const std::vector<uint32_t>& words) {
  const auto* in = reinterpret_cast<const uint8_t*>(words.data());
  const size_t in_size = words.size() * 4;
  std::vector<uint8_t> out(lzma_stream_buffer_bound(in_size));
  size_t pos = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr, in, in_size, out.data(), &pos, out.size()), LZMA_OK);
  out.resize(pos);
  return out;
}

TEST(XzStream, DecodesWholeStreamIntoExactBuffer) {
  // Larger than one 8 KiB input chunk once compressed.
  const std::vector<uint32_t> words = sample_words(200000);
  const std::vector<uint8_t> xz = xz_of(words);
  ASSERT_GT(xz.size(), 8u * 1024);
  auto got = decode_xz_words(xz, words.size());
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(*got, words);
  // A shorter buffer takes the first words and reads no further.
  auto prefix = decode_xz_words(xz, 1000);
  ASSERT_TRUE(prefix.ok()) << prefix.error().to_string();
  EXPECT_EQ(*prefix, std::vector<uint32_t>(words.begin(), words.begin() + 1000));
}

TEST(XzStream, FailuresNameTheirCause) {
  const std::vector<uint32_t> words = sample_words(200000);
  const std::vector<uint8_t> xz = xz_of(words);
  // A longer buffer than the stream holds.
  auto longer = decode_xz_words(xz, words.size() + 1);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error().message(), "failed to fill whole buffer");
  // Cut streams never give a partial program.
  for (size_t keep : {xz.size() / 2, xz.size() - 40, size_t(100)}) {
    auto cut = decode_xz_words(std::span<const uint8_t>(xz).first(keep), words.size());
    ASSERT_FALSE(cut.ok()) << keep;
    EXPECT_TRUE(cut.error().message() == "premature eof" || cut.error().message() == "failed to fill whole buffer")
        << keep << ": " << cut.error().message();
  }
  // A damaged body is the decoder's own error.
  std::vector<uint8_t> bad = xz;
  for (size_t i = 100; i < 200; ++i) bad[i] ^= 0x5A;
  auto damaged = decode_xz_words(bad, words.size());
  ASSERT_FALSE(damaged.ok());
  // Not an xz stream at all.
  const std::vector<uint8_t> junk(64, 0x11);
  auto not_xz = decode_xz_words(junk, 4);
  ASSERT_FALSE(not_xz.ok());
  EXPECT_EQ(not_xz.error().message(), "xz decoder: not an xz stream");
}

}  // namespace
}  // namespace ornix
