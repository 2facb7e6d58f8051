// Internal to the hash library: the Poseidon2 constants as the AVX-512 IFMA kernel uses them,
// fixed at compile time from the canonical tables.
//
// That kernel keeps an element as an integer congruent to v * 2^52 (mod p) for the field value
// v ("52-form"), multiplies with Montgomery products for R = 2^52, and adds every round
// constant inside an earlier instruction: a full round's S-box output takes, per element,
// the constants of the next step carried back through the linear layer between them
// (M^-1 c, so that M (x + M^-1 c) = M x + c).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zkp/core/hash/poseidon2_constants.h"

namespace ornix::poseidon2_detail {

struct IfmaConstants {
  uint64_t p;
  uint64_t p_plus_one;
  uint64_t p_inv;      // p^-1 modulo 2^52
  uint64_t minus_p_inv;  // -p^-1 modulo 2^52
  uint64_t shoup_one;  // floor(2^52 / p)
  uint64_t two, four;
  uint64_t to52, to52_q;      // Montgomery word (R = 2^32) to 52-form: 2^72 mod p
  uint64_t from52, from52_q;  // 52-form to Montgomery word: 2^32 mod p, odd, as diag below
  uint64_t one;
  // The diagonal D(i) in 52-form, taken odd (adding p where needed), and minus its quotient
  // factors (times -p^-1 modulo 2^52): see the kernel's product by a diagonal entry.
  uint64_t diag[24], diag_q[24];
  uint64_t diag0_plus_one, diag0_plus_one_q;  // D(0) + 1, likewise
  uint64_t minus_one;  // 2^64 - 1
  // Added to the state before the first linear layer: M^-1 of the first round's constants,
  // and p plus that (the accumulator of an element's conversion).
  uint64_t first_c[24], first_acc[24];
  // Per full round (the four before and the four after the partial rounds): 1 plus M^-1 of
  // the constants of what follows its linear layer (the next full round's, the first partial
  // round's on element 0 only, or nothing after the last round).
  uint64_t full_acc[2 * kPoseidon2FullRoundsHalf][24];
  // Per partial round: the constant of the next partial round (zero after the last one).
  uint64_t partial_next[kPoseidon2PartialRounds];
  // The first full round after the partial rounds, added as is.
  uint64_t after_partial[24];
};

namespace ifma_math {

inline constexpr uint64_t kP = 0x78000001;

constexpr uint64_t mul(uint64_t a, uint64_t b) { return a % kP * (b % kP) % kP; }

constexpr uint64_t pow(uint64_t a, uint64_t e) {
  uint64_t r = 1;
  for (a %= kP; e != 0; e >>= 1, a = mul(a, a))
    if (e & 1) r = mul(r, a);
  return r;
}

constexpr uint64_t inv(uint64_t a) { return pow(a, kP - 2); }
constexpr uint64_t sub(uint64_t a, uint64_t b) { return (a + kP - b % kP) % kP; }

// p^-1 modulo 2^52 by Newton's iteration (each step doubles the correct low bits).
constexpr uint64_t p_inv52() {
  uint64_t x = kP;
  for (int i = 0; i < 6; ++i) x *= 2 - kP * x;
  return x & ((uint64_t(1) << 52) - 1);
}

constexpr uint64_t quotient_factor(uint64_t k) { return (k * p_inv52()) & ((uint64_t(1) << 52) - 1); }

// -k * p^-1 modulo 2^52.
constexpr uint64_t minus_quotient_factor(uint64_t k) {
  return ((uint64_t(1) << 52) - quotient_factor(k)) & ((uint64_t(1) << 52) - 1);
}

// The odd one of k and k + p (k below p).
constexpr uint64_t odd(uint64_t k) { return k % 2 == 1 ? k : k + kP; }

// A canonical value in 52-form.
constexpr uint64_t to52(uint64_t v) { return mul(v, pow(2, 52)); }

using Vec = std::array<uint64_t, 24>;
using Mat4 = std::array<std::array<uint64_t, 4>, 4>;

// The 4x4 block of the external layer and its inverse modulo p (Gauss-Jordan).
constexpr Mat4 kBlock = {{{5, 7, 1, 3}, {4, 6, 1, 1}, {1, 3, 5, 7}, {1, 1, 4, 6}}};

constexpr Mat4 invert(Mat4 a) {
  Mat4 b{};
  for (size_t i = 0; i < 4; ++i) b[i][i] = 1;
  for (size_t c = 0; c < 4; ++c) {
    size_t piv = c;
    while (a[piv][c] == 0) ++piv;
    std::swap(a[piv], a[c]);
    std::swap(b[piv], b[c]);
    uint64_t f = inv(a[c][c]);
    for (size_t j = 0; j < 4; ++j) {
      a[c][j] = mul(a[c][j], f);
      b[c][j] = mul(b[c][j], f);
    }
    for (size_t i = 0; i < 4; ++i) {
      if (i == c || a[i][c] == 0) continue;
      uint64_t m = a[i][c];
      for (size_t j = 0; j < 4; ++j) {
        a[i][j] = sub(a[i][j], mul(m, a[c][j]));
        b[i][j] = sub(b[i][j], mul(m, b[c][j]));
      }
    }
  }
  return b;
}

// The external layer sends block g to M4 (x_g + u) with u the sum of all blocks; so its
// inverse takes w_g = M4^-1 y_g, u = (sum of w_g) / 7 and x_g = w_g - u.
constexpr Vec external_inverse(const Vec& y) {
  const Mat4 m = invert(kBlock);
  Vec w{};
  for (size_t g = 0; g < 6; ++g)
    for (size_t i = 0; i < 4; ++i) {
      uint64_t acc = 0;
      for (size_t j = 0; j < 4; ++j) acc = (acc + mul(m[i][j], y[4 * g + j])) % kP;
      w[4 * g + i] = acc;
    }
  Vec x{};
  const uint64_t inv7 = inv(7);
  for (size_t k = 0; k < 4; ++k) {
    uint64_t sum = 0;
    for (size_t g = 0; g < 6; ++g) sum = (sum + w[4 * g + k]) % kP;
    const uint64_t u = mul(sum, inv7);
    for (size_t g = 0; g < 6; ++g) x[4 * g + k] = sub(w[4 * g + k], u);
  }
  return x;
}

constexpr Vec full_row(size_t half_round) {
  Vec v{};
  for (size_t i = 0; i < 24; ++i) v[i] = kFullRows[half_round][i];
  return v;
}

constexpr IfmaConstants make() {
  IfmaConstants c{};
  c.p = kP;
  c.p_plus_one = kP + 1;
  c.p_inv = p_inv52();
  c.minus_p_inv = minus_quotient_factor(1);
  c.shoup_one = (uint64_t(1) << 52) / kP;
  c.two = 2;
  c.minus_one = ~uint64_t(0);
  c.four = 4;
  c.to52 = pow(2, 72);
  c.to52_q = quotient_factor(c.to52);
  c.from52 = odd(pow(2, 32));
  c.from52_q = minus_quotient_factor(c.from52);
  c.one = 1;
  for (size_t i = 0; i < 24; ++i) {
    c.diag[i] = odd(to52(kDiag[i]));
    c.diag_q[i] = minus_quotient_factor(c.diag[i]);
  }
  c.diag0_plus_one = odd(to52(kDiag[0] + 1));
  c.diag0_plus_one_q = minus_quotient_factor(c.diag0_plus_one);
  const Vec first = external_inverse(full_row(0));
  for (size_t i = 0; i < 24; ++i) {
    c.first_c[i] = to52(first[i]);
    c.first_acc[i] = kP + c.first_c[i];
  }
  constexpr size_t kHalf = kPoseidon2FullRoundsHalf;
  for (size_t r = 0; r < 2 * kHalf; ++r) {
    Vec next{};
    if (r + 1 < kHalf || (r >= kHalf && r + 1 < 2 * kHalf)) {
      next = full_row(r + 1);
    } else if (r + 1 == kHalf) {
      next[0] = kPartial[0];
    }
    const Vec e = external_inverse(next);
    for (size_t i = 0; i < 24; ++i) c.full_acc[r][i] = 1 + to52(e[i]);
  }
  for (size_t r = 0; r < kPoseidon2PartialRounds; ++r)
    c.partial_next[r] = r + 1 < kPoseidon2PartialRounds ? to52(kPartial[r + 1]) : 0;
  for (size_t i = 0; i < 24; ++i) c.after_partial[i] = to52(kFullRows[kHalf][i]);
  return c;
}

}  // namespace ifma_math

inline constexpr IfmaConstants kIfmaConstants = ifma_math::make();

}  // namespace ornix::poseidon2_detail
