// The accumulation of one segment in the prover's buffers, after its witness: the accum
// group (rows x 103) with the host's big-integer state scattered in, the one-row mix buffer
// of the 36 challenges, and the accumulation entry point over {data, accum, global, mix}.
#pragma once

#include <array>

#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/prove/hal/witness_buffers.h"
#include "circuit-rv32im/prove/witgen/witness_generator.h"
#include "common/error.h"
#include "zkp/hal/hal.h"

namespace ornix::rv32im {

inline constexpr size_t kMixCount = 36;  // mix[32..35] is the big-integer point z

struct AccumBuffers {
  CpuBuffer<Fp> accum;  // rows x 103, column-major
  CpuBuffer<Fp> mix;    // 1 x 36
};

// The accumulation step and the test of whether a row waits for its predecessor (the
// kernels' step_TopAccum and accum_row_reads_previous; a parameter, as for the witness).
struct AccumSteps {
  circuit::rv32im_v2::cpu::StepTopAccumFn step;
  circuit::rv32im_v2::cpu::AccumRowChainFn reads_previous;
};

// Over the completed witness `w` of `generator` (zeroed, as generate_witness leaves it):
// accum filled with the unset marker, the big-integer state of the generator's BigInt
// records at z written into it (failing with "Invalid eqz in bigint accum" before the
// kernel runs), the accumulation entry point with every buffer checked, then every cell
// still unset zeroed. A kernel failure is returned as its text, without added context.
Result<AccumBuffers> accumulate_witness(Hal& hal, WitnessGenerator& generator, const WitnessBuffers& w,
                                        const std::array<Fp, kMixCount>& mix, AccumSteps steps);

}  // namespace ornix::rv32im
