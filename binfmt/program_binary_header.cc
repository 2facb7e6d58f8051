#include "binfmt/program_binary_header.h"

#include <optional>
#include <string>

#include "common/utf8.h"

namespace ornix {
namespace {

constexpr uint64_t kAttrAbiVersion = 0;

Error header_short() { return Error("unexpected end of file").with_context("Malformed ProgramBinaryHeader"); }

uint32_t read_u32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Unsigned LEB128 of at most `max_bytes` bytes whose last byte holds at most the bits that
// remain; advances `at`. Nothing on a number that runs past the data or its byte limit.
std::optional<uint64_t> read_leb128(std::span<const uint8_t> b, size_t& at, unsigned max_bytes, unsigned bits) {
  uint64_t v = 0;
  for (unsigned i = 0; i < max_bytes; ++i) {
    if (at >= b.size()) return std::nullopt;
    const uint8_t byte = b[at++];
    if (i == max_bytes - 1) {
      // The last allowed byte: no continuation and no bits beyond the number's width.
      const unsigned left = bits - 7 * i;
      if (byte >> left) return std::nullopt;
    }
    v |= uint64_t(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return v;
  }
  return std::nullopt;
}

// One attribute; nothing when it is not a well-formed AbiVersion.
std::optional<ProgramBinaryHeader> decode_attribute(std::span<const uint8_t> b) {
  size_t at = 0;
  auto kind = read_leb128(b, at, 5, 32);
  if (!kind || *kind != kAttrAbiVersion) return std::nullopt;
  auto abi = read_leb128(b, at, 5, 32);
  if (!abi || *abi > 1) return std::nullopt;
  auto len = read_leb128(b, at, 10, 64);
  if (!len || *len > b.size() - at) return std::nullopt;
  auto text = b.subspan(at, static_cast<size_t>(*len));
  if (!is_valid_utf8(text)) return std::nullopt;
  auto version = SemVer::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!version.ok()) return std::nullopt;
  // Bytes after the text are ignored.
  return ProgramBinaryHeader{static_cast<AbiKind>(*abi), std::move(version).value()};
}

}  // namespace

std::string_view abi_kind_name(AbiKind kind) {
  switch (kind) {
    case AbiKind::V1Compat:
      return "V1Compat";
    case AbiKind::Linux:
      return "Linux";
  }
  return "Unknown";
}

Result<ProgramBinaryHeader> ProgramBinaryHeader::decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return header_short();
  const uint32_t count = read_u32(bytes, 0);
  size_t at = 4;
  std::optional<ProgramBinaryHeader> found;
  bool duplicate = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < 4) return header_short();
    const uint32_t len = read_u32(bytes, at);
    at += 4;
    if (bytes.size() - at < len) return header_short();
    auto attr = decode_attribute(bytes.subspan(at, len));
    at += len;
    if (attr) {
      if (found) duplicate = true;
      found = std::move(attr);
    }
  }
  if (at != bytes.size()) return Error("Malformed ProgramBinaryHeader: trailing bytes");
  if (!found) return Error("ProgramBinary header missing AbiVersion");
  if (duplicate) return Error("Malformed ProgramBinaryHeader: duplicate attributes");
  return std::move(*found);
}

}  // namespace ornix
