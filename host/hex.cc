/*
 * Converts 32-byte values to and from hexadecimal for the report lines. Bytes become two
 * lower-case digits each, digest words eight digits each, and 64 characters of text become 32
 * bytes again.
 */
#include "host/hex.h"

#include "common/hex_digit.h"


namespace ornix {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

std::string hex_lower_32_bytes(const std::array<uint8_t, 32>& bytes) {
  std::string s(64, '0');
  for (size_t i = 0; i < 32; ++i) {
    s[2 * i] = kDigits[bytes[i] >> 4];
    s[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return s;
}

std::string image_id_hex_words(const Digest& id) {
  std::string s;
  s.reserve(64);
  // Shifts from 28 down to 0 emit the top nibble first, so the word 0x1a2b3c4d gives "1a2b3c4d".
  for (uint32_t w : id.words)
    for (int shift = 28; shift >= 0; shift -= 4) s.push_back(kDigits[(w >> shift) & 0xF]);
  return s;
}

std::optional<std::array<uint8_t, 32>> decode_hex_32(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::array<uint8_t, 32> out{};
  for (size_t i = 0; i < 32; ++i) {
    const char a = text[2 * i];
    const char b = text[2 * i + 1];
    const int lo = hex_digit_value(b);
    if (lo < 0) return std::nullopt;
    // A '+' in the first position makes the pair one digit, so "+a" gives 0x0a.
    if (a == '+') {
      out[i] = static_cast<uint8_t>(lo);
      continue;
    }
    const int hi = hex_digit_value(a);
    if (hi < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

}  // namespace ornix
