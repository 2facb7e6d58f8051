// The Keccak lift programs: one recursion program per po2 from 14 to 18 that checks a Keccak
// seal of that po2 inside the recursion circuit, generated from the Keccak circuit definition
// with the seal check over the recorder.
#pragma once

#include <cstdint>

#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"

namespace ornix::circuit::keccak {

inline constexpr uint32_t kKeccakLiftMinPo2 = 14;
inline constexpr uint32_t kKeccakLiftMaxPo2 = 18;
inline constexpr size_t kKeccakLiftProgramCount = kKeccakLiftMaxPo2 - kKeccakLiftMinPo2 + 1;

// Input: D8(control root); the Keccak seal of 2^po2 rows; the claim digest as 16 half-words
// (Montgomery form); 2^po2 as a plain word. The seal's globals must be those 16 halves and
// 2^po2, and its code group the all-zero code of that po2. Publishes the control root and
// the claim digest.
Result<recursion::RecursionProgram> keccak_lift_program(uint32_t po2);

}  // namespace ornix::circuit::keccak
