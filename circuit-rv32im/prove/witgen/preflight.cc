// The preflight's machine operations: recorded accesses, traps, mret, ecalls, resume and
// suspend, and the closing of accelerator cycles.
#include "circuit-rv32im/prove/witgen/preflight.h"

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/prove/witgen/preflight_ecalls.h"

namespace ornix::rv32im {

namespace {

// Returning by value gives the pager its own copy of the segment's image.
MemoryImage copy_of(const MemoryImage& image) { return image; }

}  // namespace

std::array<uint32_t, 8> nonce_words_of(const std::optional<WkprNonce>& nonce) {
  std::array<uint32_t, 8> w{};
  if (!nonce) return w;
  w[0] = nonce->segment;
  // The 64-bit job is split: a cast gives the low half, and a shift by 32 gives the high half.
  w[1] = static_cast<uint32_t>(nonce->job);
  w[2] = static_cast<uint32_t>(nonce->job >> 32);
  for (size_t i = 0; i < 5; ++i) w[3 + i] = nonce->log[i];
  return w;
}

Preflight::Preflight(const PreflightSegment& segment, const std::array<Fp, 4>& random, size_t max_cycles)
    : random_words(random),
      segment_(segment),
      pager_(std::make_unique<PagedMemory>(copy_of(segment.partial_image), /*tracing=*/false)),
      nonce_words_(nonce_words_of(segment.work_nonce)),
      max_cycles_(max_cycles) {
  // Seeds page_memory with DIGEST_WORDS words per node, starting at node_digest_word(node).
  // Paging-space loads and stores succeed only for words present in page_memory.
  for (const auto& [node, digest] : segment.partial_image.digests())
    for (uint32_t k = 0; k < DIGEST_WORDS; ++k) page_memory.insert(node_digest_word(node) + k, digest.words[k]);
}

Preflight::~Preflight() = default;

// Example: w = 0x44000003 reads nonce_words_[3].
Result<uint32_t> Preflight::load_word_unrecorded(uint32_t w) {
  if (w < PAGING_SPACE_WORD) return pager_->load_guest(w);
  if (w < NONCE_WORD) {
    if (std::optional<uint32_t> v = page_memory.lookup(w)) return *v;
    return Error("Invalid load from page memory");
  }
  if (w < NONCE_WORD_END) return nonce_words_[w - NONCE_WORD];
  return Error("invalid memory access in special region: addr = " + hex_word_addr(w));
}

// The read is recorded only after the value is found, so a failed load leaves no transaction.
Result<uint32_t> Preflight::load_word(uint32_t w) {
  ORNIX_ASSIGN_OR_RETURN(uint32_t v, load_word_unrecorded(w));
  record_read(w, v);
  return v;
}

Status Preflight::store_word(uint32_t w, uint32_t value) {
  if (w < PAGING_SPACE_WORD) {
    write_guest_word(w, value);
    return {};
  }
  // Words at or above NONCE_WORD are also looked up in page_memory. A store there fails unless
  // such a word was entered.
  const std::optional<uint32_t> old = page_memory.lookup(w);
  if (!old) return Error("Invalid store to page memory");
  page_memory.insert(w, value);
  record_transaction(w, 1, value, *old);
  return {};
}

// Undo entries are walked newest first. When a word was accessed several times in the cycle, the
// predecessor it had before the cycle is restored last and therefore wins. txns is then cut back
// to txn_cursor_, its size when the cycle began.
void Preflight::drop_cycle_transactions() {
  // A dropped access must not stay the predecessor of the next access of its word: that
  // one would link to a transaction the circuit never sees.
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    last_cycles.restore(it->addr, it->last);
    // Only the read that first entered the word is undone, which makes the word absent again.
    if (it->initial_entered) initial_words.restore(it->addr, PagedMap::Previous{});
  }
  undo_.clear();
  txns.resize(txn_cursor_);
}

Result<bool> Preflight::trap(ExceptionCode cause) {
  drop_cycle_transactions();
  // Dropping runs first, so this handler read and the mepc store become the first transactions of
  // the trap's cycle.
  ORNIX_ASSIGN_OR_RETURN(uint32_t handler, load_word(TRAP_VECTOR_ADDR / WORD_SIZE + cause.value()));
  if (!is_valid_handler(handler))
    return Error("Invalid trap address: " + hex_addr(handler) + ", cause: " + cause.debug_string());
  ORNIX_TRY(enter_trap(handler));
  return false;
}

