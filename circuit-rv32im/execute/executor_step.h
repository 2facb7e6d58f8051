// One guest instruction on the executor: fetch with the access rule, decode
// through a cache of decoded words per pc, and the shared semantics.
#pragma once

#include <cstdint>
#include <vector>

#include "circuit-rv32im/execute/decode.h"
#include "circuit-rv32im/execute/machine.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/execute/step.h"

namespace ornix::rv32im {

class ExecutorStep {
 public:
  explicit ExecutorStep(Executor& executor);

  // Executes one instruction; false when the run fails (see take_error).
  [[gnu::always_inline]] bool step() {
    const uint32_t pc = x_.pc_;
    if (access_denied(pc, x_.mode_)) return raise(ExceptionCode::of(ExceptionCode::InstructionFault));
    const uint32_t word = mem_.load_guest(pc >> 2);
    DecodedInsn& slot = cache_[(pc >> 2) & kCacheMask];
    if (slot.insn != word) slot = decode(word);  // the cache is keyed by pc, checked by word
    const DecodedInsn d = slot;
    return execute_instruction(*this, d);
  }
  Error take_error() { return std::move(error_); }
  // Re-reads the register bank of the current mode (after a mode change).
  void refresh() {
    const bool user = x_.mode_ == USER_MODE;
    regs_ = user ? mem_.user_regs() : mem_.machine_regs();
    sink_word_ = (user ? USER_ZERO_SINK_ADDR : MACHINE_ZERO_SINK_ADDR) / WORD_SIZE;
  }

  // ---- the host operations of execute_instruction
  uint32_t pc() const { return x_.pc_; }
  uint32_t mode() const { return x_.mode_; }
  bool hook(uint8_t kind, uint32_t insn) {
    return !tracing_ || check(x_.trace_instruction_start(kind, insn));
  }
  uint32_t rs(uint32_t i) const { return regs_[i]; }
  [[gnu::always_inline]] bool write_rd(uint32_t rd, uint32_t value) {
    if (tracing_) return check(x_.write_rd(rd, value));
    if (rd != 0) regs_[rd] = value;
    else mem_.store_guest(sink_word_, value);
    return true;
  }
  uint32_t load(uint32_t word_addr) { return mem_.load_guest(word_addr); }
  [[gnu::always_inline]] bool store(uint32_t word_addr, uint32_t value) {
    if (tracing_ && !check(x_.emit(memory_set_event(word_addr * WORD_SIZE, value)))) return false;
    mem_.store_guest(word_addr, value);
    return true;
  }
  bool raise(ExceptionCode cause) {
    Result<bool> r = x_.trap(cause);
    refresh();
    return finish(std::move(r));
  }
  bool ecall() {
    Result<bool> r = x_.ecall();
    refresh();
    return finish(std::move(r));
  }
  bool mret() {
    Result<bool> r = x_.mret();
    refresh();
    return finish(std::move(r));
  }
  [[gnu::always_inline]] bool complete(uint32_t next_pc) {
    x_.pc_ = next_pc;
    return count();
  }

 private:
  static constexpr uint32_t kCacheSize = 1u << 12;
  static constexpr uint32_t kCacheMask = kCacheSize - 1;

  [[gnu::always_inline]] bool count() {
    ++x_.run_user_cycles_;
    ++x_.segment_user_cycles_;
    return !tracing_ || check(x_.flush_page_events());
  }
  bool check(Status st) {
    if (st.ok()) return true;
    error_ = std::move(st).error();
    return false;
  }
  bool finish(Result<bool> r) {
    if (!r.ok()) {
      error_ = std::move(r).error();
      return false;
    }
    return !r.value() || count();
  }

  Executor& x_;
  PagedMemory& mem_;
  const bool tracing_;
  uint32_t* regs_ = nullptr;
  uint32_t sink_word_ = 0;
  std::vector<DecodedInsn> cache_;
  Error error_;
};

}  // namespace ornix::rv32im
