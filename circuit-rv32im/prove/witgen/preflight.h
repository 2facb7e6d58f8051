// The proving host of the guest machine: the `Preflight` re-runs one recorded segment and
// writes down every circuit cycle and every word access, for the witness kernels.
//
// It runs the same instruction semantics (execute/step.h) and the same ecall and accelerator
// handlers (execute/ecall.h with prove/witgen/preflight_ecalls.h) as the executor; what
// differs is what a host does at each access and at the end of each cycle. Every register,
// memory or paging-space access is one `MemoryTransaction`; every cycle closes with one
// `PreflightCycle` and one accelerator record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "circuit-rv32im/execute/ecall_host.h"
#include "circuit-rv32im/execute/exception_code.h"
#include "circuit-rv32im/execute/memory_map.h"
#include "circuit-rv32im/execute/paged_memory.h"
#include "circuit-rv32im/prove/witgen/paged_map.h"
#include "circuit-rv32im/prove/witgen/preflight_segment.h"
#include "circuit-rv32im/prove/witgen/preflight_trace.h"
#include "common/error.h"
#include "core/fp.h"

namespace ornix::rv32im {

// Word addresses of the paging space: node n's digest at 0x44000000 - 8n, the segment's nonce
// words at 0x44000000 to 0x44000007.
inline constexpr uint32_t PAGING_SPACE_WORD = 0x40000000;
inline constexpr uint32_t NONCE_WORD = 0x44000000;
inline constexpr uint32_t NONCE_WORD_END = 0x44000008;
inline constexpr uint32_t node_digest_word(uint32_t node) { return NONCE_WORD - 8 * node; }

// The eight nonce words the first cycle reads: segment index, job (low, high), the five log
// words; all zero without a nonce.
std::array<uint32_t, 8> nonce_words_of(const std::optional<WkprNonce>& nonce);

// Builds the complete 2^po2-cycle preflight of a segment: opening cycles, page-in, the run,
// page-out, root store, lookup-table, stop and fill cycles, then resolves the transactions
// and fills the Poseidon2 folds. `random_words` are carried into the result.
Result<PreflightResult> preflight_result_new(const PreflightSegment& segment,
                                             const std::array<Fp, 4>& random_words);

class Preflight {
 public:
  // The host over a copy of the segment's partial image; `segment` must outlive it. The
  // caller has checked that the image holds the register page.
  Preflight(const PreflightSegment& segment, const std::array<Fp, 4>& random_words, size_t max_cycles);
  ~Preflight();
  Preflight(const Preflight&) = delete;
  Preflight& operator=(const Preflight&) = delete;

  // ---- the records
  std::vector<PreflightCycle> cycles;
  std::vector<MemoryTransaction> txns;
  std::vector<uint8_t> bigint_bytes;
  AcceleratorRecords accelerator_records;
  std::array<Fp, 4> random_words{};
  uint32_t table_split_cycle = 0;
  PagedMap initial_words;  // word address -> value of its first recorded read
  PagedMap last_cycles;    // word address -> cycle field of its latest transaction
  PagedMap page_memory;    // paging space -> Merkle node digest words

  // ---- machine state (the host interface of the shared handlers)
  uint32_t pc() const { return pc_; }
  void set_pc(uint32_t pc) { pc_ = pc; }
  uint32_t mode() const { return mode_; }
  void set_mode(uint32_t mode) { mode_ = mode; }
  PagedMemory& memory() { return *pager_; }
  uint32_t user_cycle() const { return user_cycle_; }
  uint32_t segment_cycle() const { return segment_cycle_; }
  void set_segment_cycle(uint32_t n) { segment_cycle_ = n; }

  // ---- recorded accesses: one transaction each, phase 0 for reads and 1 for writes
  // Any word: guest memory (register files from their caches), the paging space, the nonce
  // words. Errors: "Invalid load from page memory", and an address above the nonce words.
  Result<uint32_t> load_word(uint32_t word_addr);
  // Any word; "Invalid store to page memory" for a paging-space word it does not hold.
  Status store_word(uint32_t word_addr, uint32_t value);
  // A guest word (below 0x40000000), read or written through the pager.
  uint32_t read_guest_word(uint32_t word_addr) {
    const uint32_t v = pager_->load_guest(word_addr);
    record_read(word_addr, v);
    return v;
  }
  void write_guest_word(uint32_t word_addr, uint32_t value) {
    const uint32_t old = pager_->load_guest(word_addr);
    pager_->store_guest(word_addr, value);
    record_transaction(word_addr, 1, value, old);
  }
  // Register r of the current mode's file; a write of x0 goes to the mode's x0 sink.
  uint32_t read_register(uint32_t r) { return read_guest_word(register_word(r)); }
  void write_register(uint32_t r, uint32_t value) {
    if (r != 0) {
      const uint32_t w = register_word(r);
      uint32_t& slot = pager_->machine_regs()[w - MACHINE_REGS_WORD];
      const uint32_t old = slot;
      slot = value;
      record_transaction(w, 1, value, old);
    } else {
      write_guest_word((mode_ == USER_MODE ? USER_ZERO_SINK_ADDR : MACHINE_ZERO_SINK_ADDR) / WORD_SIZE, value);
    }
  }
  // The same word values without a transaction (the BigInt2 program's reads).
  Result<uint32_t> load_word_unrecorded(uint32_t word_addr);

