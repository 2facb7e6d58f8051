// The to-guest buffer of a syscall is words; the guest sees its bytes little-endian.
#pragma once

#include <cstdint>
#include <span>

namespace ornix {

inline void put_guest_bytes(std::span<uint32_t> words, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    words[i / 4] |= uint32_t{bytes[i]} << (8 * (i % 4));
}

inline void get_guest_bytes(std::span<const uint32_t> words, std::span<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
}

}  // namespace ornix
