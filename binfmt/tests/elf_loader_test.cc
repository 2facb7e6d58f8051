// ELF loading: the loader's checks in order, and the words it produces.
#include "binfmt/elf_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

#include "binfmt/tests/test_elf.h"

namespace ornix {
namespace {

using testing::build_elf;
using testing::le_words;
using testing::TestElf;
using testing::TestSegment;

// Exclusive address limits for ElfImage::load: every loaded word and the entry point must lie
// below the limit, so 0xC0000000 itself is already out of range for a user image.
constexpr uint32_t kUser = 0xC0000000, kKernel = 0xFFFFFFFF;

// Zero-pads to at least eight lowercase hex digits to match the loader's message form, e.g.
// 0xc0000000 prints as "c0000000"; 24 bytes hold the 16 digits of any 64-bit value plus the
// terminator.
std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08llx", static_cast<unsigned long long>(v));
  return buf;
}

TestElf one_segment(TestSegment s) {
  TestElf e;
  e.segments.push_back(std::move(s));
  return e;
}

TEST(ElfLoader, Errors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> elf;
    uint32_t limit;
    std::string message;  // exact, or a prefix when it ends in '*'
  };
  // Starts from a loadable ELF with one word at 0x10000 and applies a single edit, so each case
  // differs from a valid file only in the property it tests.
  auto with = [](auto edit) {
    TestElf e = one_segment({.vaddr = 0x10000, .data = le_words({1})});
    edit(e);
    return build_elf(e);
  };
  std::vector<uint8_t> truncated = with([](TestElf&) {});
  // 40 bytes is shorter than the 52-byte ELF32 header, so the reader fails before any field is
  // checked.
  truncated.resize(40);
  std::vector<uint8_t> bad_magic = with([](TestElf&) {});
  // Replaces the 'E' of the ELF magic.
  bad_magic[1] = 'X';
  std::vector<uint8_t> table_outside = with([](TestElf&) {});
  // Offset 44 of the ELF32 header is e_phnum; 1000 entries of 32 bytes reach far past the end of
  // the file.
  testing::put16(table_outside, 44, 1000);  // 1000 entries do not fit
  // Data encoding 2 marks a big-endian file.
  std::vector<uint8_t> big_endian = with([](TestElf& e) { e.encoding = 2; });

  TestElf many;
  // Type 4 segments are not loaded, so only the number of headers can make this file fail.
  for (int i = 0; i < 257; ++i) many.segments.push_back({.vaddr = 0x10000, .data = le_words({1}), .type = 4});

