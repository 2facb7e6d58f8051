// The small vocabulary in which the Keccak rows are written: field forms of the bitwise
// functions, and gadgets that set a group of cells (bits, one-hots, zero tests, 32-bit sums
// with 3-bit carries, runs of columns) together with the checks that bind them. Gadgets are
// templates over a mode C (witness: kernels/row.h; constraint: kernels/constraint_mode.h)
// with load, store, put, nondet, keep, konst, hint and eqz, so that the witness runs them
// on a row and the constraint polynomial is the same code run over taps. Checks are
// written as "the value minus what it must equal" in the order the gadget emits them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/fp.h"

namespace ornix::circuit::keccak::cpu::comp {

using F = ornix::Fp;

inline F from_bool(bool b) { return b ? F::one() : F(); }
// The guard of every arm: the canonical value is neither 0 nor p.
inline bool nonzero(F v) { return v.as_u32() != 0; }

// Multilinear forms: on bits they are the boolean functions, on other values exactly these
// polynomials.
template <class C, class V>
V xor2(C& c, const V& a, const V& b) {
  return a + b - c.konst(2) * a * b;
}
template <class C, class V>
V xor3(C& c, const V& a, const V& b, const V& d) {
  return xor2(c, a, xor2(c, b, d));
}
template <class C, class V>
V chi(C& c, const V& a, const V& u, const V& w) {
  return xor2(c, a, (c.konst(1) - u) * w);
}
template <class C, class V>
V ch(C& c, const V& e, const V& f, const V& g) {
  return e * f + (c.konst(1) - e) * g;
}
template <class C, class V>
V maj(C& c, const V& a, const V& b, const V& d) {
  return a * b + a * d + b * d - c.konst(2) * a * b * d;
}

// The 16-bit packing sum 2^0 b_0 + ... + 2^15 b_15 of bit values.
template <class C, class V>
V pack16(C& c, const V* bits) {
  V acc = bits[0];
  for (unsigned i = 1; i < 16; ++i) acc = acc + bits[i] * c.konst(1u << i);
  return acc;
}

// The check that a cell holds a bit: x - x^2.
template <class C, class V>
void bit_check(C& c, const V& x) {
  c.eqz(x - x * x);
}

// A cell the witness sets to the bit b, checked to be a bit.
template <class C>
typename C::Val bit(C& c, size_t col, F b) {
  const auto x = c.nondet(col, b);
  bit_check(c, x);
  return x;
}

// The 16 low bits of the canonical value of v into col .. col + 15, each checked to be a
// bit and read back into out. The packing check is the caller's.
template <class C>
void bits16(C& c, size_t col, const typename C::Val& v, typename C::Val* out) {
  const uint32_t x = c.hint(v).as_u32();
  for (unsigned i = 0; i < 16; ++i) out[i] = bit(c, col + i, F((x >> i) & 1));
}

// n 16-bit halves from col as bits: the bit checks of all 16 n cells, then the packing of
// each half minus its value.
template <class C>
void bit_halves(C& c, size_t col, const typename C::Val* vals, size_t n) {
  typename C::Val bits[16];
  for (size_t j = 0; j < n; ++j) bits16(c, col + 16 * j, vals[j], bits);
  for (size_t j = 0; j < n; ++j) {
    for (size_t i = 0; i < 16; ++i) bits[i] = c.load(col + 16 * j + i, 0);
    c.eqz(pack16(c, bits) - vals[j]);
  }
}

// One-hot of x over n cells from col: cell i holds 1 when x - i is zero; read back into out.
// Checks: every cell a bit, their sum one, and the sum of i times cell i equal to x.
template <class C>
void one_hot(C& c, size_t col, size_t n, const typename C::Val& x, typename C::Val* out) {
  const F xv = c.hint(x);
  for (size_t i = 0; i < n; ++i) out[i] = c.nondet(col + i, from_bool((F(uint32_t(i)) - xv).raw() == 0));
  for (size_t i = 0; i < n; ++i) bit_check(c, out[i]);
  auto sum = out[0];
  for (size_t i = 1; i < n; ++i) sum = sum + out[i];
  c.eqz(sum - c.konst(1));
  auto weighted = out[1];
  for (size_t i = 2; i < n; ++i) weighted = weighted + c.konst(uint32_t(i)) * out[i];
  c.eqz(weighted - x);
}

// Zero test of d: flag (returned) and inverse (0 for d = 0). Checks f - f^2, d i + f - 1,
// d f and f i: f is 1 exactly when d is 0, and i is the inverse of a nonzero d.
template <class C>
typename C::Val zero_test(C& c, size_t flag_col, size_t inv_col, const typename C::Val& d) {
  const F dv = c.hint(d);
  const auto f = c.nondet(flag_col, from_bool(dv.raw() == 0));
  const auto i = c.nondet(inv_col, dv.inv());
  c.eqz(f - f * f);
  c.eqz(d * i + f - c.konst(1));
  c.eqz(d * f);
  c.eqz(f * i);
  return f;
}

// Three carry bits of bits 16..18 of the canonical value of s, set from col and checked;
// returns the carry recomposed from the cells.
template <class C>
typename C::Val carry3(C& c, size_t col, const typename C::Val& s) {
  const uint32_t n = (c.hint(s).as_u32() >> 16) & 0xF;  // bit 3 is neither stored nor subtracted
  const auto b0 = bit(c, col, F(n & 1));
  const auto b1 = bit(c, col + 1, F((n >> 1) & 1));
  const auto b2 = bit(c, col + 2, F((n >> 2) & 1));
  return b0 + c.konst(2) * b1 + c.konst(4) * b2;
}

// A 32-bit sum given by its two field half sums: six carry cells from carry_col (low carry
// bits, then high), then the 32 result bits from bit_col, read back into out. Checks: the six
// carry bits, the 32 result bits, then each half's packing against its sum less the carries.
template <class C>
void add32_carry3(C& c, size_t carry_col, size_t bit_col, const typename C::Val& lo, const typename C::Val& hi,
                  typename C::Val* out) {
  const auto k65536 = c.konst(65536);
  const auto cl = carry3(c, carry_col, lo);
  const auto lo16 = lo - k65536 * cl;
  const auto hi1 = hi + cl;
  const auto chh = carry3(c, carry_col + 3, hi1);
  const auto hi16 = hi1 - k65536 * chh;
  bits16(c, bit_col, lo16, out);
  bits16(c, bit_col + 16, hi16, out + 16);
  c.eqz(pack16(c, out) - lo16);
  c.eqz(pack16(c, out + 16) - hi16);
}

// Runs of stored columns: col + i := vals[i]; zeros; copies from the row `back` rows
// before (each read just before its store); the cells kept as they are.
template <class C>
void run(C& c, size_t col, const typename C::Val* vals, size_t n) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, vals[i]);
}
template <class C>
void run_zero(C& c, size_t col, size_t n) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, c.konst(0));
}
template <class C>
void run_carried(C& c, size_t col, size_t n, size_t back = 1) {
  for (size_t i = 0; i < n; ++i) c.store(col + i, c.load(col + i, back));
}
template <class C>
void run_keep(C& c, size_t col, size_t n) {
  for (size_t i = 0; i < n; ++i) c.keep(col + i);
}

// The control columns a transition settles: 12 the state, 13 to 15 its companions, each a
// constant or a function giving the value (called just before its store, so that a witness
// reads the previous row in store order).
template <class C, class E>
typename C::Val companion(C& c, const E& e) {
  if constexpr (std::is_integral_v<E>)
    return c.konst(uint32_t(e));
  else
    return e();
}
template <class C, class E13, class E14, class E15>
void state_check(C& c, uint32_t state, const E13& c13, const E14& c14, const E15& c15) {
  c.store(12, c.konst(state));
  c.store(13, companion(c, c13));
  c.store(14, companion(c, c14));
  c.store(15, companion(c, c15));
}

}  // namespace ornix::circuit::keccak::cpu::comp
