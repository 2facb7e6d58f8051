// The entry point through which the Keccak prover runs the witness steps over its buffers:
// modes 0 (parallel chunks on the kernel task pool), 1 (ascending) and 2 (descending).
// Returns null, or a failure text allocated with malloc that the caller releases with free.
#pragma once

#include <cstdint>

#include "circuit-keccak/kernels/buffers.h"

namespace ornix::circuit::keccak::cpu {

// One cycle over buffers {global, data}: the context, the two accessors and the Top step.
void keccak_exec_cycle(RawBuffer* buffers, const KeccakPreflightTrace* preflight, size_t cycle);

}  // namespace ornix::circuit::keccak::cpu

extern "C" {
// buffers: global (1 x 17), data (2^po2 x 1096).
char* ornix_circuit_keccak_cpu_witgen(uint32_t mode, ornix::circuit::keccak::cpu::RawBuffer* buffers,
                                      const ornix::circuit::keccak::cpu::KeccakPreflightTrace* preflight,
                                      uint32_t cycles);
}