  // Limits are exclusive: a file or mem size equal to the limit fails, and so does a user segment
  // whose last word would start at 0xC0000000. With the kernel limit, vaddr 0xFFFFFFF8 and memsz 9
  // need words at 0xFFFFFFF8, 0xFFFFFFFC and 0x100000000; the third passes 32 bits and gives the
  // vaddr error rather than the limit one. The last two cases pin the order: words are checked in
  // address order, and each word's address is checked before its file bytes.
  const Case cases[] = {
      {"empty file", {}, kUser, "Elf parse error: *"},
      {"truncated header", truncated, kUser, "Elf parse error: *"},
      {"bad magic", bad_magic, kUser, "Elf parse error: *"},
      {"big-endian", big_endian, kUser, "Elf parse error: *"},
      {"table outside the file", table_outside, kUser, "Elf parse error: *"},
      {"64-bit", with([](TestElf& e) { e.elf_class = 2; }), kUser, "Not a 32-bit ELF"},
      {"x86", with([](TestElf& e) { e.machine = 3; }), kUser, "Invalid machine type, must be RISC-V"},
      {"shared object", with([](TestElf& e) { e.type = 3; }), kUser, "Invalid ELF type, must be executable"},
      {"unaligned entry", with([](TestElf& e) { e.entry = 0x10002; }), kUser, "Invalid entrypoint"},
      {"user entry at the limit", with([](TestElf& e) { e.entry = 0xC0000000; }), kUser, "Invalid entrypoint"},
      {"no program headers", with([](TestElf& e) { e.segments.clear(); }), kUser, "Missing segment table"},
      {"257 program headers", build_elf(many), kUser, "Too many program headers"},
      {"file size at the limit",
       build_elf(one_segment({.data = le_words({1}), .memsz = 4, .filesz = kUser})), kUser,
       "Invalid segment file_size"},
      {"mem size at the limit", build_elf(one_segment({.data = le_words({1}), .memsz = kUser})), kUser,
       "Invalid segment mem_size"},
      {"unaligned vaddr", build_elf(one_segment({.vaddr = 0x10002, .data = le_words({1})})), kUser,
       "vaddr 00010002 is unaligned"},
      {"user segment reaching the limit",
       build_elf(one_segment({.vaddr = 0xBFFFFFFC, .data = le_words({1}), .memsz = 8})), kUser,
       "Address [0xc0000000] exceeds maximum address for guest programs [0xc0000000]"},
      {"user segment starting past the limit", build_elf(one_segment({.vaddr = 0xD0000000, .memsz = 4})), kUser,
       "Address [0xd0000000] exceeds maximum address for guest programs [0xc0000000]"},
      {"kernel segment passing 0xFFFFFFFF",
       build_elf(one_segment({.vaddr = 0xFFFFFFF8, .data = le_words({1}), .memsz = 9})), kKernel,
       "Invalid segment vaddr"},
      {"offset past the file", build_elf(one_segment({.data = le_words({1}), .offset = 5000})), kUser,
       "Invalid segment offset"},
      {"file bytes running past the end",
       build_elf(one_segment({.data = le_words({1, 2}), .memsz = 12, .filesz = 9})), kUser,
       "Invalid segment offset"},
      {"huge file size at a huge offset",
       build_elf(one_segment({.data = {}, .memsz = 0x10000000, .offset = 0xFFFFFFF0, .filesz = 0xBFFFFFF0})),
       kUser, "Invalid segment offset"},
      // The first faulty word decides; within one word the address check comes first.
      {"offset fault in an earlier word",
       build_elf(one_segment({.vaddr = 0xBFFFFFF8, .data = le_words({1}), .memsz = 12, .filesz = 12})), kUser,
       "Invalid segment offset"},
      {"address and offset fault in the same word",
       build_elf(one_segment({.vaddr = 0xBFFFFFF0, .data = le_words({1, 2, 3, 4}), .memsz = 20, .filesz = 20})),
       kUser, "Address [0xc0000000] exceeds maximum address for guest programs [0xc0000000]"},
  };
  for (const Case& c : cases) {
    auto r = ElfImage::load(c.elf, c.limit);
    ASSERT_FALSE(r.ok()) << c.name;
    const std::string& got = r.error().message();
    // A trailing '*' marks a prefix: the loader's own prefix must come first, and the ELF reader's
    // detail must follow it.
    if (c.message.back() == '*') {
      const std::string prefix = c.message.substr(0, c.message.size() - 1);
      EXPECT_EQ(got.substr(0, prefix.size()), prefix) << c.name;
      EXPECT_GT(got.size(), prefix.size()) << c.name << ": the reader's text follows";
    } else {
      EXPECT_EQ(got, c.message) << c.name;
    }
  }
}

// The same file, with its entry and only segment at 0xC0000000, fails under the user limit, where
// that address equals the limit, and loads unchanged under the kernel limit.
TEST(ElfLoader, EntryLimitsDifferForKernel) {
  const auto elf = build_elf([] {
    TestElf e = one_segment({.vaddr = 0xC0000000, .data = le_words({5})});
    e.entry = 0xC0000000;
    return e;
  }());
  EXPECT_FALSE(ElfImage::load(elf, kUser).ok());
  auto k = ElfImage::load(elf, kKernel);
  ASSERT_TRUE(k.ok()) << k.error().to_string();
  EXPECT_EQ(k->entry, 0xC0000000u);
  EXPECT_EQ(k->words.word(0xC0000000), 5u);
}

