// The ProgramBinary container ("OXBF", format version 1): an attribute header, the user ELF
// and the kernel ELF, and the initial memory image built from them.
#pragma once

#include <cstdint>
#include <span>

#include "binfmt/memory_image.h"
#include "binfmt/program_binary_header.h"
#include "common/error.h"
#include "core/digest.h"

namespace ornix {

inline constexpr uint32_t kProgramBinaryVersion = 1;
inline constexpr uint32_t kUserAddressLimit = 0xC0000000;    // exclusive
inline constexpr uint32_t kKernelAddressLimit = 0xFFFFFFFF;  // exclusive
inline constexpr uint32_t USER_START_ADDR = 0x00010000;      // holds the user entry point
inline constexpr uint32_t SUSPEND_PC_ADDR = 0xFFFF0210;      // holds the kernel entry point
inline constexpr uint32_t SUSPEND_MODE_ADDR = 0xFFFF0214;    // holds MACHINE_MODE
inline constexpr uint32_t MACHINE_MODE = 1;

struct ProgramBinary {
  ProgramBinaryHeader header;
  std::span<const uint8_t> user_elf;    // views into the container bytes,
  std::span<const uint8_t> kernel_elf;  // which must outlive the ProgramBinary

  // magic, version, header length H, H header bytes, user length U, U user bytes, and the
  // kernel ELF as all remaining bytes.
  static Result<ProgramBinary> decode(std::span<const uint8_t> bytes);

  // Loads both ELF files (user below 0xC0000000, kernel below 0xFFFFFFFF), merges them with the
  // user's words winning, stores the entry points and the machine mode, and builds the image.
  Result<MemoryImage> to_image() const;

  // The program's image id: the digest of the SystemState with pc 0 and the image's root.
  Result<Digest> compute_image_id() const;
};

}  // namespace ornix
