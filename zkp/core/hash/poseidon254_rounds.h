// Internal to the hash library: the "poseidon_254" permutation, row hashing and pair hashing,
// written once over a multiplication policy (`Ops::mul`, `Ops::square` on `Bn254Fr`) and
// instantiated by each kernel flavour. K states run side by side so that the multiplications
// of different rows overlap; the S-box chain of a partial round is serial within one state.
#pragma once

#include <algorithm>
#include <cstddef>

#include "zkp/core/hash/poseidon254.h"

namespace ornix::poseidon254_detail {

// Rows (or pairs) hashed side by side.
inline constexpr size_t kLanes = 4;
inline constexpr size_t kDigitsPerChunk = 8;  // p^8 < 2^248 < r

// d0 + d1 p + ... + d(len-1) p^(len-1) for the digits at col[i * stride], as an integer (it
// stays below 2^248, so below r), by Horner's rule.
inline mont256::Limbs chunk_value(const Fp* col, size_t stride, size_t len) {
  mont256::Limbs v{};
  for (size_t i = len; i-- > 0;) {
    uint64_t carry = col[i * stride].as_u32();
    for (auto& limb : v) {
      const mont256::u128 t = mont256::u128(limb) * Fp::kP + carry;
      limb = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
  }
  return v;
}

template <typename Ops>
struct Rounds {
  using F = Bn254Fr;

  static F sbox(const F& x) { return Ops::square(Ops::square(Ops::square(x))); }  // x^8

  template <size_t K>
  static void full_round(Poseidon254State* s, const F* c, const std::array<F, 9>& m) {
    for (size_t k = 0; k < K; ++k)
      for (size_t j = 0; j < 3; ++j) s[k][j] = sbox(s[k][j] + c[j]);
    for (size_t k = 0; k < K; ++k) {
      const Poseidon254State in = s[k];
      for (size_t row = 0; row < 3; ++row)
        s[k][row] = Ops::mul(m[3 * row], in[0]) + Ops::mul(m[3 * row + 1], in[1]) + Ops::mul(m[3 * row + 2], in[2]);
    }
  }

  template <size_t K>
  static void permute(Poseidon254State* s) {
    const Poseidon254Constants& c = poseidon254_constants();
    for (size_t r = 0; r + 1 < kPoseidon254FullHalf; ++r) full_round<K>(s, &c.round[3 * r], c.matrix);
    full_round<K>(s, &c.round[3 * (kPoseidon254FullHalf - 1)], c.matrix_before_partial);
    for (size_t i = 0; i < kPoseidon254Partial; ++i) {
      const Poseidon254Sparse& sp = c.sparse[i];
      for (size_t k = 0; k < K; ++k) {
        const F x = sbox(s[k][0] + c.partial_round[i]);
        s[k][0] = Ops::mul(sp.a, x) + Ops::mul(sp.v1, s[k][1]) + Ops::mul(sp.v2, s[k][2]);
        s[k][1] += Ops::mul(sp.w1, x);
        s[k][2] += Ops::mul(sp.w2, x);
      }
    }
    full_round<K>(s, c.round_after_partial.data(), c.matrix);
    for (size_t r = kPoseidon254Rounds - kPoseidon254FullHalf + 1; r < kPoseidon254Rounds; ++r)
      full_round<K>(s, &c.round[3 * r], c.matrix);
  }

  // A chunk's integer into Montgomery form by one product.
  static F chunk(const Fp* col, size_t stride, size_t len) {
    static constexpr F kR2 = F::from_mont_limbs(mont256::pow2_mod(F::kModulus, 512));
    return Ops::mul(F::from_mont_limbs(chunk_value(col, stride, len)), kR2);
  }

  // Rows 0 to K-1 of the matrix at `m`: chunks of eight elements go alternately into s1 and
  // s2, a permutation follows each complete pair of chunks, and one more follows anything
  // added since.
  template <size_t K>
  static void hash_rows(const Fp* m, size_t stride, size_t cols, Digest* out) {
    Poseidon254State s[K] = {};
    size_t target = 1;
    bool pending = false;
    for (size_t start = 0; start < cols; start += kDigitsPerChunk) {
      const size_t len = std::min(kDigitsPerChunk, cols - start);
      for (size_t k = 0; k < K; ++k) s[k][target] += chunk(m + start * stride + k, stride, len);
      pending = true;
      if (len < kDigitsPerChunk) break;
      if (target == 1) {
        target = 2;
      } else {
        permute<K>(s);
        for (size_t k = 0; k < K; ++k) s[k][1] = s[k][2] = F::zero();
        target = 1;
        pending = false;
      }
    }
    if (pending) permute<K>(s);
    for (size_t k = 0; k < K; ++k) out[k] = poseidon254_digest(s[k][0]);
  }

  template <size_t K>
  static void hash_pairs(const Digest* in, Digest* out) {
    Poseidon254State s[K];
    for (size_t k = 0; k < K; ++k)
      s[k] = {F::zero(), poseidon254_digest_to_elem(in[2 * k]), poseidon254_digest_to_elem(in[2 * k + 1])};
    permute<K>(s);
    for (size_t k = 0; k < K; ++k) out[k] = poseidon254_digest(s[k][0]);
  }

  static void permute_one(Poseidon254State& s) { permute<1>(&s); }

  static void hash_rows_all(const Fp* m, size_t stride, size_t rows, size_t cols, Digest* out) {
    size_t r = 0;
    for (; r + kLanes <= rows; r += kLanes) hash_rows<kLanes>(m + r, stride, cols, out + r);
    for (; r < rows; ++r) hash_rows<1>(m + r, stride, cols, out + r);
  }

  static void hash_pairs_all(const Digest* in, size_t n, Digest* out) {
    size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) hash_pairs<kLanes>(in + 2 * i, out + i);
    for (; i < n; ++i) hash_pairs<1>(in + 2 * i, out + i);
  }
};

}  // namespace ornix::poseidon254_detail
