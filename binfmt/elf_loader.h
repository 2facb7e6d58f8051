// Loading one RV32 executable ELF file into guest words, with the loader's checks.
#pragma once

#include <cstdint>
#include <span>

#include "binfmt/word_map.h"
#include "common/error.h"

namespace ornix {

inline constexpr uint16_t kElfMachineRiscv = 243;
inline constexpr uint16_t kElfTypeExecutable = 2;
inline constexpr uint32_t kElfLoadable = 1;
inline constexpr size_t kMaxProgramHeaders = 256;

struct ElfImage {
  // Byte address (multiple of 4) to word; zero-filled tails of segments are stored too, as
  // runs, since they replace words of earlier segments.
  WordMap words;
  uint32_t entry = 0;

  // Loads `elf` (which must outlive the image: the words point into it) with every address
  // below `limit` (exclusive). Sizes and offsets are summed in 64 bits; a huge zero-filled
  // segment costs one run.
  static Result<ElfImage> load(std::span<const uint8_t> elf, uint32_t limit);
};

}  // namespace ornix
