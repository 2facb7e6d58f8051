// The three phases of the accumulation entry point. Phase 1 runs the accumulation step of
// every row, in contiguous chunks of rows on the kernel task pool, each chunk in ascending
// order; a row that reads its predecessor's big-integer state runs after that predecessor,
// also across chunks. Phase 2 turns the row totals (the last four columns) into running sums
// down the rows; phase 3 adds the previous row's running sum to each of the other nineteen
// partial-sum groups, so that every group holds its chain's value over the whole segment.
#pragma once

#include <cstdint>

#include "circuit-rv32im/kernels/entry.h"

namespace ornix::circuit::rv32im_v2::cpu {

// Whether the accumulation of row ctx.cycle reads the previous row's accumulation (its
// big-integer op is not 0); defined with the accumulation step.
bool accum_row_reads_previous(ExecContext& ctx, MutableBufObj* data);

// The number of chunks phases 1 and 3 cut the rows into; 0 means one per pool worker.
inline constexpr uint64_t kChunkPerWorker = 0;

void accum_phase1(RawBuffer* buffers, PreflightTrace* trace, LookupTables* tables, uint64_t rows,
                  StepTopAccumFn step, AccumRowChainFn reads_previous, uint64_t chunks = kChunkPerWorker);
// Rows [1, rows) of the last four columns become running sums modulo p.
void accum_phase2(RawBuffer& accum, uint64_t rows);
// Every set cell of the groups at columns 23 + 4g (g = 0..18) gains the previous row's
// running sum (row 0 the last row's); cells no arm wrote stay unset.
void accum_phase3(RawBuffer& accum, uint64_t rows, uint64_t chunks = kChunkPerWorker);

}  // namespace ornix::circuit::rv32im_v2::cpu
