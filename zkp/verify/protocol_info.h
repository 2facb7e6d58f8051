// A 16-byte ASCII tag padded with '_' that names a proof system or a circuit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ornix {

struct ProtocolInfo {
  std::array<uint8_t, 16> bytes{};

  constexpr ProtocolInfo() = default;
  constexpr explicit ProtocolInfo(const std::array<uint8_t, 16>& b) : bytes(b) {}
  // From a literal of exactly 16 characters, e.g. ProtocolInfo("KECCAK:v1_______").
  consteval explicit ProtocolInfo(const char (&text)[17]) {
    for (size_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  }

  // The tag as text when its bytes are valid UTF-8, else "0x" and 32 hexadecimal digits.
  std::string to_string() const;

  bool operator==(const ProtocolInfo&) const = default;
};

}  // namespace ornix
