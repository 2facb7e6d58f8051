/*
 * Builds, on first call, a 65536-entry table of 16-bit bit reversals, kept in one function-local
 * static shared by all callers.
 */
#include "zkp/core/ntt/bit_reverse.h"

#include <memory>

namespace ornix {

const uint16_t* bit_reverse_table16() {
  static const std::unique_ptr<uint16_t[]> table = [] {
    auto t = std::make_unique<uint16_t[]>(1 << 16);
    for (uint32_t i = 0; i < (1u << 16); ++i) {
      uint32_t r = 0;
      for (uint32_t b = 0; b < 16; ++b) r |= ((i >> b) & 1) << (15 - b);
      t[i] = static_cast<uint16_t>(r);
    }
    return t;
  }();
  return table.get();
}

}  // namespace ornix
