/*
 * Parses decimal or "0x" hexadecimal text into a 32-byte big-endian value. Decimal text is
 * accumulated digit by digit into a byte array; hexadecimal is decoded pair by pair into the tail
 * of a zeroed buffer.
 */
#include "groth16/src/types/u256_text.h"

#include <array>

#include "common/hex_digit.h"

namespace ornix::groth16 {
namespace {

Error conversion_failed() { return Error("conversion from u256 failed"); }

}  // namespace

Result<Bytes> u256_from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0 || hex.size() > 64) return conversion_failed();
  Bytes out(32, 0);
  // Short input is right-aligned: "0a0b" gives start 30, and bytes 30 and 31 become 0x0a and 0x0b.
  const size_t start = 32 - hex.size() / 2;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_digit_value(hex[i]), lo = hex_digit_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return conversion_failed();
    out[start + i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

Result<Bytes> u256_from_text(std::string_view text) {
  if (text.starts_with("0x")) return u256_from_hex(text.substr(2));
  // A "-" followed by "+" is kept and then refused as a non-digit, as is a lone "-".
  if (text.size() >= 2 && text[0] == '-' && text[1] != '+')
    text.remove_prefix(1);
  else if (text.size() == 1 && text[0] == '-')
    text.remove_prefix(1);
  if (!text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '+')) text.remove_prefix(1);
  // The first character must be a digit, so "_" can only come after one.
  if (text.empty() || text[0] < '0' || text[0] > '9') return conversion_failed();
  // Big-endian bytes, multiplied by ten per digit; a carry out of 32 bytes is an overflow.
  std::array<uint32_t, 32> v{};
  for (char c : text) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return conversion_failed();
    uint32_t carry = static_cast<uint32_t>(c - '0');
    for (size_t i = 32; i-- > 0;) {
      // Trace "300": after '3' byte 31 is 3, after '0' it is 30, after the last '0' it is 300 =
      // 0x12c, so byte 31 becomes 0x2c and 1 carries into byte 30.
      const uint32_t s = v[i] * 10 + carry;
      v[i] = s & 0xff;
      carry = s >> 8;
    }
    // A carry left after byte 0 means the value reached 2^256.
    if (carry != 0) return conversion_failed();
  }
  return Bytes(v.begin(), v.end());
}

}  // namespace ornix::groth16
