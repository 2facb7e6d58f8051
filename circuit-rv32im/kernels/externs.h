// The host functions that the generated RV32IM witness steps call back: what only the
// preflight knows (a cycle's transactions, selectors, paging data, big-integer bytes), the
// lookup counters, and divisions. Each fails by throwing a standard runtime error after one
// diagnostic line on standard output.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "circuit-rv32im/kernels/buffers.h"

namespace ornix::circuit::rv32im_v2::cpu {

// The current cycle's next transaction, advancing its cursor: prev_cycle, prev_word low and
// high halves, word low and high halves.
std::array<Val, 5> extern_nextMemoryTxn(ExecContext& ctx, Val addr);
// The word of the current cycle's next transaction, without moving the cursor.
Val extern_peekTxnWord(ExecContext& ctx);
// The same, after writing "hostWrite" to standard output.
Val extern_hostWrite(ExecContext& ctx);
// Adds one to entry `index` of table 8 or 16 (table 0: nothing); `count` is not used.
void extern_lookupCount(ExecContext& ctx, Val table, Val index, Val count);
// The counter of entry `index` of table 8 or 16.
Val extern_lookupRead(ExecContext& ctx, Val table, Val index);
// Entry `entry` of the cycle-difference table, as the stored integer.
uint32_t extern_cycleTableCount(ExecContext& ctx, Val entry);
Val extern_isFirstCycle(ExecContext& ctx);
std::array<Val, 2> extern_cycleMajorMinor(ExecContext& ctx);
std::array<Val, 2> extern_cyclePagingInfo(ExecContext& ctx);
std::array<Val, 16> extern_bigIntBytes(ExecContext& ctx);
// Quotient and remainder halves of the 32-bit numbers given as 16-bit halves.
std::array<Val, 4> extern_divide(ExecContext& ctx, Val numer_low, Val numer_high, Val denom_low, Val denom_high,
                                 Val sign_mode);
// Hooks without effect, called with values kept for diagnostics.
void extern_memoryArgHook(ExecContext& ctx, Val a, Val b, Val c, Val d, Val e);
void extern_log(ExecContext& ctx, const char* text, std::initializer_list<Val> values);
void extern_checkMessage(ExecContext& ctx, Val condition, const char* text);

struct DivResult {
  uint32_t quotient;
  uint32_t remainder;
  bool operator==(const DivResult&) const = default;
};
// Mode 0 unsigned; 1 signed, truncating; 2 signed numerator over an unsigned divisor,
// rounding down (through the ones' complement on the way in and out). A zero divisor gives
// the quotient 0xFFFFFFFF and the numerator as passed in.
DivResult divide_u32(uint32_t numer, uint32_t denom, uint32_t sign_mode);

}  // namespace ornix::circuit::rv32im_v2::cpu
