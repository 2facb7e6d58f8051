// The row kernel's entry in witness mode, with the generated kernels' calling form:
// args = {code, global, data}, ctx the witness generator's MachineContext.
#pragma once

#include <cstddef>

#include "circuit-recursion/witgen/machine_context.h"
#include "core/fp.h"

namespace ornix::recursion {

// Executes row `cycle`; the result is always zero. Failed cell checks stop the process; the
// CHECKED_BYTES_EVAL hook, and reads of memory or input the preflight did not record, throw
// std::runtime_error.
Fp step_exec(void* ctx, size_t steps, size_t cycle, Fp** args);

// The same over a context whose buffers are already set.
void step_exec_row(MachineContext& ctx, size_t cycle);

}  // namespace ornix::recursion
