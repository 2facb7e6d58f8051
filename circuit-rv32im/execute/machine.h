// The execution host of the guest machine: the `Executor` of one run, with the
// state and operations that the instruction loop and the ecall handlers share.
//
// Code shared with the proving host (`Preflight`, see preflight_host.h) is
// written against the same operation names: pc / set_pc, mode / set_mode,
// load_word / store_word / peek_word on word addresses (register windows map to
// the register banks), trap / enter_trap / mret, and a per-cycle hook.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "circuit-rv32im/execute/exception_code.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/execute/trace.h"
#include "common/error.h"
#include "core/digest.h"

namespace ornix {
class MemoryImage;
}

namespace ornix::rv32im {

class PagedMemory;
class Executor;

// The exit values of the terminate host call: the halves of a0 and a1.
struct TerminateState {
  uint16_t a0_hi = 0;
  uint16_t a0_lo = 0;
  uint16_t a1_hi = 0;
  uint16_t a1_lo = 0;
  static TerminateState from_registers(uint32_t a0, uint32_t a1) {
    return {uint16_t(a0 >> 16), uint16_t(a0), uint16_t(a1 >> 16), uint16_t(a1)};
  }
  bool operator==(const TerminateState&) const = default;
};

// The host calls that the executor counts, in the order of its counters.
enum class EcallKind : uint32_t { BigInt = 0, Poseidon2, Read, Sha2, Terminate, User, Write };
inline constexpr size_t ECALL_KIND_COUNT = 7;
struct EcallStat {
  uint64_t calls = 0;
  uint64_t cycles = 0;
  bool operator==(const EcallStat&) const = default;
};
using EcallStats = std::array<EcallStat, ECALL_KIND_COUNT>;

// The base of a segment's work nonce: a 160-bit number (five words, least
// significant first) and a 64-bit number; the segment index completes it.
struct WorkNonceBase {
  std::array<uint32_t, 5> log{};  // least significant word first
  uint64_t job = 0;
  bool operator==(const WorkNonceBase&) const = default;
};

struct SyscallReply {
  uint32_t a0 = 0;
  uint32_t a1 = 0;
  bool operator==(const SyscallReply&) const = default;
};

// What answers the guest's host reads: the run's table of named syscall
// handlers. The session layer implements it; the executor only borrows it.
class SyscallHost {
 public:
  virtual ~SyscallHost() = default;
  // True when a handler is registered under `name` (compared byte for byte).
  virtual bool has_syscall(std::string_view name) const = 0;
  // Runs the handler registered under `name` with the executor as its context.
  // `to_guest` is zero-filled, ceil(length / 4) words; the handler fills it.
  virtual Result<SyscallReply> call_syscall(std::string_view name, Executor& executor,
                                            std::span<uint32_t> to_guest) = 0;
  // The reply of the last successful call, (0, 0) before any.
  SyscallReply syscall_result;
};

class Executor {
 public:
  // The state of one run over `image` (taken over). `syscalls` must outlive the
  // executor and may be null when the guest makes no host read.
  Executor(MemoryImage image, SyscallHost* syscalls, std::optional<Digest> input_digest,
           TraceCallbacks callbacks, std::optional<WorkNonceBase> work_nonce);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // ---- machine state
  uint32_t pc() const { return pc_; }
  void set_pc(uint32_t pc) { pc_ = pc; }
  uint32_t mode() const { return mode_; }
  void set_mode(uint32_t mode) { mode_ = mode; }
  // The pc at which the latest trap or user ecall entered machine mode.
  uint32_t user_pc() const { return user_pc_; }
  bool tracing() const { return !callbacks_.empty(); }
  const TraceCallbacks& trace_callbacks() const { return callbacks_; }

  // ---- registers, straight from the banks (no paging, no events)
  uint32_t machine_reg(uint32_t i) const;
  uint32_t user_reg(uint32_t i) const;
  // The bank of the current mode.
  uint32_t reg(uint32_t i) const { return mode_ == USER_MODE ? user_reg(i) : machine_reg(i); }

