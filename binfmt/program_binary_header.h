// The attribute header of a ProgramBinary container; its one required attribute is the
// AbiVersion (an ABI kind and a semantic version).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/semver.h"
#include "common/error.h"

namespace ornix {

enum class AbiKind : uint32_t { V1Compat = 0, Linux = 1 };

// "V1Compat" or "Linux".
std::string_view abi_kind_name(AbiKind kind);

struct ProgramBinaryHeader {
  AbiKind abi_kind = AbiKind::V1Compat;
  SemVer abi_version;

  // Decodes exactly the header bytes: a u32 attribute count, then each attribute as a u32
  // length and its bytes. Attributes that do not decode as an AbiVersion are skipped.
  static Result<ProgramBinaryHeader> decode(std::span<const uint8_t> bytes);
};

}  // namespace ornix
