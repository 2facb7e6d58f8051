#include "circuit-rv32im/kernels/entry.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "circuit-rv32im/kernels/accum_phases.h"
#include "circuit-rv32im/kernels/task_pool.h"

namespace ornix::circuit::rv32im_v2::cpu {

namespace {

// The whole body inside one catch-all: a standard exception's message, else "Generic
// exception", as a strdup copy; null on success.
template <class F>
char* guarded(F&& body) {
  try {
    body();
    return nullptr;
  } catch (const std::exception& e) {
    return strdup(e.what());
  } catch (...) {
    return strdup("Generic exception");
  }
}

// The first parallel loop of mode 0 cuts its rows into this many pieces per worker, each at
// least kMinPieceRows long (a piece's own lookup counters cost about as much as that many rows).
constexpr uint64_t kPiecesPerWorker = 8;
constexpr uint64_t kMinPieceRows = 1024;

}  // namespace

void exec_cycle(RawBuffer* buffers, PreflightTrace* trace, LookupTables* tables, uint64_t cycle, StepTopFn step) {
  ExecContext ctx{trace, tables, cycle};
  MutableBufObj data(&buffers[1], 0);
  GlobalBufObj global(&buffers[0]);
  step(ctx, &data, &global);
}

void accum_row(RawBuffer* buffers, PreflightTrace* trace, LookupTables* tables, uint64_t row, StepTopAccumFn step) {
  ExecContext ctx{trace, tables, row};
  MutableBufObj accum(&buffers[1], ACCUM_LIMIT);
  MutableBufObj data(&buffers[0], 0);
  GlobalBufObj global(&buffers[2]);
  GlobalBufObj mix(&buffers[3]);
  step(ctx, &accum, &data, &global, &mix);
}

char* witgen_entry(uint32_t mode, RawBuffer* buffers, PreflightTrace* trace, uint32_t cycles, StepTopFn step) {
  return guarded([&] {
    auto tables = std::make_unique<LookupTables>();
    const uint64_t split = std::min<uint64_t>(trace->table_split_cycle, cycles);
    auto one = [&](uint64_t cycle) { exec_cycle(buffers, trace, tables.get(), cycle, step); };
    switch (mode) {
      case 0: {
        // Pieces of rows, several per worker so that a worker held up elsewhere delays only
        // a small piece, a multiple of 16 rows so that no cache line of a column is shared.
        // Each piece counts its cycles' lookups in counters of its own and adds them to the
        // call's when done, so that the threads do not share the counters' cache lines. The
        // table cycles read the lookup counts: they run once every other cycle has counted.
        const uint64_t pieces = kPiecesPerWorker * KernelTaskPool::instance().workers();
        const uint64_t piece = std::max<uint64_t>(kMinPieceRows, (split / pieces + 15) / 16 * 16);
        parallel_chunks(0, split, piece, [&](uint64_t begin, uint64_t end) {
          auto counted = std::make_unique<LookupTables>();
          for (uint64_t c = begin; c < end; ++c) exec_cycle(buffers, trace, counted.get(), c, step);
          counted->add_into(*tables);
        });
        parallel_for(split, cycles, one);
        break;
      }
      case 1:
        for (uint64_t c = 0; c < cycles; ++c) one(c);
        break;
      case 2:
        for (uint64_t c = split; c > 0; --c) one(c - 1);
        for (uint64_t c = cycles; c > split; --c) one(c - 1);
        break;
      default:
        break;
    }
  });
}

char* accum_entry(RawBuffer* buffers, PreflightTrace* trace, uint32_t cycles, StepTopAccumFn step,
                  AccumRowChainFn reads_previous) {
  return guarded([&] {
    auto tables = std::make_unique<LookupTables>();
    accum_phase1(buffers, trace, tables.get(), cycles, step, reads_previous);
    buffers[1].checked = false;
    accum_phase2(buffers[1], cycles);
    accum_phase3(buffers[1], cycles);
  });
}

}  // namespace ornix::circuit::rv32im_v2::cpu
