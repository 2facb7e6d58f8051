// The two tables of power-of-two roots of unity of BabyBear, entries k = 0..27.
// ROOTS_OF_UNITY_INV[k] generates the evaluation domain of 2^k points; ROOTS_OF_UNITY[k] is its
// inverse. Each entry is the square of the next; ROOTS_OF_UNITY_INV[27] = 137.
#pragma once

#include <array>
#include <cstddef>

#include "core/fp.h"

namespace ornix {

inline constexpr size_t kMaxRootsLog = 27;

namespace ntt_detail {

constexpr std::array<Fp, kMaxRootsLog + 1> make_roots_inv() {
  std::array<Fp, kMaxRootsLog + 1> t{};
  t[kMaxRootsLog] = Fp(137);
  for (size_t k = kMaxRootsLog; k > 0; --k) t[k - 1] = t[k] * t[k];
  return t;
}

constexpr std::array<Fp, kMaxRootsLog + 1> make_roots() {
  auto t = make_roots_inv();
  for (auto& x : t) x = x.inv();
  return t;
}

}  // namespace ntt_detail

inline constexpr std::array<Fp, kMaxRootsLog + 1> ROOTS_OF_UNITY_INV = ntt_detail::make_roots_inv();
inline constexpr std::array<Fp, kMaxRootsLog + 1> ROOTS_OF_UNITY = ntt_detail::make_roots();

static_assert(ROOTS_OF_UNITY_INV[0] == Fp::one() && ROOTS_OF_UNITY[0] == Fp::one());
static_assert(ROOTS_OF_UNITY_INV[1] == -Fp::one() && ROOTS_OF_UNITY[1] == -Fp::one());
static_assert(ROOTS_OF_UNITY[2].raw() == 0x1C38D511 && ROOTS_OF_UNITY_INV[2].raw() == 0x5BC72AF0);
static_assert(ROOTS_OF_UNITY[27].raw() == 0x50B3630A && ROOTS_OF_UNITY_INV[27].raw() == 0x1FFFFEDC);
static_assert(ROOTS_OF_UNITY[27].as_u32() == 749463956);

}  // namespace ornix
