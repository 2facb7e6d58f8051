// The 256-bit hash value of the system: eight 32-bit words, byte view little-endian per word.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ornix {

struct Digest {
  std::array<uint32_t, 8> words{};

  static constexpr Digest zero() { return Digest{}; }
  static Digest from_bytes(std::span<const uint8_t, 32> bytes) {
    Digest d;
    for (size_t i = 0; i < 8; ++i)
      d.words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                   uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
    return d;
  }
  std::array<uint8_t, 32> bytes() const {
    std::array<uint8_t, 32> out;
    for (size_t i = 0; i < 8; ++i)
      for (size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(words[i] >> (8 * j));
    return out;
  }

  // 64 lower-case hexadecimal digits of the byte view, no prefix.
  std::string to_hex() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s(64, '0');
    auto b = bytes();
    for (size_t i = 0; i < 32; ++i) {
      s[2 * i] = kHex[b[i] >> 4];
      s[2 * i + 1] = kHex[b[i] & 0xF];
    }
    return s;
  }
  // The debugging form: "Digest(<hex>)".
  std::string debug_string() const { return "Digest(" + to_hex() + ")"; }

  bool operator==(const Digest&) const = default;
  auto operator<=>(const Digest&) const = default;
};

static_assert(sizeof(Digest) == 32);

// The display form, written as one piece: width and fill requests of the stream are ignored.
inline std::ostream& operator<<(std::ostream& os, const Digest& d) {
  const std::string hex = d.to_hex();
  os.width(0);
  return os.write(hex.data(), static_cast<std::streamsize>(hex.size()));
}

// Exactly eight words make a digest (w0 ... w7 in order). Any other length is handed back
// unchanged, for the caller to report as it sees fit.
inline std::variant<Digest, std::vector<uint32_t>> digest_from_words(std::vector<uint32_t> words) {
  if (words.size() != 8) return words;
  Digest d;
  for (size_t i = 0; i < 8; ++i) d.words[i] = words[i];
  return d;
}

}  // namespace ornix
