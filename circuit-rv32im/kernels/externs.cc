/*
 * Supplies the host-side externs that generated steps call, each reading the preflight trace at
 * the row in `ctx.cycle`. They read memory transactions in cursor order, cycle kinds, paging info
 * and big-integer bytes; they also count and read lookup uses and compute RV32 division. Only
 * `nextMemoryTxn` advances the cycle's transaction cursor; `peekTxnWord` and `hostWrite` read the
 * same transaction without moving it. Any mismatch between what a step asks for and what preflight
 * recorded prints a line and throws a `runtime_error`.
 */
#include "circuit-rv32im/kernels/externs.h"

#include <cstdio>
#include <stdexcept>

namespace ornix::circuit::rv32im_v2::cpu {

namespace {

PreflightCycle& current(ExecContext& ctx) { return ctx.trace->cycles[ctx.cycle]; }
// The transaction at the current cycle's cursor; a cursor past the last transaction finds
// none, which reads as an access the preflight did not record.
const MemoryTransaction& next_txn(ExecContext& ctx) {
  const uint32_t cursor = current(ctx).txn_cursor;
  if (cursor >= ctx.trace->txn_count) {
    std::printf("[%lu]: txn cursor %u past the %u recorded transactions\n", static_cast<unsigned long>(ctx.cycle),
                cursor, ctx.trace->txn_count);
    throw std::runtime_error("memory peek not in preflight");
  }
  return ctx.trace->txns[cursor];
}

}  // namespace

std::array<Val, 5> extern_nextMemoryTxn(ExecContext& ctx, Val addr) {
  const MemoryTransaction& t = next_txn(ctx);
  current(ctx).txn_cursor += 1;
  // Transaction cycles count two per row: a `t.cycle` of 11 belongs to row 5.
  if (t.cycle >> 1 != ctx.cycle) {
    std::printf("txn.cycle: %u, ctx.cycle: %zu\n", t.cycle, size_t(ctx.cycle));
    throw std::runtime_error("txn cycle mismatch");
  }
  if (t.addr != addr.as_u32()) {
    std::printf("[%lu]: txn.addr: 0x%08x, addr: 0x%08x\n", static_cast<unsigned long>(ctx.cycle), t.addr,
                addr.as_u32());
    throw std::runtime_error("memory peek not in preflight");
  }
  // Words are split into 16-bit halves, low half first: 0x12345678 gives 0x5678, then 0x1234.
  return {Val(t.prev_cycle), Val(t.prev_word & 0xFFFF), Val(t.prev_word >> 16), Val(t.word & 0xFFFF),
          Val(t.word >> 16)};
}

Val extern_peekTxnWord(ExecContext& ctx) { return Val(next_txn(ctx).word); }

Val extern_hostWrite(ExecContext& ctx) {
  std::printf("hostWrite\n");
  return Val(next_txn(ctx).word);
}

void extern_lookupCount(ExecContext& ctx, Val table, Val index, Val /*count*/) {
  const uint32_t tab = table.as_u32();
  // Table 0 is accepted and counted nowhere.
  if (tab == 0) return;
  if (tab != 8 && tab != 16) throw std::runtime_error("Invalid lookup table");
  const uint32_t i = index.as_u32();
  // The index must be below 2^tab: 256 for table 8 and 65536 for table 16, matching the sizes of
  // the two counter arrays.
  if (i >= (1u << tab)) {
    std::printf("[%lu]: LOOKUP ERROR: table = %u, index = %u\n", static_cast<unsigned long>(ctx.cycle), tab, i);
    throw std::runtime_error("u8/16 table error");
  }
  auto& counter = tab == 8 ? ctx.tables->u8_counts[i] : ctx.tables->u16_counts[i];
  counter.fetch_add(1, std::memory_order_relaxed);
}

Val extern_lookupRead(ExecContext& ctx, Val table, Val index) {
  const uint32_t tab = table.as_u32();
  if (tab != 8 && tab != 16) throw std::runtime_error("Invalid lookup table");
  const uint32_t i = index.as_u32();
  const auto& counter = tab == 8 ? ctx.tables->u8_counts[i] : ctx.tables->u16_counts[i];
  // The value includes only counts already added, so the result depends on the order in which the
  // cycles run.
  return Val(counter.load(std::memory_order_relaxed));
}

uint32_t extern_cycleTableCount(ExecContext& ctx, Val entry) {
  const uint32_t v = entry.as_u32();
  // The low bit of `entry` picks one of a cycle's two table counts, and the remaining bits pick
  // the cycle: entry 7 reads `cycles[3].cycle_table_counts[1]`.
  return ctx.trace->cycles[v >> 1].cycle_table_counts[v & 1];
}

Val extern_isFirstCycle(ExecContext& ctx) { return Val(ctx.cycle == 0 ? 1u : 0u); }

std::array<Val, 2> extern_cycleMajorMinor(ExecContext& ctx) {
  const PreflightCycle& c = current(ctx);
  return {Val(c.major), Val(c.minor)};
}

std::array<Val, 2> extern_cyclePagingInfo(ExecContext& ctx) {
  const PreflightCycle& c = current(ctx);
  return {Val(c.paging_index), Val(c.mode)};
}

std::array<Val, 16> extern_bigIntBytes(ExecContext& ctx) {
  // Returns 16 bytes starting at the cycle's offset into the trace's shared big-integer byte
  // array.
  const uint8_t* bytes = ctx.trace->bigint_bytes + current(ctx).bigint_offset;
  std::array<Val, 16> out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = Val(bytes[i]);
  return out;
}

std::array<Val, 4> extern_divide(ExecContext&, Val numer_low, Val numer_high, Val denom_low, Val denom_high,
                                 Val sign_mode) {
  // Rebuilds each 32-bit operand from its two 16-bit halves.
  const uint32_t n = numer_high.as_u32() << 16 | numer_low.as_u32();
  const uint32_t d = denom_high.as_u32() << 16 | denom_low.as_u32();
  const DivResult r = divide_u32(n, d, sign_mode.as_u32());
  return {Val(r.quotient & 0xFFFF), Val(r.quotient >> 16), Val(r.remainder & 0xFFFF), Val(r.remainder >> 16)};
}

void extern_memoryArgHook(ExecContext&, Val, Val, Val, Val, Val) {}
void extern_log(ExecContext&, const char*, std::initializer_list<Val>) {}
void extern_checkMessage(ExecContext&, Val, const char*) {}

DivResult divide_u32(uint32_t numer, uint32_t denom, uint32_t sign_mode) {
  // Mode 1 negates a negative numerator or divisor. For example, -7 / 2 becomes 7 / 2 = 3
  // remainder 1, and both are then negated to -3 and -1. Mode 2 complements a negative numerator,
  // so 0xFFFFFFF8 / 2 divides 7 by 2 and gives the quotient ~3 = 0xFFFFFFFC.
  const uint32_t ones = sign_mode == 2 ? 1 : 0;
  const bool neg_n = sign_mode != 0 && (numer >> 31) != 0;
  const bool neg_d = sign_mode == 1 && (denom >> 31) != 0;
  uint32_t n = numer, d = denom;
  if (neg_n) n = 0u - (n + ones);
  if (neg_d) d = 0u - d;
  // A zero divisor gives an all-ones quotient and returns the numerator unchanged as the
  // remainder, as RISC-V division specifies.
  if (d == 0) return {0xFFFFFFFF, numer};
  uint32_t q = n / d, r = n % d;
  // The quotient is negated when the signs differ, and the remainder takes the numerator's sign.
  if (neg_n != neg_d) q = 0u - (q + ones);
  if (neg_n) r = 0u - (r + ones);
  return {q, r};
}

}  // namespace ornix::circuit::rv32im_v2::cpu
