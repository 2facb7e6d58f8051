// The five public inputs of the Groth16 check: the control root and the claim digest, each
// split into two 128-bit halves, and the whole BN254 control id.
#pragma once

#include <array>
#include <utility>

#include "common/error.h"
#include "core/digest.h"
#include "groth16/bn254/fq.h"
#include "groth16/src/types/u256_text.h"

namespace ornix::groth16 {

inline constexpr size_t kPublicInputCount = 5;

// A 32-byte big-endian value below r: "I/O error: failed to fill whole buffer" when shorter,
// "the input buffer contained invalid data" when not below r.
Result<bn254::Fr> scalar_from_be_bytes(const Bytes& value);

// The integers of bytes 0-15 and of bytes 16-31 of the digest, little-endian.
Result<std::pair<bn254::Fr, bn254::Fr>> digest_to_scalar_pair(const Digest& d);

// control root halves, claim digest halves, control id.
Result<std::array<bn254::Fr, kPublicInputCount>> public_inputs(const Digest& control_root,
                                                               const Digest& claim_digest,
                                                               const Digest& bn254_control_id);

}  // namespace ornix::groth16