  // ---- machine routines
  // Drops the transactions of the current cycle (and what they entered in the two maps),
  // then enters the trap handler of `cause`. Never asks for a cycle record.
  Result<bool> trap(ExceptionCode cause);
  Status enter_trap(uint32_t handler);
  // True: the caller closes the MRET cycle.
  Result<bool> mret();
  // True: a user ecall entered the kernel and the caller closes its cycle.
  Result<bool> ecall();
  // The two resume cycles; fails for a saved pc below 0x10000.
  Status resume();
  // The two suspend cycles; pc becomes 0 and mode 3.
  void suspend();
  // Resume, instructions until the counted cycles reach the segment's limit, suspend.
  Status run();

  // ---- closing a cycle
  // A control cycle: no counted cycle, the `mode` byte from the current mode.
  void push_control_cycle(uint32_t next_state, uint32_t pc, uint8_t major, uint8_t minor) {
    push_cycle(next_state, pc, major, minor, 0);
    accelerator_records.push_none();
  }
  // An instruction cycle: pc := new_pc, then one record with the kind's major and minor.
  void finish_instruction(uint8_t kind, uint32_t new_pc) {
    pc_ = new_pc;
    close_instruction_cycle(kind / 8, kind % 8);
  }
  // An instruction cycle of ECALL or MRET with its (major, minor).
  void close_instruction_cycle(uint8_t major, uint8_t minor) {
    push_cycle(STATE_DECODE, pc_, major, minor, 0);
    accelerator_records.push_none();
    ++user_cycle_;
    ++segment_cycle_;
  }
  void push_ecall_cycle(uint8_t state, uint8_t next, uint32_t v0, uint32_t v1, uint32_t v2);
  void push_poseidon_cycle(uint8_t state, const Poseidon2Record& record);
  void push_sha_cycle(uint8_t state, const ShaRecord& record);
  void push_bigint_cycle(uint8_t state, const BigIntRecord& record);

  // ---- the segment's records, replayed by host read and host write
  const std::vector<std::vector<uint8_t>>& segment_read_record() { return segment_.read_record; }
  size_t& read_record_cursor() { return read_record_pos_; }
  const std::vector<uint32_t>& segment_write_record() { return segment_.write_record; }
  size_t& write_record_cursor() { return write_record_pos_; }

 private:
  friend class PreflightStep;

  // What one transaction changed in the two maps, so that a trap can take it back.
  struct Undo {
    uint32_t addr;
    PagedMap::Previous last;
    bool initial_entered;
  };

  uint32_t register_word(uint32_t r) const { return (mode_ == USER_MODE ? USER_REGS_WORD : MACHINE_REGS_WORD) + r; }
  void record_read(uint32_t addr, uint32_t value) {
    const bool entered = initial_words.insert_if_absent(addr, value);
    record_transaction(addr, 0, value, value, entered);
  }
  void record_transaction(uint32_t addr, uint32_t phase, uint32_t word, uint32_t prev_word,
                          bool initial_entered = false) {
    const uint32_t cycle = 2 * static_cast<uint32_t>(cycles.size()) + phase;
    const PagedMap::Previous prev = last_cycles.insert(addr, cycle);
    txns.push_back({addr, cycle, word, prev.present ? prev.value : NO_PREVIOUS_CYCLE, prev_word});
    undo_.push_back({addr, prev, initial_entered});
  }
  // Drops the transactions since the current cycle began and restores the map entries.
  void drop_cycle_transactions();
  void push_cycle(uint32_t next_state, uint32_t pc, uint8_t major, uint8_t minor, uint32_t paging_index) {
    PreflightCycle c;
    c.next_state = next_state;
    c.pc = pc;
    c.major = major;
    c.minor = minor;
    c.mode = static_cast<uint8_t>(mode_);
    c.user_cycle = user_cycle_;
    c.txn_cursor = txn_cursor_;
    c.paging_index = paging_index;
    c.bigint_offset = bigint_offset_;
    cycles.push_back(c);
    txn_cursor_ = static_cast<uint32_t>(txns.size());
    bigint_offset_ = static_cast<uint32_t>(bigint_bytes.size());
    undo_.clear();
  }

  const PreflightSegment& segment_;
  std::unique_ptr<PagedMemory> pager_;
  std::array<uint32_t, 8> nonce_words_{};
  std::vector<Undo> undo_;  // one entry per transaction of the current cycle
  size_t max_cycles_ = 0;
  size_t write_record_pos_ = 0;
  size_t read_record_pos_ = 0;
  uint32_t pc_ = 0;
  uint32_t mode_ = 0;
  uint32_t user_cycle_ = 0;
  uint32_t txn_cursor_ = 0;
  uint32_t bigint_offset_ = 0;
  uint32_t segment_cycle_ = 0;
};

}  // namespace ornix::rv32im
