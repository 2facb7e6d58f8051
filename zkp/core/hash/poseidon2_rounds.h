// Internal to the hash library: the Poseidon2 round structure written once over an element
// type, instantiated for single words (portable code) and for 8-lane AVX2 vectors.
//
// Values of `Ops::T` come in three forms. Canonical: below p in every lane. Lazy: below 2p,
// congruent to the value. S-box form: whatever `Ops::mul` works on. `Ops` supplies
//   add(a, b)              canonical + canonical -> canonical
//   add_lazy(a, b)         canonical + canonical -> lazy (no reduction)
//   reduce_lazy(x)         lazy -> canonical
//   sbox_in_full(x, r, i)  canonical x plus full-round constant (r, i) -> S-box form
//   sbox_in_partial(x, r)  canonical x plus partial-round constant r -> S-box form
//   mul(a, b)              S-box form product
//   sbox_out(x)            S-box form -> canonical
//   mul_by(x, k)           lazy x times multiplier k -> canonical: k < 24 is diagonal entry
//                          D(k), k = 24 the integer 23
// and may supply its own `external_layer` (the whole layer) and `sum23` (the sum of 23
// consecutive canonical elements) where deferred reduction is cheaper than reducing each sum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::poseidon2_detail {

inline constexpr size_t kTimes23 = 24;  // multiplier index of the integer 23

// The constants as plain words, fixed at compile time, so that the vector kernels read them
// without touching Fp.
struct RawConstants {
  uint32_t full[2 * kPoseidon2FullRoundsHalf][24];  // Montgomery words
  uint32_t partial[kPoseidon2PartialRounds];        // Montgomery words
  // Multipliers: the internal diagonal D(0..23), then the integer 23. Montgomery words;
  // canonical integers k; Shoup quotients floor(k * 2^32 / p). The product of a Montgomery
  // word with the integer k is the Montgomery word of the product.
  uint32_t mul_mont[25];
  uint32_t mul_canonical[25];
  uint32_t mul_shoup[25];
};

constexpr RawConstants make_raw_constants() {
  RawConstants c{};
  for (size_t r = 0; r < kPoseidon2FullRoundsHalf; ++r) {
    for (size_t i = 0; i < 24; ++i) {
      c.full[r][i] = kPoseidon2RoundConstants[r][i].raw();
      c.full[kPoseidon2FullRoundsHalf + r][i] =
          kPoseidon2RoundConstants[kPoseidon2FullRoundsHalf + kPoseidon2PartialRounds + r][i].raw();
    }
  }
  for (size_t r = 0; r < kPoseidon2PartialRounds; ++r)
    c.partial[r] = kPoseidon2RoundConstants[kPoseidon2FullRoundsHalf + r][0].raw();
  for (size_t k = 0; k < 25; ++k) {
    Fp m = k < 24 ? kPoseidon2InternalDiag[k] : Fp(23);
    c.mul_mont[k] = m.raw();
    c.mul_canonical[k] = m.as_u32();
    c.mul_shoup[k] = static_cast<uint32_t>((uint64_t(c.mul_canonical[k]) << 32) / Fp::kP);
  }
  return c;
}

inline constexpr RawConstants kRawConstants = make_raw_constants();

// For the vector kernels: the prime, p^-1 modulo 2^32, and the round constants minus p
// (modulo 2^32), so that a canonical x plus one of them lies in [-p, p).
inline constexpr uint32_t kP = 0x78000001;
inline constexpr uint32_t kPInv = 0x88000001;

struct SignedConstants {
  uint32_t full[2 * kPoseidon2FullRoundsHalf][24];
  uint32_t partial[kPoseidon2PartialRounds];
};

constexpr SignedConstants make_signed_constants() {
  SignedConstants c{};
  for (size_t r = 0; r < 2 * kPoseidon2FullRoundsHalf; ++r)
    for (size_t i = 0; i < 24; ++i) c.full[r][i] = kRawConstants.full[r][i] - kP;
  for (size_t r = 0; r < kPoseidon2PartialRounds; ++r) c.partial[r] = kRawConstants.partial[r] - kP;
  return c;
}

inline constexpr SignedConstants kSigned = make_signed_constants();

template <class Ops>
struct Poseidon2Rounds {
  using T = typename Ops::T;

  static constexpr bool kOwnExternal = requires(T* s) { Ops::external_layer(s); };
  static constexpr bool kOwnSum = requires(const T* s) { Ops::sum23(s); };

  // x^7 as x^2, x^4, x^6 = x^2 * x^4, x^7 = x * x^6, in S-box form.
  static inline T pow7(T x) {
    T x2 = Ops::mul(x, x);
    T x4 = Ops::mul(x2, x2);
    T x6 = Ops::mul(x2, x4);
    return Ops::mul(x, x6);
  }

  static constexpr bool kOwnPow7x8 = requires(T* y) { Ops::pow7x8(y); };

  // The full-round S-box on 8 elements in lock-step, so that independent products interleave.
  static inline void sbox8_full(T* x, size_t round, size_t first) {
    T y[8], x2[8], x6[8];
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) y[k] = Ops::sbox_in_full(x[k], round, first + k);
    if constexpr (kOwnPow7x8) {
      Ops::pow7x8(y);
#pragma GCC unroll 8
      for (size_t k = 0; k < 8; ++k) x[k] = Ops::sbox_out(y[k]);
      return;
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x2[k] = Ops::mul(y[k], y[k]);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x6[k] = Ops::mul(x2[k], x2[k]);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x6[k] = Ops::mul(x2[k], x6[k]);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x[k] = Ops::sbox_out(Ops::mul(y[k], x6[k]));
  }

