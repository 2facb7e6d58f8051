#include "circuit-rv32im/kernels/accum_phases.h"

#include <algorithm>
#include <vector>

#include "circuit-rv32im/kernels/task_pool.h"

namespace ornix::circuit::rv32im_v2::cpu {

namespace {

constexpr uint32_t kP = Val::kP;

uint64_t chunk_count(uint64_t chunks, uint64_t rows) {
  if (chunks == kChunkPerWorker) chunks = KernelTaskPool::instance().workers();
  return std::max<uint64_t>(1, std::min(chunks, rows));
}

// Sum of two reduced Montgomery words (the form is linear, so it is the plain sum mod p).
inline uint32_t add_mod(uint32_t a, uint32_t b) {
  const uint32_t s = a + b;
  return s >= kP ? s - kP : s;
}

}  // namespace

void accum_phase1(RawBuffer* buffers, PreflightTrace* trace, LookupTables* tables, uint64_t rows,
                  StepTopAccumFn step, AccumRowChainFn reads_previous, uint64_t chunks) {
  if (rows == 0) return;
  chunks = chunk_count(chunks, rows);
  const uint64_t size = (rows + chunks - 1) / chunks;
  chunks = (rows + size - 1) / size;
  // A chunk's leading rows that continue a big-integer run of the chunk before wait for it.
  std::vector<uint64_t> deferred(chunks, 0);
  parallel_for(0, chunks, [&](uint64_t t) {
    const uint64_t begin = t * size;
    const uint64_t end = std::min(rows, begin + size);
    uint64_t r = begin;
    if (reads_previous != nullptr) {
      MutableBufObj data(&buffers[0], 0);
      for (;;) {
        if (r == end) break;
        ExecContext ctx{trace, tables, r};
        if (!reads_previous(ctx, &data)) break;
        ++r;
      }
    }
    deferred[t] = r - begin;
    for (; r < end; ++r) accum_row(buffers, trace, tables, r, step);
  });
  // In chunk order, so that each waits only for rows done before it; row 0 reads the last row.
  auto run_deferred = [&](uint64_t t) {
    for (uint64_t r = t * size; r < t * size + deferred[t]; ++r) accum_row(buffers, trace, tables, r, step);
  };
  for (uint64_t t = 1; t < chunks; ++t) run_deferred(t);
  run_deferred(0);
}

void accum_phase2(RawBuffer& accum, uint64_t rows) {
  if (rows == 0) return;
  uint32_t* c[4];
  uint32_t s[4];
  for (uint64_t k = 0; k < 4; ++k) {
    c[k] = accum.buf + (accum.cols - 4 + k) * accum.rows;
    s[k] = c[k][0];
  }
  // The four chains are independent, so their additions overlap.
  for (uint64_t r = 1; r < rows; ++r)
    for (uint64_t k = 0; k < 4; ++k) c[k][r] = s[k] = add_mod(s[k], c[k][r]);
}

void accum_phase3(RawBuffer& accum, uint64_t rows, uint64_t chunks) {
  if (rows == 0) return;
  chunks = chunk_count(chunks, rows);
  const uint64_t size = (rows + chunks - 1) / chunks;
  chunks = (rows + size - 1) / size;
  const uint64_t total = accum.cols - 4;
  const uint64_t groups = (accum.cols - ACCUM_LIMIT) / 4 - 1;
  parallel_for(0, chunks, [&](uint64_t t) {
    const uint64_t begin = t * size;
    const uint64_t end = std::min(rows, begin + size);
    for (uint64_t k = 0; k < 4; ++k) {
      const uint32_t* sum = accum.buf + (total + k) * accum.rows;
      for (uint64_t g = 0; g < groups; ++g) {
        uint32_t* col = accum.buf + (ACCUM_LIMIT + 4 * g + k) * accum.rows;
        for (uint64_t r = begin; r < end; ++r) {
          const uint32_t prev = sum[r == 0 ? rows - 1 : r - 1];
          const uint32_t v = col[r];
          col[r] = v == UNSET_CELL ? v : add_mod(v, prev);
        }
      }
    }
  });
}

}  // namespace ornix::circuit::rv32im_v2::cpu
