// Bit reversal of indices: rev_bits(i) reverses the `bits` low bits of i (rev_0(i) = 0).
#pragma once

#include <cstdint>

namespace ornix {

// The 16-bit reversal table, built once on first use.
const uint16_t* bit_reverse_table16();

inline uint32_t bit_reverse32(uint32_t i) {
  const uint16_t* t = bit_reverse_table16();
  return static_cast<uint32_t>(t[i & 0xFFFF]) << 16 | t[i >> 16];
}

inline uint32_t bit_reverse(uint32_t i, uint32_t bits) {
  return bits == 0 ? 0 : bit_reverse32(i) >> (32 - bits);
}

}  // namespace ornix
