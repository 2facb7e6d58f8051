// State 2: one half of every lane of the input state as 800 bits (column 13 selects the
// half), from the pieces of the previous row; pieces and chaining value are carried.
#pragma once

#include "circuit-keccak/kernels/components.h"

namespace ornix::circuit::keccak::cpu::step {

template <class C>
void state_2(C& c) {
  typename C::Val w[100];
  for (size_t n = 0; n < 100; ++n) w[n] = c.load(816 + n, 1);
  const auto s = c.load(13, 0);
  typename C::Val u[50];
  for (size_t j = 0; j < 50; ++j) {
    const size_t k = j / 2, h = j % 2;
    u[j] = (c.konst(1) - s) * w[4 * k + h] + s * w[4 * k + h + 2];
  }
  comp::bit_halves(c, 16, u, 50);
  comp::run_keep(c, 16, 800);
  comp::run(c, 816, w, 100);
  comp::run_carried(c, 916, 16);
}

}  // namespace ornix::circuit::keccak::cpu::step