  // ---- guest memory by word address; the register windows map to the banks
  // Reads with paging: pages in and charges paging cycles as the guest's loads do.
  Result<uint32_t> load_word(uint32_t word_addr);
  // Writes with paging: a MemorySet event when tracing, then the paged store
  // (dirty marking and copy on write). A callback error leaves the word unwritten.
  Status store_word(uint32_t word_addr, uint32_t value);
  // Reads without paging, cycles or events.
  Result<uint32_t> peek_word(uint32_t word_addr);
  PagedMemory& memory() { return *memory_; }
  const PagedMemory& memory() const { return *memory_; }

  // ---- cycle counters
  uint64_t run_user_cycles() const { return run_user_cycles_; }
  // Held in 64 bits so that no accelerator cost can wrap the split test.
  uint64_t segment_user_cycles() const { return segment_user_cycles_; }
  void set_segment_user_cycles(uint64_t n) { segment_user_cycles_ = n; }
  // Adds n to the run's and the segment's user-cycle counts (no flush).
  void add_user_cycles(uint64_t n);
  EcallStats& ecall_stats() { return ecall_stats_; }
  // One cycle of a machine ecall in circuit state `state`: the statistic's calls
  // + 1 when state is 8 (the dispatch cycle); user cycles + 1; the statistic's
  // cycles + 1; then the paging events are flushed when tracing.
  Status count_ecall_cycle(uint8_t state, EcallKind kind);

  // ---- trace events
  // Delivers one event to the callbacks; nothing to do without callbacks.
  Status emit(const TraceEvent& event) const;
  Status trace_instruction_start(uint8_t kind, uint32_t insn);
  Status flush_page_events();

  // ---- traps and mode changes; the bool is the completion flag
  Result<bool> trap(ExceptionCode cause);
  Status enter_trap(uint32_t handler);
  Result<bool> mret();
  // User mode: enters the kernel's dispatcher. Machine mode: serves the host
  // call numbered by a7. Defined with the ecall handlers.
  Result<bool> ecall();

  // ---- segment boundaries
  Status resume();
  Status suspend();

  // ---- records and results of the run
  std::vector<std::vector<uint8_t>>& read_record() { return read_record_; }
  std::vector<uint32_t>& write_record() { return write_record_; }
  // Appends the count of a host write to the write record and returns it.
  uint32_t record_host_write(uint32_t length) {
    write_record_.push_back(length);
    return length;
  }
  std::optional<TerminateState>& terminate_state() { return terminate_state_; }
  const std::optional<TerminateState>& terminate_state() const { return terminate_state_; }
  std::optional<Digest>& output_digest() { return output_digest_; }
  const Digest& input_digest() const { return input_digest_; }
  const std::optional<WorkNonceBase>& work_nonce() const { return work_nonce_; }
  SyscallHost* syscall_host() const { return syscalls_; }

  // Run totals (64-bit), kept by the segmenting loop.
  struct Totals {
    uint64_t total = 0;
    uint64_t paging = 0;
    uint64_t reserved = 0;
  };
  Totals& totals() { return totals_; }

 private:
  friend class ExecutorStep;  // the instruction loop
  friend class ExecutorRunLoop;

  Status write_rd(uint32_t rd, uint32_t value);

  uint32_t pc_ = 0;
  uint32_t mode_ = USER_MODE;
  uint32_t user_pc_ = 0;
  uint64_t run_user_cycles_ = 0;
  uint64_t segment_user_cycles_ = 0;
  std::unique_ptr<PagedMemory> memory_;
  TraceCallbacks callbacks_;
  SyscallHost* syscalls_ = nullptr;
  Digest input_digest_{};
  std::optional<Digest> output_digest_;
  std::optional<TerminateState> terminate_state_;
  std::optional<WorkNonceBase> work_nonce_;
  std::vector<std::vector<uint8_t>> read_record_;
  std::vector<uint32_t> write_record_;
  EcallStats ecall_stats_{};
  Totals totals_;
};

}  // namespace ornix::rv32im
