// Witness mode: components compute the row's values, write each register cell of the row
// once through the data buffer and read it back, call the preflight externs, and stop at the
// first failed check with the check's location text.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "circuit-rv32im/components/values.h"
#include "circuit-rv32im/kernels/buffers.h"
#include "circuit-rv32im/kernels/externs.h"
#include "common/fatal.h"

namespace ornix::circuit::rv32im_v2::components {

// Throws the runtime error "[<cycle>]: eqz failure at: <location>".
[[noreturn]] void throw_eqz_failure(uint64_t cycle, const char* location);

// What the numeric modes share: the row's cells in the data buffer and the one-row global
// buffer (only the steps of the control and accelerator cycles reach it).
class NumericCells {
 public:
  using Val = Fp;
  static constexpr bool kWitness = true;

  NumericCells(cpu::ExecContext& ctx, cpu::BufferObj* data, cpu::BufferObj* global)
      : ctx_(ctx), data_(data), global_(global) {}

  Val konst(uint32_t v) const { return Fp(v); }
  // The value a nondeterministic register is given (constraint mode has none).
  Fp hint(Val v) const { return v; }

  Val cell(uint16_t column, uint64_t back) { return data_->load(ctx_, column, back); }
  // Cells of the one-row global buffer.
  Val global(uint16_t column) { return global_buf().load(ctx_, column, 0); }

  cpu::ExecContext& exec() { return ctx_; }

 protected:
  cpu::ExecContext& ctx_;
  cpu::BufferObj* data_;
  cpu::BufferObj* global_;

  cpu::BufferObj& global_buf() {
    if (global_ == nullptr) fatal("global cell reached without a global buffer");
    return *global_;
  }
};

class WitnessMode : public NumericCells {
 public:
  WitnessMode(cpu::ExecContext& ctx, cpu::BufferObj* data, cpu::BufferObj* global = nullptr)
      : NumericCells(ctx, data, global) {}

  Val nondet(uint16_t column, Fp value) {
    data_->store(ctx_, column, value);
    return data_->load(ctx_, column, 0);
  }
  Val global_nondet(uint16_t column, Fp value) {
    global_buf().store(ctx_, column, value);
    return global_buf().load(ctx_, column, 0);
  }
  void eqz(Val v, const char* location) const {
    if (canonical(v) != 0) throw_eqz_failure(ctx_.cycle, location);
  }
  void eqz_ext(const ExtLanes<Val>& v, const char* location) const {
    for (const Val& lane : v) eqz(lane, location);
  }

  // Externs: only witness mode reaches the preflight and the lookup counters.
  void lookup_count(uint32_t table, Val index, Val count) { cpu::extern_lookupCount(ctx_, Fp(table), index, count); }
  void check_message(Val flag, const char* text) { cpu::extern_checkMessage(ctx_, flag, text); }
  // The cycle's next recorded transaction, which must be for `addr`: previous memory cycle,
  // previous word halves, word halves after the access.
  std::array<Fp, 5> memory_txn(Fp addr) { return cpu::extern_nextMemoryTxn(ctx_, addr); }
  void memory_hook(Val addr, Val cycle, Val low, Val high, Val count) {
    cpu::extern_memoryArgHook(ctx_, addr, cycle, low, high, count);
  }
  // The preflight records a cycle value's use count as a plain integer; here it becomes the
  // field element that the table entry negates, so that the cycle argument cancels.
  Fp cycle_table_count(Val cycle) { return Fp(cpu::extern_cycleTableCount(ctx_, cycle)); }
  std::array<Fp, 16> big_int_bytes() { return cpu::extern_bigIntBytes(ctx_); }
  Fp is_first_cycle() { return cpu::extern_isFirstCycle(ctx_); }
  std::array<Fp, 2> major_minor() { return cpu::extern_cycleMajorMinor(ctx_); }
  Fp lookup_read(uint32_t table, Val index) { return cpu::extern_lookupRead(ctx_, Fp(table), index); }
  // Quotient halves, then remainder halves.
  std::array<Fp, 4> divide(Val numer_low, Val numer_high, Val denom_low, Val denom_high, Val sign_mode) {
    return cpu::extern_divide(ctx_, numer_low, numer_high, denom_low, denom_high, sign_mode);
  }
  // The word of the cycle's next transaction, the cursor left in place (host reads and writes).
  Fp peek_txn_word() { return cpu::extern_peekTxnWord(ctx_); }
  Fp host_write() { return cpu::extern_hostWrite(ctx_); }
  // The paging node and mode the preflight recorded for the cycle.
  std::array<Fp, 2> paging_info() { return cpu::extern_cyclePagingInfo(ctx_); }
  void log(const char* text, std::initializer_list<Val> values) { cpu::extern_log(ctx_, text, values); }
};

}  // namespace ornix::circuit::rv32im_v2::components
