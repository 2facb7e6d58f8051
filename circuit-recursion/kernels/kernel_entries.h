// The entry points around the row kernels: witness generation (row execution in the mode's
// order of runs, the sort of the memory accesses, then the memory verification of every
// row) and the accumulation (each row's ratio, their running product, each row's
// accumulation columns). The first failure ends an entry and becomes its error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "circuit-recursion/witgen/accum_context.h"
#include "circuit-recursion/witgen/machine_context.h"
#include "common/error.h"

namespace ornix::recursion {

// One row's memory verification: its sorted places and their sequence checks.
void step_verify_mem_row(MachineContext& ctx, size_t cycle);
// One row's accumulation ratio, and its accumulation columns.
void step_compute_accum_row(AccumContext& ctx, size_t cycle);
void step_verify_accum_row(AccumContext& ctx, size_t cycle);

// Modes: 0 parallel, 1 in order on the calling thread, 2 runs from the last (see row_runs.h).
Status recursion_cpu_witgen(uint32_t mode, WitnessBuffers buffers, RecursionTrace& trace, size_t steps);

// cycles program rows; the mix values must be drawn and the data complete (no unset cell).
Status recursion_cpu_accum(AccumBuffers buffers, size_t cycles, size_t steps);

}  // namespace ornix::recursion