Status Preflight::enter_trap(uint32_t handler) {
  // A trap in machine mode fails before anything is written.
  if (mode_ != USER_MODE) return Error("Illegal trap in machine mode");
  ORNIX_TRY(store_word(MEPC_ADDR / WORD_SIZE, pc_));
  pc_ = handler;
  mode_ = MACHINE_MODE;
  return {};
}

Result<bool> Preflight::mret() {
  if (mode_ == USER_MODE) return Error("Illegal mret in user mode");
  const uint32_t v = read_guest_word(MEPC_ADDR / WORD_SIZE);
  if (v < USER_START_ADDR) return Error(invalid_guest_address(v));
  // Execution continues 4 bytes past the saved address.
  pc_ = v + 4;
  mode_ = USER_MODE;
  return true;
}

Result<bool> Preflight::ecall() { return ecall_dispatch(*this); }

Status Preflight::resume() {
  // The pc is checked before any state changes. Both reads fall in the first resume cycle.
  const uint32_t pc = read_guest_word(SUSPEND_PC_ADDR / WORD_SIZE);
  if (pc < USER_START_ADDR) return Error(invalid_guest_address(pc));
  const uint32_t mode = read_guest_word(SUSPEND_MODE_ADDR / WORD_SIZE);
  pc_ = pc;
  mode_ = mode;
  push_control_cycle(CONTROL_RESUME, pc_, MAJOR_CONTROL, CONTROL_RESUME);
  // These writes come after the first push, so they belong to the second resume cycle.
  for (uint32_t i = 0; i < DIGEST_WORDS; ++i)
    write_guest_word(GLOBAL_INPUT_ADDR / WORD_SIZE + i, segment_.input_digest.words[i]);
  push_control_cycle(STATE_DECODE, pc_, MAJOR_CONTROL, CONTROL_RESUME);
  return {};
}

void Preflight::suspend() {
  write_guest_word(SUSPEND_PC_ADDR / WORD_SIZE, pc_);
  write_guest_word(SUSPEND_MODE_ADDR / WORD_SIZE, mode_);
  pc_ = 0;
  push_control_cycle(STATE_CONTROL_SUSPEND, 0, MAJOR_CONTROL, CONTROL_SUSPEND);
  for (uint32_t i = 0; i < DIGEST_WORDS; ++i) read_guest_word(GLOBAL_OUTPUT_ADDR / WORD_SIZE + i);
  // The mode is set after the first push, so only the second cycle's mode byte is 3.
  mode_ = 3;
  push_control_cycle(P2_ENTRY, 0, MAJOR_CONTROL, CONTROL_SUSPEND);
}

void Preflight::push_ecall_cycle(uint8_t state, uint8_t next, uint32_t v0, uint32_t v1, uint32_t v2) {
  // The cycle is pushed before the record, keeping the record at the cycle's index. A segment
  // cycle is counted but no user cycle.
  push_cycle(next, pc_, state_major(state), state_minor(state), 0);
  accelerator_records.push(EcallRecord{v0, v1, v2});
  ++segment_cycle_;
}

void Preflight::push_poseidon_cycle(uint8_t state, const Poseidon2Record& record) {
  push_cycle(record.next_cycle_state, pc_, state_major(state), state_minor(state),
             (NONCE_WORD - record.output_address) >> 3);
  accelerator_records.push(record);
  ++segment_cycle_;
}

void Preflight::push_sha_cycle(uint8_t state, const ShaRecord& record) {
  push_cycle(record.next_cycle_state, pc_, MAJOR_SHA, state & 7, (NONCE_WORD - record.state_out_address) >> 3);
  accelerator_records.push(record);
  ++segment_cycle_;
}

void Preflight::push_bigint_cycle(uint8_t state, const BigIntRecord& record) {
  // The bytes are appended before push_cycle. This cycle keeps the offset where its bytes start,
  // and the next cycle's offset moves past them.
  bigint_bytes.insert(bigint_bytes.end(), record.data.begin(), record.data.end());
  push_cycle(record.next_cycle_state, pc_, MAJOR_BIGINT, state & 1, 0);
  accelerator_records.push(record);
  ++segment_cycle_;
}

// Checks at compile time that Preflight supplies every hook that ecall_dispatch needs from a
// preflight host.
static_assert(PreflightEcallHost<Preflight>);

}  // namespace ornix::rv32im
