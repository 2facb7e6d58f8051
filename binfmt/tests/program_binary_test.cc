// The ProgramBinary container, its header, and the initial memory image.
#include "binfmt/program_binary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "binfmt/elf_loader.h"
#include "binfmt/merkle_hash.h"
#include "binfmt/system_state.h"
#include "binfmt/tests/test_elf.h"
#include "binfmt/zero_digests.h"

namespace ornix {
namespace {

using testing::abi_attribute;
using testing::append32;
using testing::build_elf;
using testing::container;
using testing::header_bytes;
using testing::le_words;
using testing::TestElf;
using testing::TestSegment;

std::vector<uint8_t> bytes_of(std::initializer_list<uint32_t> words) { return le_words(words); }

// One attribute giving ABI kind 0 and version 1.0.0, which decodes as V1Compat.
std::vector<uint8_t> valid_header() { return header_bytes({abi_attribute(0, "1.0.0")}); }

std::vector<uint8_t> small_elf(uint32_t entry, uint32_t vaddr, std::vector<uint8_t> data) {
  TestElf e;
  e.entry = entry;
  e.segments.push_back({.vaddr = vaddr, .data = std::move(data)});
  return build_elf(e);
}

// The container layout the cases rely on: the magic OXBF, a version word that must be 1, a header
// length word and the header, then the user ELF's length and bytes, then the kernel ELF. Neither
// ELF may be empty.
TEST(ProgramBinary, DecodeErrors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;  // Error::to_string
  };
  // The container reader and the header reader name themselves differently when bytes run out, so
  // the message shows which of the two ran short.
  const std::string short_pb = "Malformed ProgramBinary: unexpected end of file";
  const std::string short_header = "Malformed ProgramBinaryHeader: unexpected end of file";
  auto raw = [](std::string magic, std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b(magic.begin(), magic.end());
    for (uint32_t w : words) append32(b, w);
    return b;
  };
  auto with_tail = [](std::vector<uint8_t> b, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) append32(b, w);
    return b;
  };
  const std::vector<uint8_t> user = {1, 2, 3};
  const std::vector<uint8_t> kernel = {4};
  const std::vector<uint8_t> header = valid_header();
  // A well-formed container that stops right after its header.
  std::vector<uint8_t> only_header = raw("OXBF", {1, uint32_t(header.size())});
  only_header.insert(only_header.end(), header.begin(), header.end());

  // A header length of 8 with only four bytes left runs short in the container. A length of 0
  // leaves the header reader nothing, not even its attribute count, while a count of 0 decodes but
  // lacks an ABI version. Two ABI version attributes are duplicates even with different ABI kinds.
  // The last case is a header claiming one attribute of 50 bytes with nothing after that length
  // word.
  const Case cases[] = {
      {"empty", {}, short_pb},
      {"three bytes", {'O', 'X', 'B'}, short_pb},
      {"bad magic", raw("OXBG", {1, 0}), "Malformed ProgramBinary"},
      {"magic only", raw("OXBF", {}), short_pb},
      {"version 2", raw("OXBF", {2, 0}), "ProgramBinary binary format version mismatch"},
      {"no header length", raw("OXBF", {1}), short_pb},
      {"header longer than the data", raw("OXBF", {1, 8, 0}), short_pb},
      {"empty header", raw("OXBF", {1, 0}), short_header},
      {"no attributes", raw("OXBF", {1, 4, 0}), "ProgramBinary header missing AbiVersion"},
      {"no user length", only_header, short_pb},
      {"user longer than the data", with_tail(only_header, {100, 0}), short_pb},
      {"empty user ELF", container(valid_header(), {}, kernel), "Malformed ProgramBinary"},
      {"empty kernel ELF", container(valid_header(), user, {}), "Malformed ProgramBinary"},
      {"header trailing bytes",
       container(with_tail(valid_header(), {0}), user, kernel), "Malformed ProgramBinaryHeader: trailing bytes"},
      {"duplicate attributes",
       container(header_bytes({abi_attribute(0, "1.0.0"), abi_attribute(1, "2.0.0")}), user, kernel),
       "Malformed ProgramBinaryHeader: duplicate attributes"},
      {"second attribute missing",
       [&] {
         auto h = valid_header();
         // Overwrites the first byte of the attribute count, so the header promises a second
         // attribute it does not hold.
         h[0] = 2;
         return container(h, user, kernel);
       }(),
       short_header},
      {"attribute longer than the header",
       container(with_tail(raw("", {1}), {50}), user, kernel), short_header},
  };
  for (const Case& c : cases) {
    auto r = ProgramBinary::decode(c.bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().to_string(), c.error) << c.name;
  }
}

