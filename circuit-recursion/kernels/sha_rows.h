// SHA-256 rows: every row holds one word A and one word E of the compression as bit cells
// (with their half sums and stored carries) and, in round rows, the message word W. The
// working variables b, c, d and f, g, h are the A and E words of the rows 2 to 4 back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "circuit-recursion/kernels/bit_packs.h"
#include "circuit-recursion/kernels/row_values.h"
#include "circuit-recursion/program/row_format.h"

namespace ornix::recursion {

namespace sha {

inline constexpr size_t kACarryLo = 5, kACarryHi = 6, kECarryLo = 7, kECarryHi = 8, kWCarryLo = 9, kWCarryHi = 10;
inline constexpr size_t kEntryW = 11, kEntryK = 16;
inline constexpr size_t kABits = 26, kASumLo = 58, kASumHi = 59;
inline constexpr size_t kEBits = 60, kESumLo = 92, kESumHi = 93;
inline constexpr size_t kWBits = 94, kWSumLo = 126, kWSumHi = 127;
// 2^-32, 2^-16, 2^-8 and 2^-2 modulo p.
inline constexpr Fp kMontInv = Fp(943718400u);
inline constexpr Fp kInv16 = Fp(1u << 16).inv(), kInv8 = Fp(256).inv(), kInv4 = Fp(4).inv();

template <class X>
using Word = std::array<ValOf<X>, 32>;

template <class X>
Word<X> word_at(X& x, size_t col, size_t back) {
  Word<X> w;
  for (size_t k = 0; k < 32; ++k) w[k] = x.cell(col + k, back);
  return w;
}

// a + b - 2ab; of three bits a XOR (b XOR c).
template <class X>
ValOf<X> xor2(X& x, const ValOf<X>& a, const ValOf<X>& b) {
  return a + b - x.konst(2) * a * b;
}

template <class X>
ValOf<X> xor3(X& x, const ValOf<X>& a, const ValOf<X>& b, const ValOf<X>& c) {
  return xor2(x, a, xor2(x, b, c));
}

// The weighted sum of n bits of a word from bit first: 2^j times bit first + j.
template <class X>
ValOf<X> pack_word(X& x, const Word<X>& w, size_t first, size_t n) {
  return macro::pack_bits(x, n, [&](size_t j) { return w[first + j]; });
}

// Low and high halves of a word of bit cells: sum of 2^j times bit j (j < 16) or bit 16 + j.
template <class X>
std::array<ValOf<X>, 2> halves(X& x, const Word<X>& w) {
  return {pack_word(x, w, 0, 16), pack_word(x, w, 16, 16)};
}

// Bit j of the rotation sums: XOR of bits j + r for each rotation r (mod 32); a shift term
// enters only while j + s < 32.
template <class X>
Word<X> big_sigma(X& x, const Word<X>& w, size_t r0, size_t r1, size_t r2) {
  Word<X> out;
  for (size_t j = 0; j < 32; ++j) out[j] = xor3(x, w[(j + r0) % 32], w[(j + r1) % 32], w[(j + r2) % 32]);
  return out;
}

template <class X>
Word<X> small_sigma(X& x, const Word<X>& w, size_t r0, size_t r1, size_t s) {
  Word<X> out;
  for (size_t j = 0; j < 32; ++j)
    out[j] = j + s < 32 ? xor3(x, w[(j + r0) % 32], w[(j + r1) % 32], w[j + s]) : xor2(x, w[(j + r0) % 32], w[(j + r1) % 32]);
  return out;
}

// The half-word split of (sum_lo, sum_hi) into 32 bit cells from bits_col and the two
// carries, each stored modulo 4; the full low carry enters the high half. No sums stand for
// the zero sums of the message word in state rows, where the high sum is the low carry alone.
template <class X>
Word<X> split(X& x, const std::optional<std::array<ValOf<X>, 2>>& sums, size_t bits_col, size_t carry_lo, size_t carry_hi) {
  const ValOf<X> sum_lo = sums ? (*sums)[0] : x.konst(0);
  Word<X> bits;
  const uint32_t v = x.hint(sum_lo).as_u32();
  for (size_t k = 0; k < 16; ++k) bits[k] = x.nondet(bits_col + k, Fp((v >> k) & 1u));
  const uint32_t c_lo = v >> 16;
  x.nondet(carry_lo, Fp(c_lo & 3u));
  const uint32_t u = ((sums ? x.hint((*sums)[1]) : Fp::zero()) + Fp(c_lo)).as_u32();
  for (size_t k = 0; k < 16; ++k) bits[16 + k] = x.nondet(bits_col + 16 + k, Fp((u >> k) & 1u));
  x.nondet(carry_hi, Fp((u >> 16) & 3u));
  // Each true carry is its stored digit or the digit plus 4.
  const auto [lo, hi] = halves(x, bits);
  const ValOf<X> inv16 = x.konst_fp(kInv16), inv4 = x.konst_fp(kInv4), one = x.konst(1);
  const ValOf<X> t_lo = (sum_lo - lo) * inv16;
  const ValOf<X> u_lo = (t_lo - x.cell(carry_lo)) * inv4;
  x.eqz(u_lo * (one - u_lo));
  const ValOf<X> t_hi = (sums ? (*sums)[1] + t_lo - hi : t_lo - hi) * inv16;
  const ValOf<X> u_hi = (t_hi - x.cell(carry_hi)) * inv4;
  x.eqz(u_hi * (one - u_hi));
  return bits;
}

// One compression round: the sums of the new A and E from the rows 1 to 4 back, W and K,
// then their splits.
template <class X>
void round(X& x, const Word<X>& w, const ValOf<X>& k_lo, const ValOf<X>& k_hi) {
  using V = ValOf<X>;
  // A_lo, E_lo, A_hi, E_hi: the same values in SHA_LOAD and SHA_EXPAND rows.
  const std::array<V, 4> sums = x.round_sums([&] {
    std::array<Word<X>, 4> a, e;
    for (size_t b = 0; b < 4; ++b) {
      a[b] = word_at(x, kABits, b + 1);
      e[b] = word_at(x, kEBits, b + 1);
    }
    const V one = x.konst(1);
    Word<X> ch, maj;
    for (size_t j = 0; j < 32; ++j) {
      const V &e1 = e[0][j], &e2 = e[1][j], &e3 = e[2][j];
      ch[j] = e1 * e2 + (one - e1) * e3;
      // Maj as the sum of its four products.
      const V &a1 = a[0][j], &a2 = a[1][j], &a3 = a[2][j];
      maj[j] = a1 * a2 * (one - a3) + a1 * (one - a2) * a3 + (one - a1) * a2 * a3 + a1 * a2 * a3;
    }
    // T1 = W + K + h + Ch(e, f, g) + Sigma1(e), T2 = Maj(a, b, c) + Sigma0(a); then
    // A = T1 + T2 and E = T1 + d, half by half.
    const auto wh = halves(x, w), h = halves(x, e[3]), c = halves(x, ch);
    const auto s1 = halves(x, big_sigma(x, e[0], 6, 11, 25));
    const auto m = halves(x, maj), s0 = halves(x, big_sigma(x, a[0], 2, 13, 22));
    const auto d = halves(x, a[3]);
    const std::array<V, 2> k{k_lo, k_hi};
    std::array<V, 2> t1, t2;
    for (size_t i = 0; i < 2; ++i) {
      t1[i] = wh[i] + k[i] + h[i] + c[i] + s1[i];
      t2[i] = m[i] + s0[i];
    }
    return std::array<V, 4>{t1[0] + t2[0], t1[0] + d[0], t1[1] + t2[1], t1[1] + d[1]};
  });
  const V a_lo = x.reg(kASumLo, sums[0]);
  const V e_lo = x.reg(kESumLo, sums[1]);
  const V a_hi = x.reg(kASumHi, sums[2]);
  const V e_hi = x.reg(kESumHi, sums[3]);
  split(x, std::array{a_lo, a_hi}, kABits, kACarryLo, kACarryHi);
  split(x, std::array{e_lo, e_hi}, kEBits, kECarryLo, kECarryHi);
}

// The zero message word of the state rows.
template <class X>
void zero_w(X& x) {
  split(x, std::nullopt, kWBits, kWCarryLo, kWCarryHi);
}

// Bytes 0 and 2 of a word of bit cells from their bits (the leading parts of the halves),
// bytes 1 and 3 as the rest of their half over 2^8.
template <class X>
std::array<ValOf<X>, 4> bytes_of(X& x, const Word<X>& bits) {
  std::array<ValOf<X>, 4> bytes;
  const auto h = halves(x, bits);
  const ValOf<X> inv8 = x.konst_fp(kInv8);
  for (size_t j = 0; j < 4; j += 2) {
    bytes[j] = pack_word(x, bits, 8 * j, 8);
    bytes[j + 1] = (h[j / 2] - bytes[j]) * inv8;
  }
  return bytes;
}

// Element 0 = 256 B2 + B3 and element 1 = 256 B0 + B1 of a word of bit cells: its bytes
// reversed, as two half-words.
template <class X>
void write_digest_word(X& x, size_t col, const ValOf<X>& addr, const Word<X>& bits) {
  const std::array<ValOf<X>, 4> bytes = bytes_of(x, bits);
  const ValOf<X> b256 = x.konst(256);
  x.reg(col, addr);
  x.reg(col + 1, b256 * bytes[2] + bytes[3]);
  x.reg(col + 2, b256 * bytes[0] + bytes[1]);
  x.zero(col + 3);
  x.zero(col + 4);
}

// The message word of a SHA_LOAD row as bit cells of the byte-reversed word.
template <class X>
void load_w(X& x, uint32_t v) {
  const uint32_t w = __builtin_bswap32(v);
  for (size_t k = 0; k < 32; ++k) x.nondet(kWBits + k, Fp((w >> k) & 1u));
}

}  // namespace sha

// SHA_INIT: loads one A and one E word of a chaining value.
template <class X>
void macro_sha_init(X& x) {
  using namespace sha;
  const Ext<X> va = read_entry(x, kEntryW, x.code(kMacroOperandA));
  const Ext<X> ve = read_entry(x, kEntryK, x.code(kMacroOperandB));
  zero_w(x);
  split(x, std::array{va[0], va[1]}, kABits, kACarryLo, kACarryHi);
  split(x, std::array{ve[0], ve[1]}, kEBits, kECarryLo, kECarryHi);
}

// SHA_FINI: the chaining word of 68 rows back plus the word of 4 rows back, recorded as a
// write of the byte-reversed word.
template <class X>
void macro_sha_fini(X& x) {
  using namespace sha;
  zero_w(x);
  const auto a4 = halves(x, word_at(x, kABits, 4)), a68 = halves(x, word_at(x, kABits, 68));
  const Word<X> na = split(x, std::array{a4[0] + a68[0], a4[1] + a68[1]}, kABits, kACarryLo, kACarryHi);
  const auto e4 = halves(x, word_at(x, kEBits, 4)), e68 = halves(x, word_at(x, kEBits, 68));
  const Word<X> ne = split(x, std::array{e4[0] + e68[0], e4[1] + e68[1]}, kEBits, kECarryLo, kECarryHi);
  write_digest_word(x, kEntryW, x.code(kMacroOperandA), na);
  write_digest_word(x, kEntryK, x.code(kMacroOperandB), ne);
}

// SHA_LOAD: rounds 0 to 15 with the message word from memory, as two 16-bit halves (type 1)
// or as the stored word of element 0 (type 0).
template <class X>
void macro_sha_load(X& x) {
  using namespace sha;
  using V = ValOf<X>;
  const Ext<X> w = read_entry(x, kEntryW, x.code(kMacroOperandA));
  const Ext<X> k = read_entry(x, kEntryK, x.code(kMacroOperandB));
  const V halves_form = x.code(kMacroOperandType);
  // Element form: the word's bytes reversed are the Montgomery word of element 0, kept
  // canonical by the count of bits 27 to 30 in data 9.
  x.block(x.konst(1) - halves_form, [&] {
    load_w(x, x.hint(w[0]).raw());
    const Word<X> wb = word_at(x, kWBits, 0);
    V n = wb[3] + wb[4] + wb[5] + wb[6];
    const Fp hn = x.hint(n);
    const V count = x.nondet(kWCarryLo, hn == Fp(4) ? Fp::zero() : hn);
    const auto b = bytes_of(x, wb);
    x.eqz(w[0] - x.konst_fp(kMontInv) * (b[3] + x.konst(256) * b[2] + x.konst(1u << 16) * b[1] + x.konst(1u << 24) * b[0]));
    V rest = wb[0] + wb[1] + wb[2];
    for (size_t i = 8; i < 32; ++i) rest = rest + wb[i];
    x.eqz((n - count) * rest);
    x.eqz(wb[7]);
  });
  // Halves form: elements 0 and 1 are the low and high half of the byte-reversed word.
  x.block(halves_form, [&] {
    load_w(x, (x.hint(w[0]).as_u32() & 0xFFFF) | ((x.hint(w[1]).as_u32() & 0xFFFF) << 16));
    // (B3 + 256 B2 - element 0) and (B1 + 256 B0 - element 1), each times 2^-16.
    const auto b = bytes_of(x, word_at(x, kWBits, 0));
    const V inv16 = x.konst_fp(kInv16), b256 = x.konst(256);
    x.eqz((b[3] + b256 * b[2] - w[0]) * inv16);
    x.eqz((b[1] + b256 * b[0] - w[1]) * inv16);
    x.zero(kWCarryLo);
  });
  x.zero(kWCarryHi);
  round(x, word_at(x, kWBits, 0), k[0], k[1]);
}

// SHA_EXPAND: rounds 16 to 63 with W_t from the schedule of the rows 2, 7, 15 and 16 back.
template <class X>
void macro_sha_expand(X& x) {
  using namespace sha;
  for (size_t i = 0; i < 5; ++i) x.zero(kEntryW + i);
  const Ext<X> k = read_entry(x, kEntryK, x.code(kMacroOperandB));
  // W = w[-16] + sigma0(w[-15]) + w[-7] + sigma1(w[-2]), half by half.
  const auto w16 = halves(x, word_at(x, kWBits, 16));
  const auto s0 = halves(x, small_sigma(x, word_at(x, kWBits, 15), 7, 18, 3));
  const auto w7 = halves(x, word_at(x, kWBits, 7));
  const auto s1 = halves(x, small_sigma(x, word_at(x, kWBits, 2), 17, 19, 10));
  const ValOf<X> lo = x.reg(kWSumLo, w16[0] + s0[0] + w7[0] + s1[0]);
  const ValOf<X> hi = x.reg(kWSumHi, w16[1] + s0[1] + w7[1] + s1[1]);
  const Word<X> w = split(x, std::array{lo, hi}, kWBits, kWCarryLo, kWCarryHi);
  round(x, w, k[0], k[1]);
}

}  // namespace ornix::recursion
