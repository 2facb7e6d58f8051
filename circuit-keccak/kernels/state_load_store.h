// The rows around a permutation: state 1 loads the input state as 100 pieces of 16 bits;
// state 3 packs the permuted state (low halves two rows back, high halves one back) into
// pieces. Both spread the chaining value into the SHA-256 working-variable windows.
#pragma once

#include "circuit-keccak/kernels/components.h"

namespace ornix::circuit::keccak::cpu::step {

// Columns 16..815 as 50 halves of bits holding the chaining halves cv (16 values): d, c, b,
// a at 144..271, h, g, f, e at 400..527, zero elsewhere.
template <class C>
void sha_window(C& c, const typename C::Val* cv) {
  static constexpr int kA[8] = {6, 7, 4, 5, 2, 3, 0, 1};  // halves of H3, H2, H1, H0
  typename C::Val halves[50];
  for (auto& h : halves) h = c.konst(0);
  for (int g = 0; g < 8; ++g) {
    halves[8 + g] = cv[kA[g]];
    halves[24 + g] = cv[8 + kA[g]];
  }
  comp::bit_halves(c, 16, halves, 50);
}

template <class C>
void state_1(C& c) {
  typename C::Val cv[16];
  for (size_t k = 0; k < 16; ++k) cv[k] = c.load(916 + k, 1);
  for (uint32_t k = 0; k < 100; ++k) c.nondet(816 + k, c.extern_state_piece(k));
  sha_window(c, cv);
  comp::run(c, 916, cv, 16);
}

template <class C>
void state_3(C& c) {
  typename C::Val cv[16];
  for (size_t k = 0; k < 16; ++k) cv[k] = c.load(916 + k, 1);
  typename C::Val pieces[100];
  for (size_t lane = 0; lane < 25; ++lane) {
    for (size_t j = 0; j < 4; ++j) {
      const size_t back = j < 2 ? 2 : 1;
      const size_t base = 16 + 32 * lane + 16 * (j % 2);
      typename C::Val bits[16];
      for (size_t i = 0; i < 16; i += 2) {
        bits[i + 1] = c.load(base + i + 1, back);
        bits[i] = c.load(base + i, back);
      }
      pieces[4 * lane + j] = comp::pack16(c, bits);
    }
  }
  sha_window(c, cv);
  comp::run_keep(c, 16, 800);
  comp::run(c, 816, pieces, 100);
  comp::run(c, 916, cv, 16);
}

}  // namespace ornix::circuit::keccak::cpu::step
