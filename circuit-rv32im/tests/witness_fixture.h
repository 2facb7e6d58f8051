// A stand-in Top step for the tests of the witness generator: it touches the trace the way
// the real step does (every transaction of its cycle through the extern, lookup counts, the
// table cycles reading the counters, the store-root cycle writing global cells, previous-row
// reads of the injected cells) so that an order or a split gone wrong changes its output.
#pragma once

#include <stdexcept>

#include "circuit-rv32im/kernels/buffers.h"
#include "circuit-rv32im/kernels/externs.h"
#include "circuit-rv32im/prove/witgen/preflight_trace.h"
#include "circuit-rv32im/prove/witgen/witness_generator.h"

namespace ornix::rv32im::testing {

namespace standin {
using namespace ornix::circuit::rv32im_v2::cpu;

inline constexpr uint64_t COL_MAJOR = 1, COL_MINOR = 2, COL_TXNS = 3, COL_FOLD = 4, COL_PREV_STATE = 5;
inline constexpr uint64_t COL_COUNTS = 150;  // 16 counters read by a table cycle
inline constexpr uint64_t COL_NEVER = 200;   // left unset by every cycle

inline void step(ExecContext& ctx, MutableBufObj* data, GlobalBufObj* global) {
  const PreflightCycle& c = ctx.trace->cycles[ctx.cycle];
  if (data->load(ctx, injected_column::CYCLE, 0) != Val(uint32_t(ctx.cycle))) throw std::runtime_error("bad cycle cell");
  const auto [major, minor] = extern_cycleMajorMinor(ctx);
  data->store(ctx, COL_MAJOR, major);
  data->store(ctx, COL_MINOR, minor);
  data->store(ctx, COL_PREV_STATE, data->load(ctx, injected_column::NEXT_STATE, 1));
  // Every transaction of the cycle, in order; the words count in the 16-bit table.
  Val fold(0);
  uint32_t n = 0;
  const bool store_root = c.major == MAJOR_CONTROL && c.minor == CONTROL_STORE_ROOT;
  while (c.txn_cursor < ctx.trace->txn_count && ctx.trace->txns[c.txn_cursor].cycle >> 1 == ctx.cycle) {
    const MemoryTransaction& t = ctx.trace->txns[c.txn_cursor];
    const auto v = extern_nextMemoryTxn(ctx, Val(t.addr));
    extern_lookupCount(ctx, Val(16), v[3], Val(1));
    extern_lookupCount(ctx, Val(8), Val(t.word >> 24), Val(1));
    fold = fold * Val(7) + v[3] + v[4] * Val(3) + v[0];
    if (store_root) {
      global->store(ctx, global_cell::POST_ROOT + 2 * n, v[1]);
      global->store(ctx, global_cell::POST_ROOT + 2 * n + 1, v[2]);
    }
    ++n;
  }
  data->store(ctx, COL_TXNS, Val(n));
  data->store(ctx, COL_FOLD, fold);
  if (c.major == MAJOR_CONTROL && c.minor == CONTROL_TABLE && ctx.cycle >= ctx.trace->table_split_cycle) {
    const uint32_t table = c.mode == 0 ? 8 : 16;
    for (uint32_t k = 0; k < 16; ++k)
      data->store(ctx, COL_COUNTS + k, extern_lookupRead(ctx, Val(table), Val((c.pc + k) & ((1u << table) - 1))));
  }
}

// Fails at one chosen cycle with the text "stand-in failure at <cycle>".
inline uint64_t fail_at = 0;
inline void failing_step(ExecContext& ctx, MutableBufObj* data, GlobalBufObj* global) {
  if (ctx.cycle == fail_at) throw std::runtime_error("stand-in failure at " + std::to_string(ctx.cycle));
  step(ctx, data, global);
}

}  // namespace standin

}  // namespace ornix::rv32im::testing
