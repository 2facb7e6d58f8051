/*
 * Runs the Keccak witness steps over a trace's cycles. keccak_exec_cycle builds one cycle's
 * context, wraps buffers[1] as the mutable data buffer and buffers[0] as the global buffer, and
 * calls keccak_exec_top. The C entry picks the cycle order by mode and turns any std::exception
 * into a strdup copy of its text.
 */
#include "circuit-keccak/kernels/entry.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "circuit-keccak/kernels/steps.h"
#include "circuit-rv32im/kernels/task_pool.h"

namespace ornix::circuit::keccak::cpu {

void keccak_exec_cycle(RawBuffer* buffers, const KeccakPreflightTrace* preflight, size_t cycle) {
  ExecContext ctx{preflight, cycle};
  MutableBufObj data(&buffers[1]);
  GlobalBufObj global(&buffers[0]);
  keccak_exec_top(ctx, data, global);
}

}  // namespace ornix::circuit::keccak::cpu

using namespace ornix::circuit::keccak::cpu;

char* ornix_circuit_keccak_cpu_witgen(uint32_t mode, RawBuffer* buffers, const KeccakPreflightTrace* preflight,
                                      uint32_t cycles) {
  try {
    switch (mode) {
      case 0:
        // Cycles may run concurrently and in any order here.
        ornix::circuit::parallel_for(0, cycles, [&](uint64_t c) { keccak_exec_cycle(buffers, preflight, c); });
        break;
      case 1:
        for (uint32_t c = 0; c < cycles; ++c) keccak_exec_cycle(buffers, preflight, c);
        break;
      case 2:
        // Visits cycles-1 down to 0; the post-decrement test ends at zero without wrapping.
        for (uint32_t c = cycles; c-- > 0;) keccak_exec_cycle(buffers, preflight, c);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    return strdup(e.what());
  }
  return nullptr;
}
