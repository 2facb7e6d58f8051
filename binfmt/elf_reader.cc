/*
 * Parses the ELF identification, the file header fields the loader needs and the program header
 * table, for 32-bit and 64-bit little-endian files. A private cursor reads little-endian integers
 * at byte offsets, and each read follows a bounds check on the whole header or table it falls in.
 * When e_phnum holds the escape value, the count is taken from section header 0. A file with no
 * program header table still parses, with has_program_headers left false.
 */
#include "binfmt/elf_reader.h"

#include <string>

namespace ornix {
namespace {

constexpr uint16_t kPnXnum = 0xFFFF;  // the real count is in section header 0

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  // Builds little-endian values from single bytes, each wider read from two narrower ones; there
  // is no bounds check here, so callers check with fits first.
  uint16_t u16(uint64_t off) const { return uint16_t(data_[off] | data_[off + 1] << 8); }
  uint32_t u32(uint64_t off) const { return uint32_t(u16(off)) | uint32_t(u16(off + 2)) << 16; }
  uint64_t u64(uint64_t off) const { return uint64_t(u32(off)) | uint64_t(u32(off + 4)) << 32; }
  uint64_t addr(uint64_t off, bool is_64) const { return is_64 ? u64(off) : u32(off); }
  // [off, off + len) lies inside the data; computed without wrap-around.
  bool fits(uint64_t off, uint64_t len) const { return off <= data_.size() && len <= data_.size() - off; }

 private:
  std::span<const uint8_t> data_;
};

}  // namespace

Result<ElfFile> read_elf(std::span<const uint8_t> data) {
  const Cursor c(data);
  if (data.size() < 16) return Error("file too short for the ELF identification");
  if (data[0] != 0x7F || data[1] != 'E' || data[2] != 'L' || data[3] != 'F') return Error("bad ELF magic");
  ElfFile f;
  switch (data[4]) {
    case 1: f.is_64 = false; break;
    case 2: f.is_64 = true; break;
    default: return Error("invalid ELF class " + std::to_string(data[4]));
  }
  if (data[5] != 1) return Error("not a little-endian ELF file");

  const uint64_t header_size = f.is_64 ? 64 : 52;
  if (!c.fits(0, header_size)) return Error("file too short for the ELF header");
  f.e_type = c.u16(16);
  f.e_machine = c.u16(18);
  f.e_entry = c.addr(24, f.is_64);
  const uint64_t phoff = f.is_64 ? c.u64(32) : c.u32(28);
  const uint64_t shoff = f.is_64 ? c.u64(40) : c.u32(32);
  const uint64_t at = f.is_64 ? 54 : 42;  // e_phentsize, e_phnum, e_shentsize follow
  const uint16_t phentsize = c.u16(at);
  uint64_t phnum = c.u16(at + 2);
  const uint16_t shentsize = c.u16(at + 4);

  if (phnum == kPnXnum) {
    // The count does not fit in e_phnum: it is sh_info of section header 0.
    const uint64_t sh_min = f.is_64 ? 64 : 40;
    if (shoff == 0 || shentsize < sh_min || !c.fits(shoff, sh_min))
      return Error("program header count escapes to a missing section header");
    // sh_info sits at offset 28 in a 32-bit section header and 44 in a 64-bit one, both inside the
    // minimum header size that fits checked above.
    phnum = c.u32(shoff + (f.is_64 ? 44 : 28));
  }
  if (phoff == 0 || phnum == 0) return f;  // no program header table

  const uint64_t entsize = f.is_64 ? 56 : 32;
  if (phentsize != entsize) return Error("unexpected program header entry size " + std::to_string(phentsize));
  // Comparing phnum with data.size() / entsize first keeps phnum * entsize from overflowing before
  // fits is asked; e.g. 1000 entries of 32 bytes need 32000 bytes from phoff.
  if (phnum > data.size() / entsize || !c.fits(phoff, phnum * entsize))
    return Error("program header table lies outside the file");

  f.has_program_headers = true;
  f.program_headers.reserve(phnum);
  for (uint64_t i = 0; i < phnum; ++i) {
    const uint64_t o = phoff + i * entsize;
    ElfProgramHeader ph;
    ph.p_type = c.u32(o);
    if (f.is_64) {
      ph.p_offset = c.u64(o + 8);
      ph.p_vaddr = c.u64(o + 16);
      ph.p_filesz = c.u64(o + 32);
      ph.p_memsz = c.u64(o + 40);
    } else {
      ph.p_offset = c.u32(o + 4);
      ph.p_vaddr = c.u32(o + 8);
      ph.p_filesz = c.u32(o + 16);
      ph.p_memsz = c.u32(o + 20);
    }
    f.program_headers.push_back(ph);
  }
  return f;
}

}  // namespace ornix
