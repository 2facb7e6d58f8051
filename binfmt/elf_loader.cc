#include "binfmt/elf_loader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "binfmt/elf_reader.h"

namespace ornix {
namespace {

std::string hex8(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08llx", static_cast<unsigned long long>(v));
  return buf;
}

constexpr uint64_t kNone = UINT64_MAX;

// Adds one loadable segment. The checks are those of a word-by-word walk (i = 0, 4, ... while
// i < p_memsz: address range, then file bytes when i < p_filesz), evaluated in closed form so
// that a segment of gigabytes costs no time; the first failing word decides the error.
Status load_segment(const ElfProgramHeader& ph, std::span<const uint8_t> elf, uint32_t limit, WordMap& words) {
  if (ph.p_filesz >= limit) return Error("Invalid segment file_size");
  if (ph.p_memsz >= limit) return Error("Invalid segment mem_size");
  if (ph.p_vaddr % 4 != 0) return Error("vaddr " + hex8(ph.p_vaddr) + " is unaligned");
  if (ph.p_memsz == 0) return {};

  const uint64_t last_i = (ph.p_memsz - 1) & ~uint64_t(3);  // offset of the last word

  // First word whose address a = vaddr + i is at or past the limit (limit <= 0xFFFFFFFF, so
  // every address that passes 0xFFFFFFFF is also past the limit).
  uint64_t i_addr = kNone;
  if (ph.p_vaddr >= limit) {
    i_addr = 0;
  } else {
    const uint64_t first = (uint64_t(limit) - ph.p_vaddr + 3) & ~uint64_t(3);
    if (first <= last_i) i_addr = first;
  }

  // First word read from the file whose bytes do not all lie inside it.
  uint64_t i_off = kNone;
  if (ph.p_filesz > 0) {
    const uint64_t last_file_i = std::min(last_i, (ph.p_filesz - 1) & ~uint64_t(3));
    uint64_t first = kNone;
    if (ph.p_offset >= elf.size()) first = 0;
    else if (ph.p_filesz > elf.size() - ph.p_offset) first = (elf.size() - ph.p_offset) & ~uint64_t(3);
    if (first != kNone && first <= last_file_i) i_off = first;
  }

  if (i_addr != kNone && (i_off == kNone || i_addr <= i_off)) {
    const uint64_t a = ph.p_vaddr + i_addr;
    if (a > 0xFFFFFFFFull) return Error("Invalid segment vaddr");
    return Error("Address [0x" + hex8(a) + "] exceeds maximum address for guest programs [0x" + hex8(limit) + "]");
  }
  if (i_off != kNone) return Error("Invalid segment offset");

  const uint64_t n_words = last_i / 4 + 1;
  const uint64_t src_len = std::min(ph.p_filesz, 4 * n_words);
  words.insert(static_cast<uint32_t>(ph.p_vaddr), n_words, src_len ? elf.data() + ph.p_offset : nullptr, src_len);
  return {};
}

}  // namespace

Result<ElfImage> ElfImage::load(std::span<const uint8_t> elf, uint32_t limit) {
  auto parsed = read_elf(elf);
  if (!parsed.ok()) return Error("Elf parse error: " + parsed.error().message());
  const ElfFile& f = parsed.value();
  if (f.is_64) return Error("Not a 32-bit ELF");
  if (f.e_machine != kElfMachineRiscv) return Error("Invalid machine type, must be RISC-V");
  if (f.e_type != kElfTypeExecutable) return Error("Invalid ELF type, must be executable");
  if (f.e_entry % 4 != 0 || f.e_entry >= limit) return Error("Invalid entrypoint");
  if (!f.has_program_headers) return Error("Missing segment table");
  if (f.program_headers.size() > kMaxProgramHeaders) return Error("Too many program headers");

  ElfImage image;
  image.entry = static_cast<uint32_t>(f.e_entry);
  for (const ElfProgramHeader& ph : f.program_headers) {
    if (ph.p_type != kElfLoadable) continue;
    ORNIX_TRY(load_segment(ph, elf, limit, image.words));
  }
  return image;
}

}  // namespace ornix
