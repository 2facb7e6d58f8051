// The small vocabulary in which the Keccak rows are written: field forms of the bitwise
// functions, and gadgets that store a group of cells (bits, one-hots, zero tests, 32-bit
// sums with 3-bit carries, runs of columns). Gadgets are templates over a context C with
// load(col, back), store(col, value) and put(col, value) (store, then read back), so that
// the witness runs them on a row and a term emitter can run them over the same columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/fp.h"

namespace ornix::circuit::keccak::cpu::comp {

using F = ornix::Fp;

inline constexpr F kTwo = F(2);
inline constexpr F k65536 = F(65536);

// Powers 2^0 .. 2^15 in Montgomery form.
inline constexpr std::array<F, 16> kPow2 = [] {
  std::array<F, 16> t{};
  for (uint32_t i = 0; i < 16; ++i) t[i] = F(1u << i);
  return t;
}();

// Bit i of the canonical value of v, as the field value 0 or 1.
inline F bit_of(F v, unsigned i) { return F((v.as_u32() >> i) & 1); }
inline F from_bool(bool b) { return b ? F::one() : F(); }
// The guard of every arm: the canonical value is neither 0 nor p.
inline bool nonzero(F v) { return v.as_u32() != 0; }

// Multilinear forms: on bits they are the boolean functions, on other values exactly these
// polynomials.
inline F xor2(F a, F b) { return a + b - kTwo * a * b; }
inline F xor3(F a, F b, F c) { return xor2(a, xor2(b, c)); }
inline F chi(F a, F u, F w) { return xor2(a, (F::one() - u) * w); }
inline F ch(F e, F f, F g) { return e * f + (F::one() - e) * g; }
inline F maj(F a, F b, F c) { return a * b + a * c + b * c - kTwo * a * b * c; }

// The witness of the parity cubic: the low bit of the canonical sum of five bits.
inline F parity_bit(F sum) { return F(sum.as_u32() & 1); }

// The 16-bit packing sum 2^0 b_0 + ... + 2^15 b_15 of bit values.
inline F pack16(const F* bits) {
  F acc = bits[0];
  for (unsigned i = 1; i < 16; ++i) acc += bits[i] * kPow2[i];
  return acc;
}

// Stores the 16 low bits of the canonical value of v into col .. col + 15; with `out` set,
// each bit is read back into it.
template <class C>
void bits16(C& c, size_t col, F v, F* out) {
  const uint32_t x = v.as_u32();
  for (unsigned i = 0; i < 16; ++i) {
    const F b = F((x >> i) & 1);
    if (out)
      out[i] = c.put(col + i, b);
    else
      c.store(col + i, b);
  }
}

// One-hot of x over n cells from col: cell i holds 1 when x - i is zero. Read back into out.
template <class C>
void one_hot(C& c, size_t col, size_t n, F x, F* out) {
  for (size_t i = 0; i < n; ++i) out[i] = c.put(col + i, from_bool((F(uint32_t(i)) - x).raw() == 0));
}

// Zero test of d: flag (read back and returned) and inverse (0 for d = 0).
template <class C>
F zero_test(C& c, size_t flag_col, size_t inv_col, F d) {
  c.store(flag_col, from_bool(d.raw() == 0));
  const F flag = c.load(flag_col, 0);
  c.store(inv_col, d.inv());
  return flag;
}

// Three carry bits of bits 16..18 of the canonical value of s, stored from col and read
// back; returns the carry as recomposed from the cells.
template <class C>
F carry3(C& c, size_t col, F s) {
  const uint32_t n = (s.as_u32() >> 16) & 0xF;  // bit 3 is neither stored nor subtracted
  c.store(col, F(n & 1));
  c.store(col + 1, F((n >> 1) & 1));
  c.store(col + 2, F((n >> 2) & 1));
  const F b1 = c.load(col + 1, 0), b2 = c.load(col + 2, 0), b0 = c.load(col, 0);
  return kTwo * b1 + F(4) * b2 + b0;
}

// A 32-bit sum given by its two field half sums: six carry cells from carry_col (low carry
// bits, then high), then the 32 result bits from bit_col. With `out` set, the bits are read
// back into it.
template <class C>
void add32_carry3(C& c, size_t carry_col, size_t bit_col, F lo, F hi, F* out) {
  const F cl = carry3(c, carry_col, lo);
  const F lo16 = lo - k65536 * cl;
  const F hi1 = hi + cl;
  const F chh = carry3(c, carry_col + 3, hi1);
  const F hi16 = hi1 - k65536 * chh;
  bits16(c, bit_col, lo16, out);
  bits16(c, bit_col + 16, hi16, out ? out + 16 : nullptr);
}

// A run of stored columns: col + i := vals[i].
template <class C>
void run(C& c, size_t col, const F* vals, size_t n) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, vals[i]);
}
template <class C>
void run_zero(C& c, size_t col, size_t n) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, F());
}
// Columns copied from the row `back` rows before, each read just before its store.
template <class C>
void run_carried(C& c, size_t col, size_t n, size_t back = 1) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, c.load(col + i, back));
}
// Columns stored again with the value just read back from the same row.
template <class C>
void run_restore(C& c, size_t col, size_t n) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, c.load(col + i, 0));
}

// The control columns a transition settles: 12 the state, 13 to 15 its companions.
template <class C>
void state_check(C& c, uint32_t state, F c13, F c14, F c15) {
  c.store(12, F(state));
  c.store(13, c13);
  c.store(14, c14);
  c.store(15, c15);
}

}  // namespace ornix::circuit::keccak::cpu::comp
