// Builders of small ELF files and ProgramBinary containers for the loader tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ornix::testing {

// Little-endian store of v at byte `at`; b must already hold at + 2 bytes.
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}
// The low half goes first, so the bytes of v appear in little-endian order.
inline void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  put32(b, at, uint32_t(v));
  put32(b, at + 4, uint32_t(v >> 32));
}
// Grows b by four bytes, then writes v into them.
inline void append32(std::vector<uint8_t>& b, uint32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}

// One program header and its file bytes; the optional overrides let a test write headers that
// disagree with the data.
struct TestSegment {
  uint32_t vaddr = 0x10000;
  std::vector<uint8_t> data{};        // placed in the file after the program headers
  uint32_t memsz = 0;                 // 0: data.size()
  uint32_t type = 1;
  std::optional<uint32_t> offset{};    // override of the computed file offset
  std::optional<uint32_t> filesz{};    // override of data.size()
  // Needed because memsz 0 already means data.size().
  std::optional<uint32_t> memsz_raw{}; // exact memsz, even 0
};

struct TestElf {
  uint8_t elf_class = 1;  // 1: 32-bit, 2: 64-bit
  uint8_t encoding = 1;   // 1: little-endian
  uint16_t type = 2;
  uint16_t machine = 243;
  uint32_t entry = 0x10000;
  std::vector<TestSegment> segments;
  std::optional<uint16_t> phnum;  // override of segments.size()
};

// A 32-bit (or, with elf_class 2, 64-bit) ELF file: header, program headers, segment data.
inline std::vector<uint8_t> build_elf(const TestElf& e) {
  // A 32-bit ELF header is 52 bytes with 32-byte program headers; a 64-bit one is 64 and 56. The
  // buffer starts zero-filled, header plus table.
  const bool is64 = e.elf_class == 2;
  const size_t eh = is64 ? 64 : 52, ph = is64 ? 56 : 32;
  std::vector<uint8_t> b(eh + ph * e.segments.size());
  // e_ident: magic, class, data encoding, version 1.
  b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
  b[4] = e.elf_class, b[5] = e.encoding, b[6] = 1;
  put16(b, 16, e.type);
  put16(b, 18, e.machine);
  put32(b, 20, 1);
  // The override changes only the count written, not how many headers are built; phnum 3 with one
  // segment gives a table that claims more entries than exist.
  const uint16_t phnum = e.phnum.value_or(uint16_t(e.segments.size()));
  if (is64) {
    put64(b, 24, e.entry);
    // The table offset is the header size when phnum is nonzero, else 0.
    put64(b, 32, phnum ? eh : 0);
    put16(b, 52, uint16_t(eh));
    put16(b, 54, uint16_t(ph));
    put16(b, 56, phnum);
  } else {
    put32(b, 24, e.entry);
    put32(b, 28, phnum ? uint32_t(eh) : 0);
    put16(b, 40, uint16_t(eh));
    put16(b, 42, uint16_t(ph));
    put16(b, 44, phnum);
  }
  for (size_t i = 0; i < e.segments.size(); ++i) {
    const TestSegment& s = e.segments[i];
    // By default the data goes at the current end of b. For a 32-bit file with two segments, the
    // table ends at 52 + 64 = 116, so the first data starts at 116 and the second at 116 plus the
    // first's size.
    const uint32_t offset = s.offset.value_or(uint32_t(b.size()));
    const uint32_t filesz = s.filesz.value_or(uint32_t(s.data.size()));
    // Precedence: memsz_raw, then a nonzero memsz, then data.size().
    const uint32_t memsz = s.memsz_raw.value_or(s.memsz ? s.memsz : uint32_t(s.data.size()));
    const size_t o = eh + i * ph;
    put32(b, o, s.type);
    // p_flags, p_paddr and p_align are left zero in both layouts.
    if (is64) {
      put64(b, o + 8, offset);
      put64(b, o + 16, s.vaddr);
      put64(b, o + 32, filesz);
      put64(b, o + 40, memsz);
    } else {
      put32(b, o + 4, offset);
      put32(b, o + 8, s.vaddr);
      put32(b, o + 16, filesz);
      put32(b, o + 20, memsz);
    }
    // Data is appended in segment order, with no padding or alignment.
    b.insert(b.end(), s.data.begin(), s.data.end());
  }
  return b;
}

// An AbiVersion attribute: kind 0, the ABI kind and the version text.
inline std::vector<uint8_t> abi_attribute(uint8_t abi_kind, const std::string& version) {
  // The version length takes one byte.
  std::vector<uint8_t> a = {0, abi_kind, uint8_t(version.size())};
  a.insert(a.end(), version.begin(), version.end());
  return a;
}

// Header bytes: the attribute count, then each attribute with its length.
inline std::vector<uint8_t> header_bytes(const std::vector<std::vector<uint8_t>>& attrs) {
  std::vector<uint8_t> h;
  // The count, then each attribute preceded by its 32-bit length.
  append32(h, uint32_t(attrs.size()));
  for (const auto& a : attrs) {
    append32(h, uint32_t(a.size()));
    h.insert(h.end(), a.begin(), a.end());
  }
  return h;
}

// Magic, a 32-bit 1, the header's length and bytes, the user part's length and bytes, then the
// kernel bytes with no length, running to the end.
inline std::vector<uint8_t> container(const std::vector<uint8_t>& header, const std::vector<uint8_t>& user,
                                      const std::vector<uint8_t>& kernel) {
  std::vector<uint8_t> c = {'O', 'X', 'B', 'F'};
  append32(c, 1);
  append32(c, uint32_t(header.size()));
  c.insert(c.end(), header.begin(), header.end());
  append32(c, uint32_t(user.size()));
  c.insert(c.end(), user.begin(), user.end());
  c.insert(c.end(), kernel.begin(), kernel.end());
  return c;
}

// Each word as four little-endian bytes, in order.
inline std::vector<uint8_t> le_words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words) append32(b, w);
  return b;
}

}  // namespace ornix::testing
