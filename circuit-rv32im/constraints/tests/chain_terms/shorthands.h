// Shorthands of the ordinary instruction arms' terms: columns read as bits of a number and
// the cycle inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zkp/prove/tests/chain_terms/explicit_terms.h"
#include "zkp/prove/tests/chain_terms/term_forms.h"

namespace ornix::chain_terms::rv32im {

// `count` consecutive data columns from `first` read as the bits of a number, lowest first.
inline Fp bits_value(const Cells& c, size_t first, unsigned count, size_t back = 0) {
  Fp v;
  for (unsigned i = 0; i < count; ++i) v += Cells::pow2(i) * c.data(first + i, back);
  return v;
}
inline Fp half(const Cells& c, size_t first) { return bits_value(c, first, 16); }
inline Fp byte(const Cells& c, size_t first) { return bits_value(c, first, 8); }
// -v as a field element.
inline Fp neg(uint32_t v) { return -Fp(v); }

// The cycle inputs: the previous row's output registers, (0, 0, 0, 1) on the first cycle.
inline Fp pc_lo(const Cells& c) { return (Fp(1) - c.data(18)) * c.data(14, 1); }
inline Fp pc_hi(const Cells& c) { return (Fp(1) - c.data(18)) * c.data(15, 1); }
inline Fp cycle_state(const Cells& c) { return (Fp(1) - c.data(18)) * c.data(16, 1); }
inline Fp mode(const Cells& c) { return (Fp(1) - c.data(18)) * c.data(17, 1) + c.data(18); }

}  // namespace ornix::chain_terms::rv32im
