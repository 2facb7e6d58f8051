// The witness of one segment in the prover's buffers: the global cells, the code group (never
// written) and the data group, filled by the injector and then by the witness kernel's Top
// step, cycle by cycle.
#pragma once

#include <cstdint>

#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/prove/witgen/witness_generator.h"
#include "common/error.h"
#include "zkp/hal/hal.h"

namespace ornix::rv32im {

struct WitnessBuffers {
  CpuBuffer<Fp> global;  // 1 x 90
  CpuBuffer<Fp> code;    // rows x 1
  CpuBuffer<Fp> data;    // rows x 211, column-major
};

// The buffers before the kernel runs: global from the generator's globals, code and data
// unset, then the injector scattered into data.
WitnessBuffers witness_buffers_new(Hal& hal, const WitnessGenerator& generator);

// The two buffers {global, data} lent to the kernels, with `checked` set.
struct KernelBuffers {
  circuit::rv32im_v2::cpu::RawBuffer raw[2];
};
KernelBuffers kernel_buffers(const WitnessGenerator& generator, Fp* global, Fp* data);

// witness_buffers_new, then the witness entry point in `mode` (0 parallel, 1 and 2 serial)
// over `step`. Cells no step wrote still hold 0xFFFFFFFF. A kernel failure is returned with
// the context "witness generation failure". The kernel advances the trace's transaction
// cursors, so a generator serves one run.
Result<WitnessBuffers> fill_witness(Hal& hal, WitnessGenerator& generator, circuit::rv32im_v2::cpu::StepTopFn step,
                                    uint32_t mode = 0);

// fill_witness in mode 0, then every cell still unset becomes 0: global, code, data in order.
Result<WitnessBuffers> generate_witness(Hal& hal, WitnessGenerator& generator, circuit::rv32im_v2::cpu::StepTopFn step);

}  // namespace ornix::rv32im
