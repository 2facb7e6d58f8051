/*
 * Renders a tag for messages: its bytes as text when they form valid UTF-8, otherwise each byte as
 * two lowercase hex digits, high nibble first.
 */
#include "zkp/verify/protocol_info.h"

#include "common/utf8.h"

namespace ornix {

std::string ProtocolInfo::to_string() const {
  if (is_valid_utf8(std::span<const uint8_t>(bytes))) return std::string(bytes.begin(), bytes.end());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "0x";
  for (uint8_t b : bytes) {
    s.push_back(kHex[b >> 4]);
    s.push_back(kHex[b & 0xF]);
  }
  return s;
}

}  // namespace ornix
