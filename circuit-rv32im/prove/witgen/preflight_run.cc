// The preflight's run loop: resume, then one instruction (or trap) per turn until the
// segment's counted cycles reach its limit, then suspend. Instructions run through the
// shared semantics of execute/step.h on the host adaptor below.
#include <string>
#include <vector>

#include "circuit-rv32im/execute/decode.h"
#include "circuit-rv32im/execute/step.h"
#include "circuit-rv32im/prove/witgen/preflight.h"

namespace ornix::rv32im {

// The instruction host of the preflight: every operand read and result write is a
// transaction, and every completed instruction closes its cycle.
class PreflightStep {
 public:
  explicit PreflightStep(Preflight& p) : p_(p), cache_(kCacheSize, decode(0)) { refresh(); }

  // Fetch, decode and execute one instruction at pc; false when the run fails.
  bool step() {
    const uint32_t pc = p_.pc_;
    if (access_denied(pc, p_.mode_)) return raise(ExceptionCode::of(ExceptionCode::InstructionFault));
    const uint32_t word = p_.read_guest_word(pc >> 2);
    DecodedInsn& slot = cache_[(pc >> 2) & kCacheMask];
    if (slot.insn != word) slot = decode(word);
    const DecodedInsn d = slot;
    return execute_instruction(*this, d);
  }
  Error take_error() { return std::move(error_); }

  // ---- the host operations of execute_instruction
  uint32_t pc() const { return p_.pc_; }
  uint32_t mode() const { return p_.mode_; }
  // Every instruction but the loads and the system instructions reads the registers named
  // by bits 15..19 and 20..24, also where those bits are immediate bits; loads read only the
  // first, system instructions neither.
  bool hook(uint8_t kind, uint32_t insn) {
    kind_ = kind;
    if (kind >= ECALL) return true;
    const uint32_t rs1 = (insn >> 15) & 31;
    const uint32_t rs2 = (insn >> 20) & 31;
    p_.read_register(rs1);
    if (!(kind >= LB && kind <= LHU) && rs2 != rs1) p_.read_register(rs2);
    return true;
  }
  uint32_t rs(uint32_t i) const { return regs_[i]; }
  bool write_rd(uint32_t rd, uint32_t value) {
    p_.write_register(rd, value);
    return true;
  }
  uint32_t load(uint32_t word_addr) { return p_.read_guest_word(word_addr); }
  bool store(uint32_t word_addr, uint32_t value) {
    p_.write_guest_word(word_addr, value);
    return true;
  }
  bool raise(ExceptionCode cause) {
    Result<bool> r = p_.trap(cause);
    refresh();
    return check(r);
  }
  bool ecall() {
    Result<bool> r = p_.ecall();
    refresh();
    if (!check(r)) return false;
    if (r.value()) {
      // The record of a user ecall that entered the kernel.
      const bool from_user = p_.cycles.back().mode == USER_MODE;
      p_.close_instruction_cycle(from_user ? MAJOR_CONTROL : MAJOR_ECALL, from_user ? CONTROL_USER_ECALL : 0);
    }
    return true;
  }
  bool mret() {
    Result<bool> r = p_.mret();
    refresh();
    if (!check(r)) return false;
    if (r.value()) p_.close_instruction_cycle(MAJOR_CONTROL, CONTROL_MRET);
    return true;
  }
  bool complete(uint32_t next_pc) {
    p_.finish_instruction(kind_, next_pc);
    return true;
  }

 private:
  static constexpr uint32_t kCacheSize = 1u << 12;
  static constexpr uint32_t kCacheMask = kCacheSize - 1;

  void refresh() { regs_ = p_.mode_ == USER_MODE ? p_.pager_->user_regs() : p_.pager_->machine_regs(); }
  bool check(const Result<bool>& r) {
    if (r.ok()) return true;
    error_ = r.error();
    return false;
  }

  Preflight& p_;
  const uint32_t* regs_ = nullptr;
  uint8_t kind_ = 0;
  std::vector<DecodedInsn> cache_;
  Error error_;
};

Status Preflight::run() {
  ORNIX_TRY(resume());
  PreflightStep step(*this);
  const uint32_t limit = segment_.cycle_limit;
  for (;;) {
    if (segment_cycle_ >= limit) {
      suspend();
      return {};
    }
    // A segment whose counted cycles cannot reach its limit within the trace would grow
    // the records without bound; it cannot be proved at its size anyway.
    if (cycles.size() > max_cycles_)
      return Error("Segment does not fit its trace: more than " + std::to_string(max_cycles_) +
                   " cycles before its cycle limit " + std::to_string(limit));
    if (!step.step()) return step.take_error();
  }
}

}  // namespace ornix::rv32im