  // The 4x4 block: t0 = x0 + x1; t1 = x2 + x3; t2 = 2x1 + t1; t3 = 2x3 + t0;
  // t4 = 4t1 + t3; t5 = 4t0 + t2; result (t3 + t5, t5, t2 + t4, t4).
  static inline void block4(T* x) {
    T t0 = Ops::add(x[0], x[1]);
    T t1 = Ops::add(x[2], x[3]);
    T t2 = Ops::add(Ops::add(x[1], x[1]), t1);
    T t3 = Ops::add(Ops::add(x[3], x[3]), t0);
    T t1x2 = Ops::add(t1, t1);
    T t0x2 = Ops::add(t0, t0);
    T t4 = Ops::add(Ops::add(t1x2, t1x2), t3);
    T t5 = Ops::add(Ops::add(t0x2, t0x2), t2);
    x[0] = Ops::add(t3, t5);
    x[1] = t5;
    x[2] = Ops::add(t2, t4);
    x[3] = t4;
  }

  // The k-th element of every 4x4 block gets the sum of all k-th elements.
  static inline void add_block_sums(T* s) {
#pragma GCC unroll 4
    for (size_t k = 0; k < 4; ++k) {
      T sum = Ops::add(Ops::add(Ops::add(s[k], s[4 + k]), Ops::add(s[8 + k], s[12 + k])),
                       Ops::add(s[16 + k], s[20 + k]));
#pragma GCC unroll 6
      for (size_t g = 0; g < 6; ++g) s[4 * g + k] = Ops::add(s[4 * g + k], sum);
    }
  }

  // Six 4x4 blocks, then the block sums.
  static inline void external_layer(T* s) {
    if constexpr (kOwnExternal) {
      Ops::external_layer(s);
    } else {
#pragma GCC unroll 6
      for (size_t g = 0; g < 6; ++g) block4(s + 4 * g);
      add_block_sums(s);
    }
  }

  // Each third of the state goes through its S-boxes and then its two 4x4 blocks, so that
  // the additions of one third overlap the products of the next.
  static inline void full_round(T* s, size_t round) {
    if constexpr (kOwnExternal) {
      for (size_t i = 0; i < 24; ++i) s[i] = Ops::sbox_out(pow7(Ops::sbox_in_full(s[i], round, i)));
      Ops::external_layer(s);
    } else {
#pragma GCC unroll 3
      for (size_t b = 0; b < 24; b += 8) {
        sbox8_full(s + b, round, b);
        block4(s + b);
        block4(s + b + 4);
      }
      add_block_sums(s);
    }
  }

  static inline T sum23(const T* x) {
    if constexpr (kOwnSum) {
      return Ops::sum23(x);
    } else {
      T p[12];
#pragma GCC unroll 11
      for (size_t i = 0; i < 11; ++i) p[i] = Ops::add(x[2 * i], x[2 * i + 1]);
      p[11] = x[22];
#pragma GCC unroll 6
      for (size_t i = 0; i < 6; ++i) p[i] = Ops::add(p[2 * i], p[2 * i + 1]);
      return Ops::add(Ops::add(Ops::add(p[0], p[1]), Ops::add(p[2], p[3])), Ops::add(p[4], p[5]));
    }
  }

  // The partial rounds: S-box on element 0, then x(i) -> D(i) * x(i) + sum of all x.
  //
  // Elements 1-23 stay lazy between rounds (each round adds the same sum to all of them), and
  // the sum of elements 1-23 for the next round is taken as sum(D(i) * x(i)) + 23 * sum. Both
  // the 23 products and their sum depend only on the previous round, so they run alongside
  // the S-box chain of element 0, which is the round's critical path.
  static inline void partial_rounds(T* s) {
    T rest = sum23(s + 1);
    for (size_t r = 0; r < kPoseidon2PartialRounds; ++r) {
      // The S-box chain comes first in program order, so that it is issued ahead of the
      // independent products that fill the gaps in it.
      T x0 = Ops::sbox_out(pow7(Ops::sbox_in_partial(s[0], r)));
      T prod[24];
#pragma GCC unroll 23
      for (size_t i = 1; i < 24; ++i) prod[i] = Ops::mul_by(s[i], i);
      T prod_sum = sum23(prod + 1);
      T sum = Ops::add(x0, rest);
      s[0] = Ops::add(Ops::mul_by(x0, 0), sum);
#pragma GCC unroll 23
      for (size_t i = 1; i < 24; ++i) s[i] = Ops::add_lazy(prod[i], sum);
      rest = Ops::add(prod_sum, Ops::mul_by(sum, kTimes23));
    }
#pragma GCC unroll 23
    for (size_t i = 1; i < 24; ++i) s[i] = Ops::reduce_lazy(s[i]);
  }

  static inline void permute(T* s) {
    external_layer(s);
    for (size_t r = 0; r < kPoseidon2FullRoundsHalf; ++r) full_round(s, r);
    partial_rounds(s);
    for (size_t r = kPoseidon2FullRoundsHalf; r < 2 * kPoseidon2FullRoundsHalf; ++r) full_round(s, r);
  }
};

}  // namespace ornix::poseidon2_detail
