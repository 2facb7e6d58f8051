/*
 * Witness-mode entry for the row kernel: step_exec checks its arguments against the machine
 * context, then step_exec_row runs exec_row over a WitnessExec built for that cycle.
 */
#include "circuit-recursion/kernels/step_exec_cpu.h"

#include "circuit-recursion/kernels/step_exec.h"
#include "circuit-recursion/kernels/witness_exec.h"
#include "common/fatal.h"

namespace ornix::recursion {

void step_exec_row(MachineContext& ctx, size_t cycle) {
  WitnessExec x(ctx, cycle);
  exec_row(x);
}

Fp step_exec(void* ctx, size_t steps, size_t cycle, Fp** args) {
  auto& machine = *static_cast<MachineContext*>(ctx);
  const WitnessBuffers& b = machine.buffers();
  // The step count and all three buffer pointers must match the context's own; any mismatch stops
  // the process.
  if (steps != machine.steps() || args[0] != b.code || args[1] != b.out || args[2] != b.data)
    fatal("step_exec called with buffers other than its context's");
  step_exec_row(machine, cycle);
  return Fp::zero();
}

}  // namespace ornix::recursion
