// The check of a Keccak seal: the 17 globals (claim digest halves, then 2^po2) and po2 as the
// header, the code and data groups, the 4 mix draws, the accum group, then the generic
// STARK verification with the Keccak circuit's taps and step program; every seal word must
// be consumed. Always Poseidon2.
#pragma once

#include <cstdint>
#include <span>

#include "zkp/verify/verification_error.h"

namespace ornix::circuit::keccak {

VerifyResult<void> verify_keccak_seal(std::span<const uint32_t> seal);

}  // namespace ornix::circuit::keccak
