// G1 and G2 points from coordinate lists of 32-byte big-endian values ([x, y] and
// [[x.c1, x.c0], [y.c1, y.c0]]), with the flag bits of the last element, the range checks
// against q, and the curve and G2 subgroup checks.
#pragma once

#include <span>
#include <vector>

#include "common/error.h"
#include "groth16/bn254/groups.h"
#include "groth16/src/types/u256_text.h"

namespace ornix::groth16 {

Result<bn254::G1Affine> decode_g1_point(std::span<const Bytes> values);
Result<bn254::G2Affine> decode_g2_point(std::span<const std::vector<Bytes>> values);

// A canonical field element as 32 big-endian bytes.
Bytes fq_to_be_bytes(const bn254::Fq& v);

// "the input buffer contained invalid data": the curve library's failure of a range, curve or
// subgroup check, also used for a public input not below r.
Error invalid_data_error();
// "I/O error: failed to fill whole buffer"
Error short_buffer_error();

}  // namespace ornix::groth16
