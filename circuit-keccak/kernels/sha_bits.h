// SHA-256 on bit columns: words held as 32 field values (bit 0 first), the round functions
// as field polynomials in those bits, and the 16-bit half values that enter the sums.
#pragma once

#include "circuit-keccak/kernels/components.h"

namespace ornix::circuit::keccak::cpu::sha {

template <class V>
struct Word {
  V b[32];
};

// lo and hi: the half values sum 2^i x_i over bits 0..15 and 16..31.
template <class C, class V>
V lo(C& c, const Word<V>& w) {
  return comp::pack16(c, w.b);
}
template <class C, class V>
V hi(C& c, const Word<V>& w) {
  return comp::pack16(c, w.b + 16);
}

// Sigma0, Sigma1 (rotations), sigma0, sigma1 (rotations and a shift), Ch and Maj, bit by bit.
template <class C, class V>
Word<V> big_sigma(C& c, const Word<V>& x, int r1, int r2, int r3) {
  Word<V> o;
  for (int i = 0; i < 32; ++i) o.b[i] = comp::xor3(c, x.b[(i + r1) % 32], x.b[(i + r2) % 32], x.b[(i + r3) % 32]);
  return o;
}
template <class C, class V>
Word<V> small_sigma(C& c, const Word<V>& x, int r1, int r2, int shift) {
  Word<V> o;
  for (int i = 0; i < 32; ++i) {
    const V rot = comp::xor2(c, x.b[(i + r1) % 32], x.b[(i + r2) % 32]);
    o.b[i] = i + shift < 32 ? comp::xor2(c, x.b[i + shift], rot) : rot;
  }
  return o;
}
template <class C, class V>
Word<V> Sigma0(C& c, const Word<V>& a) {
  return big_sigma(c, a, 2, 13, 22);
}
template <class C, class V>
Word<V> Sigma1(C& c, const Word<V>& e) {
  return big_sigma(c, e, 6, 11, 25);
}
template <class C, class V>
Word<V> sigma0(C& c, const Word<V>& y) {
  return small_sigma(c, y, 7, 18, 3);
}
template <class C, class V>
Word<V> sigma1(C& c, const Word<V>& x) {
  return small_sigma(c, x, 17, 19, 10);
}
template <class C, class V>
Word<V> Ch(C& c, const Word<V>& e, const Word<V>& f, const Word<V>& g) {
  Word<V> o;
  for (int i = 0; i < 32; ++i) o.b[i] = comp::ch(c, e.b[i], f.b[i], g.b[i]);
  return o;
}
template <class C, class V>
Word<V> Maj(C& c, const Word<V>& a, const Word<V>& b, const Word<V>& d) {
  Word<V> o;
  for (int i = 0; i < 32; ++i) o.b[i] = comp::maj(c, a.b[i], b.b[i], d.b[i]);
  return o;
}

// Reads a word from 32 bit columns; bits in pairs, the odd one first.
template <class C>
Word<typename C::Val> load_word(C& c, size_t col, size_t back) {
  Word<typename C::Val> w;
  for (int i = 0; i < 32; i += 2) {
    w.b[i + 1] = c.load(col + i + 1, back);
    w.b[i] = c.load(col + i, back);
  }
  return w;
}

}  // namespace ornix::circuit::keccak::cpu::sha
