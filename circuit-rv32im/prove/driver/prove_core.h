// The segment proving driver: turns a segment's WitnessGenerator into its RV32IM seal. The
// witness and accumulation kernels fill the register groups; the STARK prover commits code,
// data, the 36 mix draws, then accum, and finalizes. The seal begins with the version word 2,
// the 90 globals and po2.
#pragma once

#include <cstdint>
#include <vector>

#include "circuit-rv32im/prove/witgen/preflight_segment.h"
#include "circuit-rv32im/prove/witgen/witness_generator.h"
#include "common/error.h"

namespace ornix::rv32im {

inline constexpr uint32_t kSegmentSealVersion = 2;

// Proves one preflighted segment; the generator is consumed. Witness failures carry the
// context "witness generation failure"; accumulation failures come unchanged; a big-integer
// identity that does not hold fails with "Invalid eqz in bigint accum".
Result<std::vector<uint32_t>> prove_core(WitnessGenerator generator);

// Rv32imProver::prove: the preflight of the segment, then prove_core.
Result<std::vector<uint32_t>> prove_segment_seal(const PreflightSegment& segment);

// Seconds of each stage of the last prove_core on this thread (they add up to `total`).
struct ProveCoreTimes {
  double witness = 0;   // buffers, injector, witness kernel, zeroize
  double commit = 0;    // transcript head, code and data commitments
  double accum = 0;     // mix draws, big-integer accumulation, accumulation kernel, accum commitment
  double finalize = 0;  // check polynomial, DEEP, FRI, queries
  double total = 0;
};
const ProveCoreTimes& last_prove_core_times();

}  // namespace ornix::rv32im
