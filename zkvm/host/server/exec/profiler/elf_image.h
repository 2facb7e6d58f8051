// The guest ELF as the profiler reads it: program headers, the static symbol table and the
// debugging sections (decompressed when stored compressed).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "zkvm/host/server/exec/profiler/frame.h"

typedef struct Elf Elf;

namespace ornix::profiler {

struct LoadSegment {
  uint64_t vaddr = 0;
  uint64_t memsz = 0;
  uint64_t offset = 0;
};

class ElfImage {
 public:
  // Parses a copy of `bytes`; fails when they are not an ELF image.
  static Result<std::unique_ptr<ElfImage>> open(std::span<const uint8_t> bytes);
  ~ElfImage();
  ElfImage(const ElfImage&) = delete;
  ElfImage& operator=(const ElfImage&) = delete;

  bool little_endian() const { return little_endian_; }
  bool is_64() const { return is_64_; }
  uint16_t machine() const { return machine_; }

  // The PT_LOAD program headers, in table order.
  Result<std::vector<LoadSegment>> load_segments() const;

  // The contents of the section with this standard name, decompressed; empty when the
  // section is missing, has no contents or cannot be read or decompressed.
  std::vector<uint8_t> section_contents(std::string_view name) const;

  // The STT_FUNC symbols of the static symbol table, address to full demangled name; the
  // last symbol in table order names an address. Empty without a static symbol table; fails
  // when the table, its string table or a function's name cannot be read or is not UTF-8.
  Result<FunctionTable> function_symbols() const;

 private:
  ElfImage() = default;

  std::vector<char> bytes_;
  Elf* elf_ = nullptr;
  bool little_endian_ = true;
  bool is_64_ = false;
  uint16_t machine_ = 0;
};

}  // namespace ornix::profiler
