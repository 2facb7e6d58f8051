// SHA-256 on bit columns: words held as 32 field values (bit 0 first), the round functions
// as field polynomials in those bits, and the 16-bit half values that enter the sums.
#pragma once

#include "circuit-keccak/kernels/components.h"

namespace ornix::circuit::keccak::cpu::sha {

using F = comp::F;
struct Word {
  F b[32];
};

// lo and hi: the half values sum 2^i x_i over bits 0..15 and 16..31.
inline F lo(const Word& w) { return comp::pack16(w.b); }
inline F hi(const Word& w) { return comp::pack16(w.b + 16); }

// Sigma0, Sigma1 (rotations), sigma0, sigma1 (rotations and a shift), Ch and Maj, bit by bit.
inline Word big_sigma(const Word& x, int r1, int r2, int r3) {
  Word o;
  for (int i = 0; i < 32; ++i) o.b[i] = comp::xor3(x.b[(i + r1) % 32], x.b[(i + r2) % 32], x.b[(i + r3) % 32]);
  return o;
}
inline Word small_sigma(const Word& x, int r1, int r2, int shift) {
  Word o;
  for (int i = 0; i < 32; ++i) {
    const F rot = comp::xor2(x.b[(i + r1) % 32], x.b[(i + r2) % 32]);
    o.b[i] = i + shift < 32 ? comp::xor2(x.b[i + shift], rot) : rot;
  }
  return o;
}
inline Word Sigma0(const Word& a) { return big_sigma(a, 2, 13, 22); }
inline Word Sigma1(const Word& e) { return big_sigma(e, 6, 11, 25); }
inline Word sigma0(const Word& y) { return small_sigma(y, 7, 18, 3); }
inline Word sigma1(const Word& x) { return small_sigma(x, 17, 19, 10); }
inline Word Ch(const Word& e, const Word& f, const Word& g) {
  Word o;
  for (int i = 0; i < 32; ++i) o.b[i] = comp::ch(e.b[i], f.b[i], g.b[i]);
  return o;
}
inline Word Maj(const Word& a, const Word& b, const Word& c) {
  Word o;
  for (int i = 0; i < 32; ++i) o.b[i] = comp::maj(a.b[i], b.b[i], c.b[i]);
  return o;
}

// Reads a word from 32 bit columns; bits in pairs, the odd one first.
template <class C>
Word load_word(C& c, size_t col, size_t back) {
  Word w;
  for (int i = 0; i < 32; i += 2) {
    w.b[i + 1] = c.load(col + i + 1, back);
    w.b[i] = c.load(col + i, back);
  }
  return w;
}

}  // namespace ornix::circuit::keccak::cpu::sha
