// Registers and readers over the one-row global buffer, addressed by column: the digests and
// flags that the control cycles compare with or hand to the host. A 256-bit value takes 16
// columns, word i's low half at base + 2i and its high half at base + 2i + 1.
#pragma once

#include <array>
#include <cstdint>

#include "circuit-rv32im/components/registers.h"

namespace ornix::circuit::rv32im_v2::components {

// Global columns the control cycles use.
namespace global_col {
inline constexpr uint16_t kInputDigest = 0;
inline constexpr uint16_t kTerminated = 16;
inline constexpr uint16_t kOutputDigest = 17;
inline constexpr uint16_t kNonce = 33;
inline constexpr uint16_t kCycleThreshold = 53;
inline constexpr uint16_t kStartRoot = 54;
inline constexpr uint16_t kEndRoot = 70;
inline constexpr uint16_t kExitCode = 86;
}  // namespace global_col

// Checked: value - cell, as a data register.
template <class X>
ValOf<X> exec_GlobalReg(X& x, const ValOf<X>& v, uint16_t column) {
  const ValOf<X> r = x.global_nondet(column, x.hint(v));
  x.eqz(v - r, kRegLoc);
  return r;
}

template <class X>
void exec_GlobalDigestReg(X& x, const std::array<ValU32Struct<ValOf<X>>, 8>& words, uint16_t base) {
  for (uint16_t i = 0; i < 8; ++i) {
    exec_GlobalReg(x, words[i].low, base + 2 * i);
    exec_GlobalReg(x, words[i].high, base + 2 * i + 1);
  }
}

template <class X>
std::array<ValU32Struct<ValOf<X>>, 8> global_U32x8(X& x, uint16_t base) {
  std::array<ValU32Struct<ValOf<X>>, 8> out;
  for (uint16_t i = 0; i < 8; ++i) out[i] = {x.global(base + 2 * i), x.global(base + 2 * i + 1)};
  return out;
}

}  // namespace ornix::circuit::rv32im_v2::components
