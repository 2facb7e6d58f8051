// State 10: the end of a SHA-256 block. The chaining value (previous row, 916..931) gains
// the block's working variables a..h (previous row's a and e windows); the sums, with three
// carry bits per half at 939..986, replace the working words as bits and the chaining value
// as halves.
#pragma once

#include "circuit-keccak/kernels/sha_bits.h"

namespace ornix::circuit::keccak::cpu::step {

template <class C>
void state_10(C& c) {
  using Word = sha::Word<typename C::Val>;
  // Bit columns of a, b, c, d, e, f, g, h: the last four rounds' words of each window.
  static constexpr size_t kBase[8] = {240, 208, 176, 144, 496, 464, 432, 400};
  Word prev[8], sum[8];
  for (int g = 0; g < 8; ++g) prev[g] = sha::load_word(c, kBase[g], 1);
  for (int g = 0; g < 8; ++g) {
    const auto lo = sha::lo(c, prev[g]) + c.load(916 + 2 * size_t(g), 1);
    const auto hi = sha::hi(c, prev[g]) + c.load(917 + 2 * size_t(g), 1);
    comp::add32_carry3(c, 939 + 6 * size_t(g), kBase[g], lo, hi, sum[g].b);
  }
  comp::run_zero(c, 16, 128);
  comp::run_keep(c, 144, 128);
  comp::run_zero(c, 272, 128);
  comp::run_keep(c, 400, 128);
  comp::run_zero(c, 528, 288);
  comp::run_carried(c, 816, 100);
  for (int g = 0; g < 8; ++g) {
    c.store(916 + 2 * size_t(g), sha::lo(c, sum[g]));
    c.store(917 + 2 * size_t(g), sha::hi(c, sum[g]));
  }
}

}  // namespace ornix::circuit::keccak::cpu::step
