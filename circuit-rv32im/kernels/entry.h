// The two entry points through which the host drives the RV32IM kernels: witness
// generation (global and data buffers, cycle by cycle) and accumulation (row by row). Both
// run on the kernel task pool and return null, or a text allocated with strdup that the
// caller releases with free.
#pragma once

#include <cstdint>

#include "circuit-rv32im/kernels/buffers.h"

namespace ornix::circuit::rv32im_v2::cpu {

using StepTopFn = void (*)(ExecContext&, MutableBufObj*, GlobalBufObj*);
using StepTopAccumFn = void (*)(ExecContext&, MutableBufObj*, MutableBufObj*, GlobalBufObj*, GlobalBufObj*);
// Whether the accumulation of a row reads the previous row's (over the data buffer).
using AccumRowChainFn = bool (*)(ExecContext&, MutableBufObj*);

inline constexpr uint64_t ACCUM_LIMIT = 23;  // previous-row reads above it give 0 in phase 1

// One cycle of `step` over buffers {global, data}.
void exec_cycle(RawBuffer* buffers, PreflightTrace* trace, LookupTables* tables, uint64_t cycle, StepTopFn step);
// One row of `step` over buffers {data, accum, global, mix}.
void accum_row(RawBuffer* buffers, PreflightTrace* trace, LookupTables* tables, uint64_t row, StepTopAccumFn step);

// The entry points' bodies with the step as a parameter. Witness modes: 0 parallel, the
// cycles from the trace's table split after all those before it; 1 serial ascending; 2
// serial descending in the same two parts; any other mode does nothing.
char* witgen_entry(uint32_t mode, RawBuffer* buffers, PreflightTrace* trace, uint32_t cycles, StepTopFn step);
// Phase 1 rows in parallel (accum checked; a row for which `reads_previous` holds runs after
// its predecessor); phase 2 running sums of the last four columns (accum no longer checked);
// phase 3 adds the previous row's sums to the other groups (accum_phases.h).
char* accum_entry(RawBuffer* buffers, PreflightTrace* trace, uint32_t cycles, StepTopAccumFn step,
                  AccumRowChainFn reads_previous = nullptr);

}  // namespace ornix::circuit::rv32im_v2::cpu

extern "C" {
// buffers: global, data.
char* ornix_circuit_rv32im_cpu_witgen(uint32_t mode, ornix::circuit::rv32im_v2::cpu::RawBuffer* buffers,
                                      ornix::rv32im::PreflightTrace* trace, uint32_t cycles);
// buffers: data, accum, global, mix.
char* ornix_circuit_rv32im_cpu_accum(ornix::circuit::rv32im_v2::cpu::RawBuffer* buffers,
                                     ornix::rv32im::PreflightTrace* trace, uint32_t cycles);
}
