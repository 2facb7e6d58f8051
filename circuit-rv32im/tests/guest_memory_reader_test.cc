/*
 * Exercises GuestMemoryReader over a PagedMemory built with a known byte pattern. The tests cover
 * the refusal of ranges that run past the top of memory, agreement of byte and word reads at every
 * start alignment, and paging cost only in paged mode. They also cover register words served from
 * the register banks in both modes, short reads that still consume the range, and UTF-8 string
 * reads that leave the output untouched on failure. Each test starts from a fresh memory.
 */
#include "circuit-rv32im/execute/guest_memory_reader.h"

#include <gtest/gtest.h>

#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {
namespace {

using namespace testing;

std::unique_ptr<PagedMemory> memory_with_bytes() {
  ImageBuilder b;
  // Byte k of the range holds k mod 256.
  for (uint32_t i = 0; i < 0x800; i += 4) {
    uint32_t w = 0;
    // Byte k of the range holds k mod 256, packed little-endian: byte 0 lands in the low eight
    // bits.
    for (uint32_t j = 0; j < 4; ++j) w |= ((i + j) & 0xFF) << (8 * j);
    b.word(0x20000 + i, w);
  }
  // Only the first and last word of the top 16 bytes are set.
  b.word(0xFFFFFFF0, 0x44332211).word(0xFFFFFFFC, 0xDDCCBBAA);
  auto m = std::make_unique<PagedMemory>(b.build(), false);
  m->reset();
  return m;
}

TEST(GuestMemoryReader, RangeEnd) {
  auto m = memory_with_bytes();
  // Sixteen bytes from 0xFFFFFFF0 would end at 2^32. Fifteen end on the last byte.
  EXPECT_EQ(GuestMemoryReader::create(*m, false, 0xFFFFFFF0, 16).error().message(),
            "Region end is past the end of memory");
  auto r = GuestMemoryReader::create(*m, false, 0xFFFFFFF0, 15);
  ASSERT_TRUE(r.ok());
  std::vector<uint8_t> out;
  EXPECT_EQ(r->read_to_end(out).value(), 15u);
  EXPECT_EQ(out[0], 0x11);
  // Byte 14 is 0xFFFFFFFE, which is byte 2 of the word at 0xFFFFFFFC: 0xCC.
  EXPECT_EQ(out[14], 0xCC);
  auto empty = GuestMemoryReader::create(*m, false, 0, 0);
  ASSERT_TRUE(empty.ok());
  uint8_t buf[4];
  EXPECT_EQ(empty->read(buf).value(), 0u);
  EXPECT_TRUE(empty->read_exact(std::span<uint8_t>()).ok());
}

TEST(GuestMemoryReader, WordAndBytePathsAgree) {
  auto m = memory_with_bytes();
  // Starts at each offset mod 4, with lengths that end mid-word, on a word, and past 1024.
  for (uint32_t start : {0x20000u, 0x20001u, 0x20002u, 0x20003u}) {
    for (uint32_t len : {0u, 1u, 4u, 7u, 8u, 1024u, 1030u}) {
      auto r = GuestMemoryReader::create(*m, false, start, len);
      ASSERT_TRUE(r.ok());
      std::vector<uint8_t> got(len);
      ASSERT_TRUE(r->read_exact(got).ok());
      for (uint32_t i = 0; i < len; ++i) ASSERT_EQ(got[i], uint8_t(start - 0x20000 + i)) << start << " " << i;
    }
  }
}

TEST(GuestMemoryReader, PagedAndUnpagedModes) {
  auto m = memory_with_bytes();
  std::vector<uint8_t> buf(0x800);
  auto unpaged = GuestMemoryReader::create(*m, false, 0x20000, 0x800);
  ASSERT_TRUE(unpaged->read_exact(buf).ok());
  // An unpaged read leaves the count at 10 and touches no nodes.
  EXPECT_EQ(m->paging_cycles(), 10u);
  EXPECT_TRUE(m->touched_nodes().empty());
  auto paged = GuestMemoryReader::create(*m, true, 0x20000, 0x800);
  ASSERT_TRUE(paged->drain().ok());
  EXPECT_EQ(paged->cursor(), paged->end());
  EXPECT_EQ(m->paging_cycles(), 10u + 608 + 322);  // two fresh sibling pages
}

TEST(GuestMemoryReader, RegisterWordsComeFromTheBanks) {
  auto m = memory_with_bytes();
  m->machine_regs()[1] = 0x0A0B0C0D;
  m->user_regs()[31] = 0x01020304;
  for (bool paged : {false, true}) {
    // Bytes 4..7 hold machine register 1, little-endian. Byte 252 is word 63, which holds user
    // register 31.
    auto r = GuestMemoryReader::create(*m, paged, MACHINE_REGS_ADDR, 256);
    std::vector<uint8_t> buf(256);
    ASSERT_TRUE(r->read_exact(buf).ok());
    EXPECT_EQ(buf[4], 0x0D);
    EXPECT_EQ(buf[7], 0x0A);
    EXPECT_EQ(buf[252], 0x04);
  }
  // Register reads add no paging cycles in either mode.
  EXPECT_EQ(m->paging_cycles(), 10u);
}

TEST(GuestMemoryReader, ShortRangeAndUtf8) {
  auto m = memory_with_bytes();
  auto r = GuestMemoryReader::create(*m, false, 0x20000, 16);
  std::vector<uint8_t> buf(32);
  Status st = r->read_exact(buf);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "failed to fill whole buffer");
  EXPECT_EQ(r->remaining(), 0u);  // the 16 bytes were consumed

  // Bytes at offsets 0x41..0x43 are the ASCII codes for "ABC", and read_to_string appends them
  // after the existing text.
  auto text = GuestMemoryReader::create(*m, false, 0x20000 + 0x41, 3);  // "ABC"
  std::string s = "x";
  ASSERT_TRUE(text->read_to_string(s).ok());
  EXPECT_EQ(s, "xABC");
  auto bad = GuestMemoryReader::create(*m, false, 0x20000 + 0x80, 2);  // 0x80 0x81
  std::string t = "keep";
  // 0x80 0x81 is not valid UTF-8, so the call fails and the string keeps its old contents.
  EXPECT_FALSE(bad->read_to_string(t).ok());
  EXPECT_EQ(t, "keep");
}

}  // namespace
}  // namespace ornix::rv32im
