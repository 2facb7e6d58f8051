// Internal to the hash library: the Poseidon2 round structure written once over an element
// type, instantiated for single Fp values (portable code) and for 8-lane AVX2 vectors.
//
// `Ops` supplies the element type `T` and static `add`, `mul`, `mul_diag` (the product with
// internal diagonal entry i) and `constant` (a T holding a Montgomery word in every lane).
// Every T holds reduced values (below p) in every lane. An `Ops` may also supply its own
// `external_layer` (the whole layer) and `sum23` (the sum of 23 consecutive elements), for
// element types where deferred reduction is cheaper than reducing every sum.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::poseidon2_detail {

// The constants as plain Montgomery words, fixed at compile time, so that the vector kernels
// read them without touching Fp.
struct RawConstants {
  uint32_t full[2 * kPoseidon2FullRoundsHalf][24];
  uint32_t partial[kPoseidon2PartialRounds];
  uint32_t diag[24];
  // The diagonal as canonical integers d and their Shoup quotients floor(d * 2^32 / p): the
  // product of a Montgomery word with the integer d is the Montgomery word of the product.
  uint32_t diag_canonical[24];
  uint32_t diag_shoup[24];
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
  for (size_t i = 0; i < 24; ++i) {
    c.diag[i] = kPoseidon2InternalDiag[i].raw();
    c.diag_canonical[i] = kPoseidon2InternalDiag[i].as_u32();
    c.diag_shoup[i] = static_cast<uint32_t>((uint64_t(c.diag_canonical[i]) << 32) / Fp::kP);
  }
  return c;
}

inline constexpr RawConstants kRawConstants = make_raw_constants();

template <class Ops>
struct Poseidon2Rounds {
  using T = typename Ops::T;

  static inline T sbox(T x) {
    T x2 = Ops::mul(x, x);
    T x4 = Ops::mul(x2, x2);
    T x6 = Ops::mul(x2, x4);
    return Ops::mul(x, x6);
  }

  // The S-box on 8 elements in lock-step, so that independent products interleave.
  static inline void sbox8(T* x) {
    T x2[8], x6[8];
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x2[k] = Ops::mul(x[k], x[k]);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x6[k] = Ops::mul(x2[k], x2[k]);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x6[k] = Ops::mul(x2[k], x6[k]);
#pragma GCC unroll 8
    for (size_t k = 0; k < 8; ++k) x[k] = Ops::mul(x[k], x6[k]);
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

  static constexpr bool kOwnExternal = requires(T* s) { Ops::external_layer(s); };
  static constexpr bool kOwnSum = requires(const T* s) { Ops::sum23(s); };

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
  static inline void full_round(T* s, const uint32_t* rc) {
    if constexpr (kOwnExternal) {
      for (size_t i = 0; i < 24; ++i) s[i] = sbox(Ops::add(s[i], Ops::constant(rc[i])));
      Ops::external_layer(s);
      return;
    }
#pragma GCC unroll 3
    for (size_t b = 0; b < 24; b += 8) {
#pragma GCC unroll 8
      for (size_t i = b; i < b + 8; ++i) s[i] = Ops::add(s[i], Ops::constant(rc[i]));
      sbox8(s + b);
      block4(s + b);
      block4(s + b + 4);
    }
    add_block_sums(s);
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

  // S-box on element 0, then x(i) -> D(i) * x(i) + sum of all x. The sum of elements 1-23
  // does not wait for the S-box, which keeps the round's critical path short.
  static inline void partial_round(T* s, uint32_t rc) {
    T rest = sum23(s + 1);
    T x0 = sbox(Ops::add(s[0], Ops::constant(rc)));
    T sum = Ops::add(x0, rest);
    s[0] = Ops::add(Ops::mul_diag(x0, 0), sum);
#pragma GCC unroll 23
    for (size_t i = 1; i < 24; ++i) s[i] = Ops::add(Ops::mul_diag(s[i], i), sum);
  }

  static inline void permute(T* s) {
    external_layer(s);
    for (size_t r = 0; r < kPoseidon2FullRoundsHalf; ++r) full_round(s, kRawConstants.full[r]);
    for (size_t r = 0; r < kPoseidon2PartialRounds; ++r) partial_round(s, kRawConstants.partial[r]);
    for (size_t r = kPoseidon2FullRoundsHalf; r < 2 * kPoseidon2FullRoundsHalf; ++r)
      full_round(s, kRawConstants.full[r]);
  }
};

}  // namespace ornix::poseidon2_detail
