// The Poseidon2 permutation over BabyBear, width 24, and the "poseidon2" hash suite.
#pragma once

#include <array>
#include <span>

#include "core/digest.h"
#include "core/fp.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix {

inline constexpr size_t kPoseidon2Width = 24;
inline constexpr size_t kPoseidon2Rate = 16;
using Poseidon2State = std::array<Fp, kPoseidon2Width>;

// The permutation, in place, on Montgomery-form elements.
void poseidon2_permute(Poseidon2State& state);

// The suite record: name "poseidon2".
HashSuite poseidon2_hash_suite();

}  // namespace ornix