// Each case lists every word the load must produce, so the count check plus the per-address checks
// pin down the whole word map.
TEST(ElfLoader, WordsOfSegments) {
  struct Case {
    const char* name;
    std::vector<TestSegment> segments;
    std::vector<std::pair<uint32_t, uint32_t>> words;  // all the words, in address order
  };
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  // Memory size rounds up to whole words. With memsz 5, words are made at 0x100 and 0x104, and the
  // second takes all four of its file bytes although only one lies inside memsz. With memsz 4 and
  // filesz 100, only one word is made and nothing past it is read. memsz_raw 0 makes no words,
  // whatever the data.
  const Case cases[] = {
      {"five bytes make two words", {{.vaddr = 0x100, .data = five}}, {{0x100, 0x04030201}, {0x104, 5}}},
      {"no memory, no words", {{.vaddr = 0x100, .data = five, .memsz_raw = 0}}, {}},
      {"zero fill after the file bytes",
       {{.vaddr = 0x100, .data = le_words({7}), .memsz = 12}},
       {{0x100, 7}, {0x104, 0}, {0x108, 0}}},
      {"file bytes beyond mem size fill the last word",
       {{.vaddr = 0x100, .data = le_words({7, 0x0A0B0C0D}), .memsz = 5}},
       {{0x100, 7}, {0x104, 0x0A0B0C0D}}},
      {"a later segment overwrites, zeros included",
       {{.vaddr = 0x100, .data = le_words({1, 2, 3, 4})}, {.vaddr = 0x104, .data = le_words({9}), .memsz = 8}},
       {{0x100, 1}, {0x104, 9}, {0x108, 0}, {0x10C, 4}}},
      {"file size beyond mem size is not read past mem size",
       {{.vaddr = 0x100, .data = le_words({7}), .memsz = 4, .filesz = 100}},
       {{0x100, 7}}},
      {"other segment types are ignored",
       {{.vaddr = 0x100, .data = le_words({1})}, {.vaddr = 0x100, .data = le_words({2}), .type = 6}},
       {{0x100, 1}}},
  };
  for (const Case& c : cases) {
    TestElf e;
    e.segments = c.segments;
    const auto bytes = build_elf(e);
    auto r = ElfImage::load(bytes, kUser);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().to_string();
    EXPECT_EQ(r->words.word_count(), c.words.size()) << c.name;
    for (const auto& [addr, word] : c.words) EXPECT_EQ(r->words.word(addr), word) << c.name << " at " << addr;
  }
}

// The loader's rules applied word by word, as written: the reference for the closed-form checks.
Result<std::map<uint32_t, uint32_t>> load_word_by_word(const std::vector<TestSegment>& segs,
                                                       const std::vector<uint8_t>& file, uint32_t limit,
                                                       const std::vector<uint32_t>& offsets) {
  // Keyed by address, so when a later segment writes an address again, only the last value stays,
  // zero fill included.
  std::map<uint32_t, uint32_t> words;
  for (size_t k = 0; k < segs.size(); ++k) {
    const TestSegment& s = segs[k];
    // A memsz of 0 in TestSegment means "use the data size", so memsz_raw is the only way to ask
    // for zero memory; filesz likewise defaults to the data length.
    const uint64_t filesz = s.filesz.value_or(uint32_t(s.data.size()));
    const uint64_t memsz = s.memsz_raw.value_or(s.memsz ? s.memsz : uint32_t(s.data.size()));
    const uint64_t offset = s.offset.value_or(offsets[k]);
    // The size and alignment checks run before any word, so they outrank every per-word fault of
    // the same segment.
    if (filesz >= limit) return Error("Invalid segment file_size");
    if (memsz >= limit) return Error("Invalid segment mem_size");
    if (s.vaddr % 4) return Error("vaddr unaligned");
    // One word per started group of 4 bytes: memsz 5 gives i = 0 and i = 4.
    for (uint64_t i = 0; i < memsz; i += 4) {
      // Computed in 64 bits so that running past 0xFFFFFFFF is seen instead of wrapping to a low
      // address.
      const uint64_t a = uint64_t(s.vaddr) + i;
      // This comes before the limit check, which is why a wrap under the kernel limit 0xFFFFFFFF
      // reports a vaddr error.
      if (a > 0xFFFFFFFF) return Error("Invalid segment vaddr");
      if (a >= limit) return Error("Address [0x" + hex(a) + "] exceeds maximum address for guest programs [0x" + hex(limit) + "]");
      uint32_t w = 0;
      // Only bytes still inside filesz are read, at most 4: with filesz 5, the word at i = 4 takes
      // one byte and the rest stay zero, and words past filesz are pure zero fill.
      if (i < filesz) {
        for (uint64_t j = 0; j < std::min<uint64_t>(filesz - i, 4); ++j) {
          const uint64_t pos = offset + i + j;
          // Checked for each byte actually read, so a filesz far beyond memsz never touches bytes
          // it does not use.
          if (pos >= file.size()) return Error("Invalid segment offset");
          w |= uint32_t(file[pos]) << (8 * j);
        }
      }
      words[uint32_t(a)] = w;
    }
  }
  return words;
}

