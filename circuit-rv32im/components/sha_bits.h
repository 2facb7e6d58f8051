// The bit level of the SHA-256 cycles: words as 32 bit cells, sums of words normalised into
// proven bits, the FIPS 180-4 bit functions as field polynomials of bits, and the
// big-endian order in which SHA-256 words sit in guest memory.
#pragma once

#include <array>
#include <cstdint>

#include "circuit-rv32im/components/bits.h"

namespace ornix::circuit::rv32im_v2::components {

template <class V>
using Bits32 = std::array<V, 32>;

namespace sha_detail {

// Bits [16h, 16h + 16) as a half value.
template <class X>
ValOf<X> pack_half(X& x, const Bits32<ValOf<X>>& b, size_t h) {
  ValOf<X> s = b[16 * h];
  for (size_t k = 1; k < 16; ++k) s = s + x.konst(1u << k) * b[16 * h + k];
  return s;
}

template <class X>
ValU32Struct<ValOf<X>> pack(X& x, const Bits32<ValOf<X>>& b) {
  return {pack_half(x, b, 0), pack_half(x, b, 1)};
}

// Bits [k, k + 8) as a byte.
template <class X>
ValOf<X> byte_at(X& x, const Bits32<ValOf<X>>& b, size_t k) {
  ValOf<X> s = b[k];
  for (size_t j = 1; j < 8; ++j) s = s + x.konst(1u << j) * b[k + j];
  return s;
}

// The memory word of a SHA word: its most significant byte at the lowest address.
template <class X>
ValU32Struct<ValOf<X>> big_endian_halves(X& x, const Bits32<ValOf<X>>& b) {
  return {byte_at(x, b, 24) + x.konst(256) * byte_at(x, b, 16), byte_at(x, b, 8) + x.konst(256) * byte_at(x, b, 0)};
}

// The SHA word of a memory word, from the witness values of its halves.
inline uint32_t sha_word_of(Fp low, Fp high) {
  const uint32_t m = (canonical(low) & 0xFFFF) | (canonical(high) & 0xFFFF) << 16;
  return __builtin_bswap32(m);
}

template <class X>
Bits32<ValOf<X>> konst_bits(X& x, uint32_t w) {
  Bits32<ValOf<X>> b;
  for (size_t i = 0; i < 32; ++i) b[i] = x.konst((w >> i) & 1);
  return b;
}

template <class V>
V xor2(const V& a, const V& b) {
  return a + b - (a + a) * b;
}

template <class X>
Bits32<ValOf<X>> rot_xor(X&, const Bits32<ValOf<X>>& v, size_t r0, size_t r1, size_t r2) {
  Bits32<ValOf<X>> out;
  for (size_t i = 0; i < 32; ++i) out[i] = xor2(xor2(v[(i + r0) % 32], v[(i + r1) % 32]), v[(i + r2) % 32]);
  return out;
}

// Two rotations and a right shift; a bit with nothing shifted in is the XOR of the rotations.
template <class X>
Bits32<ValOf<X>> rot_shift_xor(X&, const Bits32<ValOf<X>>& v, size_t r0, size_t r1, size_t shift) {
  Bits32<ValOf<X>> out;
  for (size_t i = 0; i < 32; ++i) {
    const ValOf<X> t = xor2(v[(i + r0) % 32], v[(i + r1) % 32]);
    out[i] = i + shift <= 31 ? xor2(t, v[i + shift]) : t;
  }
  return out;
}

template <class X>
Bits32<ValOf<X>> big_sigma0(X& x, const Bits32<ValOf<X>>& a) {
  return rot_xor(x, a, 2, 13, 22);
}
template <class X>
Bits32<ValOf<X>> big_sigma1(X& x, const Bits32<ValOf<X>>& e) {
  return rot_xor(x, e, 6, 11, 25);
}
template <class X>
Bits32<ValOf<X>> small_sigma0(X& x, const Bits32<ValOf<X>>& w) {
  return rot_shift_xor(x, w, 7, 18, 3);
}
template <class X>
Bits32<ValOf<X>> small_sigma1(X& x, const Bits32<ValOf<X>>& w) {
  return rot_shift_xor(x, w, 17, 19, 10);
}

template <class X>
Bits32<ValOf<X>> choose(X& x, const Bits32<ValOf<X>>& e, const Bits32<ValOf<X>>& f, const Bits32<ValOf<X>>& g) {
  Bits32<ValOf<X>> out;
  for (size_t i = 0; i < 32; ++i) out[i] = e[i] * f[i] + (x.konst(1) - e[i]) * g[i];
  return out;
}

template <class X>
Bits32<ValOf<X>> majority(X& x, const Bits32<ValOf<X>>& a, const Bits32<ValOf<X>>& b, const Bits32<ValOf<X>>& c) {
  Bits32<ValOf<X>> out;
  for (size_t i = 0; i < 32; ++i)
    out[i] = a[i] * b[i] + a[i] * c[i] + b[i] * c[i] - x.konst(2) * a[i] * b[i] * c[i];
  return out;
}

template <class V>
ValU32Struct<V> add(const ValU32Struct<V>& a, const ValU32Struct<V>& b) {
  return {a.low + b.low, a.high + b.high};
}

}  // namespace sha_detail

// The 32 bits of value.low + 65536 value.high, each half below 2^16.
template <class X>
Bits32<ValOf<X>> exec_UnpackReg(X& x, const ValU32Struct<ValOf<X>>& value, Layout l) {
  const uint32_t lo = canonical(x.hint(value.low)) & 0xFFFF;
  const uint32_t hi = canonical(x.hint(value.high)) & 0xFFFF;
  const uint32_t w = lo | hi << 16;
  Bits32<ValOf<X>> b;
  for (size_t i = 0; i < 32; ++i) b[i] = exec_NondetBitReg(x, Fp((w >> i) & 1), l + i);
  constexpr const char* kLoc =
      "loc(callsite( EqArr ( qalgen/circuit/rv32im/v2/dsl/arr.qal :32:11) at  UnpackReg ( "
      "qalgen/circuit/rv32im/v2/dsl/pack.qal :36:14)))";
  x.eqz(sha_detail::pack_half(x, b, 0) - value.low, kLoc);
  x.eqz(sha_detail::pack_half(x, b, 1) - value.high, kLoc);
  return b;
}

// The bits of (sum.low + 65536 sum.high) mod 2^32 for half sums whose carries fit three bits.
template <class X>
Bits32<ValOf<X>> exec_ShaStateBits(X& x, const ValU32Struct<ValOf<X>>& sum, Layout l) {
  const auto low = exec_HighNibbleBits(x, sum.low, l + 32);
  const auto high = exec_HighNibbleBits(x, sum.high + low[0], l + 35);
  return exec_UnpackReg(x, {low[1], high[1]}, l);
}

// The working-variable update of one compression round from the bits of a..h, the round
// constant word and the round's message word: the half sums of the new a and the new e.
template <class X>
std::array<ValU32Struct<ValOf<X>>, 2> sha_round_sums(X& x, const std::array<const Bits32<ValOf<X>>*, 8>& v,
                                                     const ValU32Struct<ValOf<X>>& k, const Bits32<ValOf<X>>& w) {
  using namespace sha_detail;
  const auto& [a, b, c, d, e, f, g, h] = v;
  const auto t1 = add(add(add(add(pack(x, *h), pack(x, big_sigma1(x, *e))), pack(x, choose(x, *e, *f, *g))), k),
                      pack(x, w));
  const auto t2 = add(pack(x, big_sigma0(x, *a)), pack(x, majority(x, *a, *b, *c)));
  const auto new_a = add(t1, t2);
  const auto new_e = add(pack(x, *d), t1);
  x.log("a = ", {new_a.low, new_a.high});
  x.log("e = ", {new_e.low, new_e.high});
  return {new_a, new_e};
}

}  // namespace ornix::circuit::rv32im_v2::components
