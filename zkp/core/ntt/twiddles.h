// Twiddle tables of the transforms: for level k (a butterfly span of 2^k), the 2^(k-1) powers
// w^0, w^1, ... of w = ROOTS_OF_UNITY_INV[k] (forward) or ROOTS_OF_UNITY[k] (inverse).
// Each table is built once, on first use, safely against concurrent first use, and kept until
// the process ends. Levels above kTwiddleTableMaxLevel (blocks beyond the second-level cache)
// have no table: their passes multiply running twiddles instead, so no table streams through
// memory beside the data, and the tables stay at 2^kTwiddleTableMaxLevel words per direction.
#pragma once

#include <cstdint>

#include "core/fp.h"

namespace ornix::ntt_detail {

inline constexpr uint32_t kTwiddleTableMaxLevel = 18;

// Level 1 <= level <= kTwiddleTableMaxLevel.
const Fp* forward_twiddles(uint32_t level);
const Fp* inverse_twiddles(uint32_t level);

}  // namespace ornix::ntt_detail
