// The executor's machine operations: registers, guest words, cycle counting,
// trace delivery, traps, mret, and the resume and suspend of a segment.
#include "circuit-rv32im/execute/machine.h"

#include "binfmt/memory_image.h"
#include "circuit-rv32im/execute/paged_memory.h"

namespace ornix::rv32im {

// The paged memory queues paging events only when trace callbacks were given. An absent input
// digest becomes Digest::zero(), which resume() later writes to the global input words.
Executor::Executor(MemoryImage image, SyscallHost* syscalls, std::optional<Digest> input_digest,
                   TraceCallbacks callbacks, std::optional<WorkNonceBase> work_nonce)
    : memory_(std::make_unique<PagedMemory>(std::move(image), !callbacks.empty())),
      callbacks_(std::move(callbacks)),
      syscalls_(syscalls),
      input_digest_(input_digest.value_or(Digest::zero())),
      work_nonce_(work_nonce) {}

Executor::~Executor() = default;

// Masking with 31 keeps any index inside the 32-word bank, so index 33 reads register 1.
uint32_t Executor::machine_reg(uint32_t i) const { return memory_->machine_regs()[i & 31]; }
uint32_t Executor::user_reg(uint32_t i) const { return memory_->user_regs()[i & 31]; }

Result<uint32_t> Executor::load_word(uint32_t word_addr) { return memory_->load(word_addr); }

Status Executor::store_word(uint32_t word_addr, uint32_t value) {
  // Word addresses above MAX_WORD_ADDR go through PagedMemory::store with no MemorySet event.
  // Guest words announce the event first, so a failed emit leaves memory unchanged.
  if (word_addr > MAX_WORD_ADDR) return memory_->store(word_addr, value);
  if (tracing()) ORNIX_TRY(emit(memory_set_event(word_addr * WORD_SIZE, value)));
  memory_->store_guest(word_addr, value);
  return {};
}

Result<uint32_t> Executor::peek_word(uint32_t word_addr) { return memory_->peek(word_addr); }

void Executor::add_user_cycles(uint64_t n) {
  run_user_cycles_ += n;
  segment_user_cycles_ += n;
}

Status Executor::count_ecall_cycle(uint8_t state, EcallKind kind) {
  EcallStat& stat = ecall_stats_[static_cast<uint32_t>(kind)];
  // Only the dispatch cycle (state 8, STATE_MACHINE_ECALL) counts a call, while every ecall cycle
  // adds one to the run, the segment and the kind's cycles.
  if (state == 8) ++stat.calls;
  run_user_cycles_ += 1;
  segment_user_cycles_ += 1;
  ++stat.cycles;
  if (tracing()) return flush_page_events();
  return {};
}

Status Executor::emit(const TraceEvent& event) const {
  if (callbacks_.empty()) return {};
  return emit_trace_event(callbacks_, event);
}

Status Executor::trace_instruction_start(uint8_t /*kind*/, uint32_t insn) {
  if (callbacks_.empty()) return {};
  // The event is stamped with the cycle count from before this instruction's own cycle is added.
  return emit_trace_event(callbacks_, InstructionStart{run_user_cycles_, pc_, insn});
}

Status Executor::flush_page_events() {
  std::vector<PageEvent>& queue = memory_->page_events();
  if (!queue.empty() && !callbacks_.empty()) {
    for (const PageEvent& e : queue) {
      TraceEvent event = e.kind == PAGE_EVENT_IN ? TraceEvent(PageIn{e.cycles}) : TraceEvent(PageOut{e.cycles});
      ORNIX_TRY(emit_trace_event(callbacks_, event));
    }
  }
  // The queue is emptied even with no callbacks, so untraced events do not pile up. A failed emit
  // returns before this clear and leaves the whole queue in place.
  queue.clear();
  return {};
}

Status Executor::write_rd(uint32_t rd, uint32_t value) {
  const bool user = mode_ == USER_MODE;
  if (tracing()) {
    // A write to x0 is announced at the mode's zero-sink address and stored there, so entry 0 of
    // the register bank is never written.
    const uint32_t addr = rd != 0 ? (user ? USER_REGS_ADDR : MACHINE_REGS_ADDR) + 4 * rd
                                  : (user ? USER_ZERO_SINK_ADDR : MACHINE_ZERO_SINK_ADDR);
    ORNIX_TRY(emit(memory_set_event(addr, value)));
  }
  if (rd != 0) {
    (user ? memory_->user_regs() : memory_->machine_regs())[rd] = value;
  } else {
    memory_->store_guest((user ? USER_ZERO_SINK_ADDR : MACHINE_ZERO_SINK_ADDR) / WORD_SIZE, value);
  }
  return {};
}

namespace {

// The register listing made before a trap for IllegalInstruction and Breakpoint. It
// reaches no output; building it is what the trap does.
Status dump_registers(PagedMemory& memory, uint32_t first_word) {
  std::string listing;
  for (uint32_t i = 0; i < 32; ++i) {
    ORNIX_ASSIGN_OR_RETURN(uint32_t v, memory.peek(first_word + i));
    listing += "  x" + std::to_string(i) + ": " + hex_addr(v) + "\n";
  }
  return {};
}

}  // namespace

Result<bool> Executor::trap(ExceptionCode cause) {
  if (cause.kind == ExceptionCode::IllegalInstruction || cause.kind == ExceptionCode::Breakpoint) {
    ORNIX_TRY(dump_registers(*memory_, MACHINE_REGS_WORD));
    ORNIX_TRY(dump_registers(*memory_, USER_REGS_WORD));
  }
  // The handler is the trap-vector word indexed by the cause value, so LoadAccessFault (5) reads
  // the sixth word. An invalid handler ends the run with an error instead of trapping.
  const uint32_t handler = memory_->load_guest(TRAP_VECTOR_ADDR / WORD_SIZE + cause.value());
  if (!is_valid_handler(handler))
    return Error("Invalid trap address: " + hex_addr(handler) + ", cause: " + cause.debug_string());
  ORNIX_TRY(enter_trap(handler));
  // Returning false tells ExecutorStep::finish not to count a cycle for the trapping instruction.
  return false;
}

Status Executor::enter_trap(uint32_t handler) {
  if (mode_ != USER_MODE) return Error("Illegal trap in machine mode");
  // The user pc goes to MEPC through store_word, so the write is traced, before pc and mode switch
  // to the handler.
  ORNIX_TRY(store_word(MEPC_ADDR / WORD_SIZE, pc_));
  user_pc_ = pc_;
  pc_ = handler;
  mode_ = MACHINE_MODE;
  return {};
}

Result<bool> Executor::mret() {
  if (mode_ == USER_MODE) return Error("Illegal mret in user mode");
  const uint32_t v = memory_->load_guest(MEPC_ADDR / WORD_SIZE);
  if (v < USER_START_ADDR) return Error(invalid_guest_address(v));
  // Resumes at the word after the saved pc, so the trapped instruction is not run again. Returning
  // true makes the caller count the mret's cycle.
  pc_ = v + 4;
  mode_ = USER_MODE;
  return true;
}

Status Executor::resume() {
  const uint32_t v = memory_->load_guest(SUSPEND_PC_ADDR / WORD_SIZE);
  if (v < USER_START_ADDR) return Error(invalid_guest_address(v));
  const uint32_t m = memory_->load_guest(SUSPEND_MODE_ADDR / WORD_SIZE);
  pc_ = v;
  mode_ = m;
  // The input digest is rewritten on every resume, after pc and mode are restored from the suspend
  // slots. The mode word is taken as stored.
  for (uint32_t i = 0; i < DIGEST_WORDS; ++i)
    ORNIX_TRY(store_word(GLOBAL_INPUT_ADDR / WORD_SIZE + i, input_digest_.words[i]));
  return {};
}

Status Executor::suspend() {
  // Writes the two slots that resume() reads back, pc first, then mode.
  ORNIX_TRY(store_word(SUSPEND_PC_ADDR / WORD_SIZE, pc_));
  ORNIX_TRY(store_word(SUSPEND_MODE_ADDR / WORD_SIZE, mode_));
  return {};
}

}  // namespace ornix::rv32im
