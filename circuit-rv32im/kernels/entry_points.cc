// The entry points over the generated steps (defined with the generated kernels).
#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/kernels/entry.h"
#include "circuit-rv32im/kernels/steps.h"

using namespace ornix::circuit::rv32im_v2::cpu;

// Runs witness generation with the generated `step_Top`. It returns null on success, or error text
// that the caller frees.
extern "C" char* ornix_circuit_rv32im_cpu_witgen(uint32_t mode, RawBuffer* buffers,
                                                 ornix::rv32im::PreflightTrace* trace, uint32_t cycles) {
  return witgen_entry(mode, buffers, trace, cycles, &step_Top);
}

// Runs accumulation with `step_TopAccum`. `accum_row_reads_previous` picks out rows that must wait
// for their predecessor's big-integer state.
extern "C" char* ornix_circuit_rv32im_cpu_accum(RawBuffer* buffers, ornix::rv32im::PreflightTrace* trace,
                                                uint32_t cycles) {
  return accum_entry(buffers, trace, cycles, &step_TopAccum, &accum_row_reads_previous);
}