TEST(ProgramBinary, DecodesParts) {
  const std::vector<uint8_t> user = {1, 2, 3}, kernel = {4, 5};
  const auto bytes = container(valid_header(), user, kernel);
  auto r = ProgramBinary::decode(bytes);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->header.abi_kind, AbiKind::V1Compat);
  EXPECT_EQ(r->header.abi_version.to_string(), "1.0.0");
  EXPECT_EQ(std::vector<uint8_t>(r->user_elf.begin(), r->user_elf.end()), user);
  EXPECT_EQ(std::vector<uint8_t>(r->kernel_elf.begin(), r->kernel_elf.end()), kernel);
  // user_elf points into the input: past 12 bytes of magic, version and header length, then the
  // header, then the user length word.
  EXPECT_EQ(r->user_elf.data(), bytes.data() + 12 + valid_header().size() + 4) << "a view, not a copy";
  EXPECT_EQ(abi_kind_name(AbiKind::V1Compat), "V1Compat");
  EXPECT_EQ(abi_kind_name(AbiKind::Linux), "Linux");
}

TEST(ProgramBinaryHeader, AttributesThatDoNotDecodeAreSkipped) {
  struct Case {
    const char* name;
    std::vector<uint8_t> attr;
  };
  // Kind and ABI bytes, then a one-byte text length, which is a complete LEB128 value only for
  // text under 128 bytes.
  auto text_attr = [](std::vector<uint8_t> prefix, std::string text) {
    prefix.push_back(uint8_t(text.size()));
    prefix.insert(prefix.end(), text.begin(), text.end());
    return prefix;
  };
  // Kind and ABI kind are 32-bit LEB128 numbers, so at most five bytes with the fifth below 0x10;
  // the text length is 64-bit, so at most ten bytes with the tenth at most 1. An attribute
  // breaking these rules, or with an unknown kind, ABI kind 2, text that is not UTF-8 or text that
  // is not a three-part version, is skipped instead of failing the header.
  const Case skipped[] = {
      {"empty", {}},
      {"unknown kind", text_attr({5, 0}, "1.0.0")},
      {"ABI kind 2", text_attr({0, 2}, "1.0.0")},
      {"kind LEB128 runs past the attribute", {0x80}},
      {"kind LEB128 of six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0, 0}},
      {"fifth kind byte above 0x0F", {0x80, 0x80, 0x80, 0x80, 0x10, 0, 0}},
      {"text length runs past the attribute", {0, 0, 6, '1', '.', '0', '.', '0'}},
      {"text length of eleven bytes",
       {0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
      {"tenth text-length byte above 1", {0, 0, 0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}},
      {"not UTF-8", text_attr({0, 0}, "1.0.0\xff")},
      {"not a version", text_attr({0, 0}, "v1.0.0")},
      {"two numbers", text_attr({0, 0}, "1.0")},
  };
  for (const Case& c : skipped) {
    auto only = ProgramBinaryHeader::decode(header_bytes({c.attr}));
    ASSERT_FALSE(only.ok()) << c.name;
    EXPECT_EQ(only.error().to_string(), "ProgramBinary header missing AbiVersion") << c.name;
    // Placed before a valid Linux attribute, the skipped one must neither hide it nor count as a
    // duplicate.
    auto beside_valid = ProgramBinaryHeader::decode(header_bytes({c.attr, abi_attribute(1, "1.2.3-rc.1")}));
    ASSERT_TRUE(beside_valid.ok()) << c.name << ": " << beside_valid.error().to_string();
    EXPECT_EQ(beside_valid->abi_kind, AbiKind::Linux) << c.name;
    EXPECT_EQ(beside_valid->abi_version.to_string(), "1.2.3-rc.1") << c.name;
  }

  // Decodable forms: bytes after the text are ignored, and LEB128 numbers may use their
  // full width.
  const std::vector<std::vector<uint8_t>> accepted = {
      text_attr({0, 0}, "1.0.0"),
      [&] {
        auto a = text_attr({0, 0}, "1.0.0");
        // A byte after the text is ignored.
        a.push_back(0xEE);
        return a;
      }(),
      text_attr({0x80, 0x80, 0x80, 0x80, 0x00, 0x81, 0x80, 0x80, 0x80, 0x00}, "1.0.0"),  // kind 0, ABI 1
  };
  // The last accepted form spells kind 0 and ABI 1 as five-byte LEB128 numbers padded with
  // continuation bits.
  for (const auto& a : accepted) {
    auto r = ProgramBinaryHeader::decode(header_bytes({a}));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->abi_version.to_string(), "1.0.0");
  }
}

// The words of a decoded image, page by page.
uint32_t image_word(MemoryImage& image, uint32_t addr) {
  // Page number, then word index within the 1024-byte page: 0xFFFF0210 is page 0x3FFFC0, word 132.
  // get_page also stores a page that was absent, so reading changes the image's page list.
  auto page = image.get_page(addr / kPageBytes);
  EXPECT_TRUE(page.ok());
  return (*page)->word((addr % kPageBytes) / 4);
}

// User and kernel words overlap at 0x10004 to 0x10008 and at 0x20004, and the user's words win,
// zeros included. The fixed words are written last: the user entry at 0x10000, and at 0xFFFF0210
// and 0xFFFF0214 the kernel entry and machine mode 1, over the kernel's own words there.
TEST(ProgramBinary, ToImageMergesUserOverKernel) {
  TestElf user;
  user.entry = 0x10040;
  user.segments = {{.vaddr = 0x10000, .data = bytes_of({0xAAAA0000, 0xAAAA0004, 0xAAAA0008})},
                   {.vaddr = 0x20000, .data = bytes_of({0}), .memsz = 8}};  // zeros over the kernel's word
  TestElf kernel;
  kernel.entry = 0xC0000100;
  kernel.segments = {{.vaddr = 0x10004, .data = bytes_of({0xBBBB0004, 0xBBBB0008, 0xBBBB000C})},
                     {.vaddr = 0x20004, .data = bytes_of({0xBBBB2004})},
                     {.vaddr = 0xC0000000, .data = bytes_of({0xCCCC0000})},
                     {.vaddr = 0xFFFF0200, .data = bytes_of({1, 2, 3, 4, 5, 6, 7, 8})}};
  const auto user_elf = build_elf(user), kernel_elf = build_elf(kernel);
  const auto bytes = container(valid_header(), user_elf, kernel_elf);
  auto pb = ProgramBinary::decode(bytes);
  ASSERT_TRUE(pb.ok()) << pb.error().to_string();
  auto image = pb->to_image();
  ASSERT_TRUE(image.ok()) << image.error().to_string();

  const std::map<uint32_t, uint32_t> expect = {
      {0x10000, 0x10040},     // the user entry point replaces the user's own word
      {0x10004, 0xAAAA0004},  // user wins
      {0x10008, 0xAAAA0008},
      {0x1000C, 0xBBBB000C},  // only the kernel has it
      {0x20004, 0},           // the user's zero fill wins too
      {0xC0000000, 0xCCCC0000},
      {0xFFFF0200, 1},
      {0xFFFF020C, 4},
      {0xFFFF0210, 0xC0000100},  // kernel entry point
      {0xFFFF0214, 1},           // machine mode
      {0xFFFF0218, 7},
  };
  for (const auto& [addr, word] : expect) EXPECT_EQ(image_word(*image, addr), word) << std::hex << addr;

  // Only pages with non-zero bytes are stored; the page at 0x20000 ended up all zero.
  auto fresh = pb->to_image();
  ASSERT_TRUE(fresh.ok());
  std::vector<uint32_t> stored;
  for (const auto& [p, page] : fresh->pages()) stored.push_back(p);
  // 0x10000, 0xC0000000 and 0xFFFF0200 fall in pages 0x40, 0x300000 and 0x3FFFC0. Page 0x80, which
  // holds 0x20000, is all zero after the merge and is absent.
  EXPECT_EQ(stored, (std::vector<uint32_t>{0x40, 0x300000, 0x3FFFC0}));

  // The root is that of the same pages set one by one.
  MemoryImage manual;
  // image also holds the zero page read for 0x20004, which hashes like absent memory, so the roots
  // still agree.
  for (uint32_t p : stored) manual.set_page(p, image->get_page(p).value());
  manual.update_digests();
  EXPECT_EQ(image->image_id(), manual.image_id());

  auto id = pb->compute_image_id();
  ASSERT_TRUE(id.ok());
  // The image id wraps the root in a SystemState whose first field is 0.
  EXPECT_EQ(id.value(), (SystemState{0, manual.image_id()}.digest()));
}

// Load errors name the ELF. The user ELF is loaded first, so when both are bad only its error
// shows, and the kernel ELF's entry 0xC0000000 fails as a user entry because it equals the user
// limit.
TEST(ProgramBinary, ToImageErrorsCarryTheElfContext) {
  const auto good_user = small_elf(0x10000, 0x10000, bytes_of({1}));
  const auto good_kernel = small_elf(0xC0000000, 0xC0000000, bytes_of({2}));
  const auto bad = small_elf(0x10002, 0x10000, bytes_of({1}));
  struct Case {
    std::vector<uint8_t> user, kernel;
    std::string error;
  };
  const Case cases[] = {
      {bad, good_kernel, "Loading user ELF: Invalid entrypoint"},
      {good_user, bad, "Loading kernel ELF: Invalid entrypoint"},
      {bad, bad, "Loading user ELF: Invalid entrypoint"},
      {good_kernel, good_kernel, "Loading user ELF: Invalid entrypoint"},  // user limit 0xC0000000
  };
  for (const Case& c : cases) {
    const auto bytes = container(valid_header(), c.user, c.kernel);
    auto pb = ProgramBinary::decode(bytes);
    ASSERT_TRUE(pb.ok());
    auto image = pb->to_image();
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().to_string(), c.error);
  }
}

TEST(ProgramBinary, HugeSegmentsStoreOnlyTheirNonZeroPages) {
  // A user segment of almost 3 GiB and a kernel segment of almost 1 GiB, each with a few file
  // bytes: the image holds just the pages those bytes (and the fixed words) touch.
  TestElf user;
  user.entry = 0x10000;
  // Word 5 sits at 0xC, in page 0; the rest of the almost 3 GiB is zero fill and stores nothing.
  user.segments = {{.vaddr = 0, .data = bytes_of({0, 0, 0, 0x5}), .memsz = 0xBFFFFFFF}};
  TestElf kernel;
  kernel.entry = 0xC0000000;
  // Covers 0xC0000000 up to 0xFFFFFFFE, the register page included; only 0x77's page 0x300000 and
  // the fixed words' page 0x3FFFC0 hold non-zero bytes.
  kernel.segments = {{.vaddr = 0xC0000000, .data = bytes_of({0x77}), .memsz = 0x3FFFFFFE}};
  const auto user_elf = build_elf(user), kernel_elf = build_elf(kernel);
  const auto bytes = container(valid_header(), user_elf, kernel_elf);
  auto image = ProgramBinary::decode(bytes).value().to_image();
  ASSERT_TRUE(image.ok()) << image.error().to_string();
  std::vector<uint32_t> stored;
  for (const auto& [p, page] : image->pages()) stored.push_back(p);
  // Page 0x40 is stored only because the user entry word is written at 0x10000.
  EXPECT_EQ(stored, (std::vector<uint32_t>{0x0, 0x40, 0x300000, 0x3FFFC0}));
  EXPECT_EQ(image_word(*image, 0xC), 5u);
  EXPECT_EQ(image_word(*image, 0xC0000000), 0x77u);
}

// Runs only when the build supplies a container path, and checks a real guest image against the
// loader's own results.
TEST(ProgramBinary, BuiltInGuestContainer) {
#ifndef ORNIX_GUEST_CONTAINER_PATH
  GTEST_SKIP() << "no built-in guest container in this tree";
#else
  std::ifstream in(ORNIX_GUEST_CONTAINER_PATH, std::ios::binary);
  ASSERT_TRUE(in) << ORNIX_GUEST_CONTAINER_PATH;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto pb = ProgramBinary::decode(bytes);
  ASSERT_TRUE(pb.ok()) << pb.error().to_string();
  EXPECT_EQ(pb->header.abi_kind, AbiKind::V1Compat);
  EXPECT_EQ(pb->header.abi_version.to_string(), "1.0.0");
  auto user = ElfImage::load(pb->user_elf, kUserAddressLimit);
  auto kernel = ElfImage::load(pb->kernel_elf, kKernelAddressLimit);
  ASSERT_TRUE(user.ok()) << user.error().to_string();
  ASSERT_TRUE(kernel.ok()) << kernel.error().to_string();
  auto image = pb->to_image();
  ASSERT_TRUE(image.ok()) << image.error().to_string();

  // Every loaded word is in the image, the user's winning; then the fixed words.
  auto check_words = [&](const WordMap& words, const WordMap* over) {
    for (const auto& [start, run] : words.runs())
      for (uint64_t k = 0; k < run.words; ++k) {
        const uint32_t addr = uint32_t(start + 4 * k);
        if (over && over->word(addr)) continue;
        if (addr == USER_START_ADDR || addr == SUSPEND_PC_ADDR || addr == SUSPEND_MODE_ADDR) continue;
        ASSERT_EQ(image_word(*image, addr), words.word(addr).value()) << std::hex << addr;
      }
  };
  check_words(user->words, nullptr);
  check_words(kernel->words, &user->words);
  EXPECT_EQ(image_word(*image, USER_START_ADDR), user->entry);
  EXPECT_EQ(image_word(*image, SUSPEND_PC_ADDR), kernel->entry);
  EXPECT_EQ(image_word(*image, SUSPEND_MODE_ADDR), MACHINE_MODE);
  // The first 64 words at 0xFFFF0000 must stay zero.
  for (uint32_t addr = 0xFFFF0000; addr < 0xFFFF0100; addr += 4)
    EXPECT_EQ(image_word(*image, addr), 0u) << "register file word " << std::hex << addr;

  auto id = pb->compute_image_id();
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(id.value(), (SystemState{0, image->image_id()}.digest()));
#endif
}

}  // namespace
}  // namespace ornix
