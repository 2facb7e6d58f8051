// The host's big-integer accumulation: the state (poly, term, total) that the accumulation
// step carries in accumulation columns 0..11, computed over the segment's BigInt cycle
// records at the random point z = mix[32..35] and written into those columns of every BigInt
// row before the accumulation kernel runs (whose own stores must then agree, cell for cell).
#pragma once

#include <cstdint>

#include "circuit-rv32im/prove/witgen/preflight_trace.h"
#include "common/error.h"
#include "core/fp_ext.h"

namespace ornix::rv32im {

struct BigIntAccumState {
  FpExt poly;
  FpExt term = FpExt::one();
  FpExt total;
};

// Applies the record's op to `state` at z with powers zp[0..16]; fails with "Invalid eqz in
// bigint accum" when an Eqz record's identity does not hold.
Status apply_bigint_accum(BigIntAccumState& state, const BigIntRecord& record, const FpExt (&zp)[17]);

// Runs every BigInt record of `records` in cycle order and stores the state after each into
// columns 0..11 (poly, term, total, lane 0 first) of its row of the column-major `accum`
// buffer of `rows` rows. Rows of other cycles are left as they are.
Status fill_bigint_accum_state(const AcceleratorRecords& records, const FpExt& z, uint32_t* accum, uint64_t rows);

}  // namespace ornix::rv32im
