/*
 * Runs the row kernels on the CPU: each step wraps one cycle of a context in a WitnessExec and
 * runs one row template on it. Witness generation hands row execution and memory verification to
 * recursion_witgen, and accumulation makes two passes over all rows.
 */
#include "circuit-recursion/kernels/kernel_entries.h"

#include "circuit-recursion/kernels/accum_rows.h"
#include "circuit-recursion/kernels/step_exec_cpu.h"
#include "circuit-recursion/kernels/verify_mem.h"
#include "circuit-recursion/kernels/witness_exec.h"
#include "circuit-recursion/witgen/row_runs.h"

namespace ornix::recursion {

void step_verify_mem_row(MachineContext& ctx, size_t cycle) {
  WitnessExec x(ctx, cycle);
  verify_mem_row(x);
}

void step_compute_accum_row(AccumContext& ctx, size_t cycle) {
  WitnessExec x(ctx, cycle);
  compute_accum_row(x);
}

void step_verify_accum_row(AccumContext& ctx, size_t cycle) {
  WitnessExec x(ctx, cycle);
  accum_row(x);
}

Status recursion_cpu_witgen(uint32_t mode, WitnessBuffers buffers, RecursionTrace& trace, size_t steps) {
  return recursion_witgen(mode, buffers, trace, steps, step_exec_row, step_verify_mem_row);
}

Status recursion_cpu_accum(AccumBuffers buffers, size_t cycles, size_t steps) {
  AccumContext ctx(buffers, cycles, steps);
  ORNIX_TRY(execute_rows(cycles, 0, [&](size_t c) { step_compute_accum_row(ctx, c); }));
  // This runs between the two passes, once every row's ratio exists; if any row fails in the first
  // pass, ORNIX_TRY returns before this point.
  ctx.prefix_products();
  return execute_rows(cycles, 0, [&](size_t c) { step_verify_accum_row(ctx, c); });
}

}  // namespace ornix::recursion