// Random files near each limit, with a fixed seed so every run repeats. The loader must agree with
// the reference on success, on the exact error message, and on every word.
TEST(ElfLoader, ClosedFormChecksMatchTheWordByWordRules) {
  std::mt19937 rng(1234);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  for (int round = 0; round < 3000; ++round) {
    const uint32_t limit = std::array<uint32_t, 3>{0x1000, kUser, kKernel}[pick(3)];
    std::vector<TestSegment> segs(1 + pick(3));
    for (auto& s : segs) {
      // Aligned addresses from 0x40 below the limit to 0x1C past it. For the kernel limit, limit -
      // 0x40 is odd, hence the mask, and the larger picks wrap past 2^32 to low addresses.
      s.vaddr = (limit - 0x40 + 4 * pick(24)) & ~3u;  // around the limit
      if (pick(2)) s.vaddr = 4 * pick(16);            // or low
      s.data.resize(pick(24));
      for (auto& b : s.data) b = uint8_t(rng());
      // Memory size is always explicit, 0 to 79, so zero-size segments occur.
      s.memsz_raw = pick(80);
      // An explicit filesz may exceed the data, making reads run past the segment's own bytes.
      if (pick(3) == 0) s.filesz = pick(40);
      if (pick(4) == 0) s.offset = pick(400);
    }
    TestElf e;
    // Entry 0 is aligned and below every limit, so only segments can fail.
    e.entry = 0;
    e.segments = segs;
    const auto file = build_elf(e);
    std::vector<uint32_t> offsets;
    // Where build_elf places each segment's data: after the 52-byte header and one 32-byte program
    // header per segment, back to back in segment order.
    uint32_t at = 52 + 32 * uint32_t(segs.size());
    for (const auto& s : segs) {
      offsets.push_back(at);
      at += uint32_t(s.data.size());
    }
    auto expect = load_word_by_word(segs, file, limit, offsets);
    auto got = ElfImage::load(file, limit);
    // The message shown is the error of whichever side failed.
    ASSERT_EQ(got.ok(), expect.ok()) << "round " << round << ": "
                                     << (got.ok() ? expect.error().message() : got.error().message());
    if (!got.ok()) {
      ASSERT_EQ(got.error().message(), expect.error().message()) << "round " << round;
      continue;
    }
    ASSERT_EQ(got->words.word_count(), expect->size()) << "round " << round;
    for (const auto& [a, w] : *expect) ASSERT_EQ(got->words.word(a), w) << "round " << round << " at " << a;
  }
}

// memsz 0xBFFFFFFF rounds up to 0x30000000 words, the last at 0xBFFFFFFC just under the user
// limit; the file word and the zero fill after it must form a single run.
TEST(ElfLoader, HugeZeroFillCostsOneRun) {
  // Almost 3 GiB of memory from a few file bytes: stored as runs, not words.
  const auto bytes = build_elf(one_segment({.vaddr = 0, .data = le_words({0xAB}), .memsz = 0xBFFFFFFF}));
  auto r = ElfImage::load(bytes, kUser);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->words.word_count(), 0x30000000u);
  EXPECT_EQ(r->words.runs().size(), 1u);
  EXPECT_EQ(r->words.word(0), 0xABu);
  EXPECT_EQ(r->words.word(0xBFFFFFFC), 0u);
}

}  // namespace
}  // namespace ornix
