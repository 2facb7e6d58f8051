// A small strict reader of little-endian ELF files: identification, file header and the
// program header table, for 32-bit and 64-bit classes. Every field read lies inside the data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace ornix {

struct ElfProgramHeader {
  uint32_t p_type = 0;
  uint64_t p_offset = 0;
  uint64_t p_vaddr = 0;
  uint64_t p_filesz = 0;
  uint64_t p_memsz = 0;
};

struct ElfFile {
  bool is_64 = false;
  uint16_t e_type = 0;
  uint16_t e_machine = 0;
  uint64_t e_entry = 0;
  bool has_program_headers = false;
  // Table order; empty when the file has no program header table.
  std::vector<ElfProgramHeader> program_headers;
};

// Fails with the reader's own text when the identification is not that of a little-endian
// ELF file or a header or table does not fit in the data.
Result<ElfFile> read_elf(std::span<const uint8_t> data);

}  // namespace ornix
