// The machine ecalls on a preflight host: the cycle records and memory transactions they
// produce, the replay of the segment's read and write records, and the BigInt2 verify
// program. The host here records accesses the way the preflight does; the handlers are the
// same templates the executor runs.
#include <gtest/gtest.h>

#include <map>
#include <variant>
#include <vector>

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/prove/witgen/paged_map.h"
#include "circuit-rv32im/prove/witgen/preflight_ecalls.h"
#include "circuit-rv32im/tests/bigint_program_builder.h"
#include "circuit-rv32im/tests/machine_fixture.h"

namespace ornix::rv32im {

// A preflight host reduced to what the ecalls use (ADL finds the hooks: it lives in the
// emulator's namespace).
class RecordingPreflight {
 public:
  // One recorded memory access. A load uses slot 2*c() and a store uses 2*c()+1, so within one
  // cycle reads order before writes. prev_cycle is 0xFFFFFFFF on a word's first access. prev_word
  // is the loaded value for a load and the overwritten value for a store.
  struct Txn {
    uint32_t addr, cycle, word, prev_cycle, prev_word;
    bool operator==(const Txn&) const = default;
  };
  // One closed cycle: its state and next state, the pc and mode at close time, and the index in
  // txns where its accesses begin. accel carries either three plain ecall values or an accelerator
  // record.
  struct Cycle {
    uint8_t state, next;
    uint32_t pc, mode, first_txn;
    std::variant<std::array<uint32_t, 3>, PoseidonAccelState, ShaAccelState, BigIntAccelState> accel;
  };

  // The memory is reset before any access is made through it.
  explicit RecordingPreflight(const testing::ImageBuilder& img)
      : memory_(std::make_unique<PagedMemory>(img.build(), false)) {
    memory_->reset();
  }

  uint32_t pc() const { return pc_; }
  void set_pc(uint32_t pc) { pc_ = pc; }
  uint32_t mode() const { return mode_; }
  void set_mode(uint32_t m) { mode_ = m; }
  PagedMemory& memory() { return *memory_; }

  // w is a word address, not a byte address. Below 0x40000000 it reads paged memory. Up to
  // 0x44000000 it reads only words already in page_memory and fails otherwise. The eight words
  // from 0x44000000 read as zero, and anything higher is an error.
  Result<uint32_t> load_word_unrecorded(uint32_t w) {
    if (w < 0x40000000) return memory_->load(w);
    if (w < 0x44000000) {
      if (auto v = page_memory.lookup(w)) return *v;
      return Error("Invalid load from page memory");
    }
    if (w <= 0x44000007) return 0u;
    return Error("invalid memory access in special region: addr = " + hex_word_addr(w));
  }
  // Keeps the earliest value seen for each word in first_value, and moves the word's last access
  // to this cycle's read slot. The Txn links back to the slot it replaced. For example, a first
  // read of v in cycle 0 records {w, 0, v, 0xFFFFFFFF, v}.
  Result<uint32_t> load_word(uint32_t w) {
    ORNIX_ASSIGN_OR_RETURN(uint32_t v, load_word_unrecorded(w));
    first_value.insert_if_absent(w, v);
    PagedMap::Previous prev = last_access.insert(w, 2 * c());
    txns.push_back({w, 2 * c(), v, prev.present ? prev.value : 0xFFFFFFFF, v});
    return v;
  }
  // Reads the old value before storing so the Txn can carry it. Every address at or above
  // 0x40000000 goes to page_memory and must already be present there. Stores never touch
  // first_value.
  Status store_word(uint32_t w, uint32_t v) {
    uint32_t old = 0;
    if (w < 0x40000000) {
      ORNIX_ASSIGN_OR_RETURN(old, memory_->load(w));
      ORNIX_TRY(memory_->store(w, v));
    } else {
      auto prev = page_memory.lookup(w);
      if (!prev) return Error("Invalid store to page memory");
      old = *prev;
      page_memory.insert(w, v);
    }
    PagedMap::Previous prev = last_access.insert(w, 2 * c() + 1);
    txns.push_back({w, 2 * c() + 1, v, prev.present ? prev.value : 0xFFFFFFFF, old});
    return {};
  }
  // Refused unless in user mode. The saved pc is a recorded store, so it appears in txns.
  Status enter_trap(uint32_t handler) {
    if (mode_ != USER_MODE) return Error("Illegal trap in machine mode");
    ORNIX_TRY(store_word(MEPC_ADDR / 4, pc_));
    pc_ = handler;
    mode_ = MACHINE_MODE;
    return {};
  }
  // Drops the accesses of the unfinished cycle (everything past first_txn_) before reading the
  // handler word at the trap vector offset by the cause. Returns false once the trap is entered.
  Result<bool> trap(ExceptionCode cause) {
    txns.resize(first_txn_);
    ORNIX_ASSIGN_OR_RETURN(uint32_t h, load_word(TRAP_VECTOR_ADDR / 4 + cause.value()));
    if (!is_valid_handler(h)) return Error("Invalid trap address: " + hex_addr(h));
    ORNIX_TRY(enter_trap(h));
    return false;
  }

  void push_ecall_cycle(uint8_t s, uint8_t next, uint32_t v0, uint32_t v1, uint32_t v2) {
    close(s, next, std::array<uint32_t, 3>{v0, v1, v2});
  }
  void push_poseidon_cycle(uint8_t s, const PoseidonAccelState& st) { close(s, st.next_cycle_state, st); }
  void push_sha_cycle(uint8_t s, const ShaAccelState& st) { close(s, st.next_cycle_state, st); }
  // Every BigInt cycle appends its data bytes, so bigint_bytes grows by st.data.size() per cycle.
  void push_bigint_cycle(uint8_t s, const BigIntAccelState& st) {
    bigint_bytes.insert(bigint_bytes.end(), st.data.begin(), st.data.end());
    close(s, st.next_cycle_state, st);
  }
  const std::vector<std::vector<uint8_t>>& segment_read_record() { return read_record; }
  // The handlers advance the replay position through this reference. A cursor equal to the
  // record's size means no entry is left.
  size_t& read_record_cursor() { return read_cursor; }
  const std::vector<uint32_t>& segment_write_record() { return write_record; }
  size_t& write_record_cursor() { return write_cursor; }

  // The index of the cycle being built: accesses recorded now belong to cycle c(), and closing it
  // moves c() on by one.
  uint32_t c() const { return uint32_t(cycles.size()); }
  uint32_t& machine(uint32_t i) { return memory_->machine_regs()[i]; }

  std::vector<Cycle> cycles;
  std::vector<Txn> txns;
  std::vector<uint8_t> bigint_bytes;
  PagedMap first_value, last_access, page_memory;
  std::vector<std::vector<uint8_t>> read_record;
  std::vector<uint32_t> write_record;
  size_t read_cursor = 0, write_cursor = 0;

 private:
  template <class A>
  void close(uint8_t s, uint8_t next, const A& accel) {
    cycles.push_back({s, next, pc_, mode_, first_txn_, accel});
    first_txn_ = uint32_t(txns.size());
  }
  std::unique_ptr<PagedMemory> memory_;
  uint32_t pc_ = 0xC0000100;
  uint32_t mode_ = MACHINE_MODE;
  uint32_t first_txn_ = 0;
};

// Checks at compile time that this host offers everything the ecall templates call.
static_assert(PreflightEcallHost<RecordingPreflight>);

namespace {

using testing::ImageBuilder;
using testing::TestMachine;
using Txn = RecordingPreflight::Txn;

constexpr uint32_t kPc = 0xC0000100;
// The word address of machine register reg, as it appears in Txn::addr.
constexpr uint32_t R(uint32_t reg) { return MACHINE_REGS_WORD + reg; }

std::vector<std::pair<uint8_t, uint8_t>> states(const RecordingPreflight& p) {
  std::vector<std::pair<uint8_t, uint8_t>> s;
  for (const auto& c : p.cycles) s.push_back({c.state, c.next});
  return s;
}

// Cycle 0 reads a7 at slot 0. Cycle 1 reads a0 and a1 at slot 2*1 = 2, so cycle 1's accesses start
// at index 1.
TEST(EcallPreflight, TerminateRecordsTwoCycles) {
  RecordingPreflight p(ImageBuilder().start(kPc, MACHINE_MODE));
  p.machine(REG_A7) = HOST_ECALL_TERMINATE;
  p.machine(REG_A0) = 0x00050000;
  Result<bool> r = ecall_dispatch(p);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(states(p), (std::vector<std::pair<uint8_t, uint8_t>>{{8, 9}, {9, 4}}));
  EXPECT_EQ(p.cycles[0].pc, kPc);      // the dispatch record: the pc of the ecall
  EXPECT_EQ(p.cycles[1].pc, kPc + 4);
  EXPECT_EQ(p.txns, (std::vector<Txn>{{R(17), 0, 0, 0xFFFFFFFF, 0},
                                      {R(10), 2, 0x00050000, 0xFFFFFFFF, 0x00050000},
                                      {R(11), 2, 0, 0xFFFFFFFF, 0}}));
  EXPECT_EQ(p.cycles[1].first_txn, 1u);
}

// The failure closes no cycle. Since only trap() truncates txns, the a7 read of the unclosed cycle
// stays recorded.
TEST(EcallPreflight, MachineEcallAboveFiveKeepsTheA7Read) {
  RecordingPreflight p(ImageBuilder().start(kPc, MACHINE_MODE));
  p.machine(REG_A7) = 6;
  ASSERT_FALSE(ecall_dispatch(p).ok());
  EXPECT_TRUE(p.cycles.empty());
  ASSERT_EQ(p.txns.size(), 1u);
  EXPECT_EQ(p.txns[0].addr, R(17));
}

// Each accepted write takes the next entry of the write record as a0. The third write finds the
// cursor at the end, and the 1025-byte length is refused before any entry is consumed, so the
// cursor stays at 2.
TEST(EcallPreflight, HostWriteReplaysTheWriteRecord) {
  RecordingPreflight p(ImageBuilder().start(kPc, MACHINE_MODE));
  p.write_record = {5, 7};
  auto write = [&](uint32_t n) {
    p.machine(REG_A7) = HOST_ECALL_WRITE;
    p.machine(REG_A1) = 0x20000;
    p.machine(REG_A2) = n;
    return ecall_dispatch(p);
  };
  ASSERT_TRUE(write(3).ok());
  EXPECT_EQ(p.machine(REG_A0), 5u);  // taken unchanged, not compared with a2
  ASSERT_TRUE(write(3).ok());
  EXPECT_EQ(p.machine(REG_A0), 7u);
  Result<bool> r = write(3);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Invalid segment: unexpected write record");
  r = write(1025);
  EXPECT_EQ(r.error().message(), "Invalid length (too big) in host write: 1025");
  EXPECT_EQ(p.write_cursor, 2u);
  // Two cycles per accepted write, then the two refused dispatches.
  EXPECT_EQ(p.cycles.size(), 6u);
  EXPECT_EQ(p.cycles[1].state, 11);
  EXPECT_EQ(p.cycles[1].next, 48);
  // The a0 write carries its old value.
  const Txn& a0_write = p.txns[9];
  EXPECT_EQ(a0_write.addr, R(10));
  EXPECT_EQ(a0_write.word, 7u);
  EXPECT_EQ(a0_write.prev_word, 5u);
  EXPECT_EQ(a0_write.cycle, 2 * 3 + 1u);
}

TEST(EcallPreflight, HostReadReplaysTheReadRecord) {
  struct Case {
    const char* name;
    uint32_t a1, a2;
    std::vector<uint8_t> entry;
    std::vector<std::pair<uint8_t, uint8_t>> states;
    const char* error = nullptr;
  };
  std::vector<uint8_t> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Each case lists the (state, next) pairs the read must close. In the failing case only the
  // dispatch cycle closes, and the cursor does not move.
  const std::vector<Case> cases = {
      {"empty entry", 0x40000, 0, {}, {{8, 10}, {10, 48}}},
      {"nine aligned bytes", 0x40000, 9, nine, {{8, 10}, {10, 13}, {13, 12}, {12, 48}}},
      {"three bytes of eight", 0x40000, 8, {1, 2, 3}, {{8, 10}, {10, 12}, {12, 12}, {12, 12}, {12, 48}}},
      {"three bytes from 1 mod 4", 0x40001, 3, {1, 2, 3}, {{8, 10}, {10, 12}, {12, 12}, {12, 12}, {12, 48}}},
      {"entry longer than a2", 0x40000, 4, {1, 2, 3, 4, 5}, {{8, 10}}, "Invalid segment: truncated read record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Words filled with 0xEE mark bytes the read should leave alone.
    RecordingPreflight p(ImageBuilder().start(kPc, MACHINE_MODE).word(0x40000, 0xEEEEEEEE).word(0x40008, 0xEEEEEEEE));
    p.read_record = {c.entry};
    p.machine(REG_A7) = HOST_ECALL_READ;
    p.machine(REG_A0) = 0x1234;
    p.machine(REG_A1) = c.a1;
    p.machine(REG_A2) = c.a2;
    Result<bool> r = ecall_dispatch(p);
    EXPECT_EQ(states(p), c.states);
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
      EXPECT_EQ(p.read_cursor, 0u);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(p.machine(REG_A0), c.entry.size());
    EXPECT_EQ(p.pc(), kPc + 4);
    for (size_t i = 0; i < c.entry.size(); ++i)
      EXPECT_EQ(uint8_t(p.memory().peek((c.a1 + i) / 4).value() >> (8 * ((c.a1 + i) % 4))), c.entry[i]);
    // The values of the last record: no bytes left.
    EXPECT_EQ(std::get<0>(p.cycles.back().accel)[2], 0u);
  }

  // Byte cycles into one word: read then write, each linked to the access before.
  RecordingPreflight p(ImageBuilder().start(kPc, MACHINE_MODE).word(0x40000, 0xEEEEEEEE));
  // The three bytes at 0x40001..0x40003 all fall in word 0x10000, and each byte cycle reads then
  // writes it: six accesses.
  p.read_record = {{1, 2, 3}};
  p.machine(REG_A7) = HOST_ECALL_READ;
  p.machine(REG_A1) = 0x40001;
  p.machine(REG_A2) = 3;
  ASSERT_TRUE(ecall_dispatch(p).ok());
  std::vector<Txn> word_txns;
  for (const Txn& t : p.txns)
    if (t.addr == 0x40000 / 4) word_txns.push_back(t);
  ASSERT_EQ(word_txns.size(), 6u);
  EXPECT_EQ(word_txns[0].prev_cycle, 0xFFFFFFFFu);
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(word_txns[i].cycle & 1, i & 1) << i;  // read, write, read, ...
    EXPECT_EQ(word_txns[i].prev_cycle, word_txns[i - 1].cycle) << i;
  }
  // The low byte keeps 0xEE, and bytes one to three take 1, 2, 3.
  EXPECT_EQ(word_txns[5].word, 0x030201EEu);

  // No entry left.
  Result<bool> r = ecall_dispatch(p);
  ASSERT_FALSE(r.ok());
  // The single entry was consumed by the read above.
  EXPECT_EQ(r.error().message(), "Invalid segment: unexpected read record");
}

TEST(EcallPreflight, ShaAndPoseidonMatchTheExecutorCycleForCycle) {
  // The same calls on an executor and on the recording host: as many cycle records as the
  // executor counts cycles, and the same memory afterwards.
  struct Case {
    const char* name;
    uint32_t a7, a0, a1, a2, a3, a4;
  };
  const std::vector<Case> cases = {
      {"sha, no block", HOST_ECALL_SHA, 0x20000, 0x20100, 0x21000, 0, 0x24000},
      {"sha, two blocks", HOST_ECALL_SHA, 0x20000, 0x20100, 0x21000, 2, 0x24000},
      {"poseidon2, state and element blocks", HOST_ECALL_POSEIDON2, 0x20000, 0x21000, 0x30000,
       0x80000002, 0},
      {"poseidon2, packed blocks", HOST_ECALL_POSEIDON2, 0, 0x21000, 0x30000, 3, 0},
  };
  ImageBuilder img;
  img.start(kPc, MACHINE_MODE);
  // Fills 0x20000..0x20FFF with distinct words derived from the offset, so any misplaced access
  // shows up in the comparison below.
  for (uint32_t i = 0; i < 0x1000; i += 4) img.word(0x20000 + i, i * 0x9E3779B9u);
  img.word(0x24000, 0x428a2f98);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m(img);
    RecordingPreflight p(img);
    // Both hosts get identical registers before the same ecall.
    for (uint32_t* regs : {m.x->memory().machine_regs(), p.memory().machine_regs()}) {
      regs[REG_A7] = c.a7;
      regs[REG_A0] = c.a0;
      regs[REG_A1] = c.a1;
      regs[REG_A2] = c.a2;
      regs[REG_A3] = c.a3;
      regs[REG_A4] = c.a4;
    }
    m.x->set_pc(kPc);
    ASSERT_TRUE(m.x->ecall().ok());
    ASSERT_TRUE(ecall_dispatch(p).ok());
    // One recorded cycle for each cycle the executor counts.
    EXPECT_EQ(p.cycles.size(), m.x->run_user_cycles());
    EXPECT_EQ(p.cycles.front().state, 8);
    EXPECT_EQ(p.cycles.back().next, 48);
    EXPECT_EQ(p.pc(), m.x->pc());
    // The range covers the inputs at 0x20000 and the outputs up to 0x30FFF. Note that the
    // executor's peek takes byte addresses, while PagedMemory::peek takes word addresses.
    for (uint32_t a = 0x20000; a < 0x31000; a += 4)
      ASSERT_EQ(p.memory().peek(a / 4).value(), m.peek(a)) << std::hex << a;
    // Every cycle after the first closes with the next state of the one before.
    for (size_t i = 1; i < p.cycles.size(); ++i) ASSERT_EQ(p.cycles[i].state, p.cycles[i - 1].next) << i;
  }
}

TEST(EcallPreflight, ShaRecordFields) {
  ImageBuilder img;
  // The eight state words hold 1..8 in their top byte, so the byte swap turns them into 1..8.
  img.start(kPc, MACHINE_MODE).words(0x20000, {0x01000000, 0x02000000, 0x03000000, 0x04000000,
                                               0x05000000, 0x06000000, 0x07000000, 0x08000000});
  RecordingPreflight p(img);
  p.machine(REG_A7) = HOST_ECALL_SHA;
  p.machine(REG_A0) = 0x20000;
  p.machine(REG_A1) = 0x20100;
  p.machine(REG_A2) = 0x21000;
  p.machine(REG_A3) = 1;
  p.machine(REG_A4) = 0x24000;
  ASSERT_TRUE(ecall_dispatch(p).ok());
  // One block takes 74 cycles in all.
  ASSERT_EQ(p.cycles.size(), 6 + 68u);
  // The ShaEntry cycle holds the five register reads.
  EXPECT_EQ(p.cycles[2].first_txn - p.cycles[1].first_txn, 5u);
  // The first load cycle's record: H3 and H7, after the swap.
  const auto& load0 = std::get<ShaAccelState>(p.cycles[2].accel);
  EXPECT_EQ(load0.a, 4u);
  EXPECT_EQ(load0.e, 8u);
  EXPECT_EQ(load0.round, 1u);
  // The last store cycle already shows the block done.
  const auto& last = std::get<ShaAccelState>(p.cycles.back().accel);
  EXPECT_EQ(last.blocks_left, 0u);
  // The data pointer has advanced past the one 16-word block read from a2.
  EXPECT_EQ(last.data_address, 0x21000 / 4 + 16);
  EXPECT_EQ(p.cycles.back().state, 36);
}

// ---- BigInt2

constexpr uint32_t kHeader = 0x30000, kProgram = 0x31000, kVerify = 0x40000, kData = 0x50000;

uint32_t insn(uint32_t mem_op, uint32_t poly_op, uint32_t coeff, uint32_t reg, uint32_t off) {
  // Packs the fields at bits 28, 24, 21, 16 and 0, with no masking. For example, insn(0, 3, 5, 11,
  // 0) = 0x03000000 | 0xA00000 | 0xB0000 = 0x03AB0000.
  return mem_op << 28 | poly_op << 24 | coeff << 21 | reg << 16 | off;
}

// a + b = c for two 128-bit numbers in memory: the nondet program computes c (plus `wrong`),
// the verify program reads a and b, stores c from the witness and checks the carries.
ImageBuilder add_call(uint64_t wrong, std::vector<uint32_t> verify, uint32_t verify_len = 0) {
  ProgramBuilder prog;
  prog.types = {16};
  uint32_t sum = prog.arith(8, prog.load(0, 11, 0), prog.load(0, 11, 1));
  if (wrong) sum = prog.arith(8, sum, prog.konst({wrong}));
  prog.store(0, 11, 2, sum);
  std::vector<uint8_t> bytes = prog.bytes();
  // Packs the program bytes little-endian into words, rounding up: 5 bytes take 2 words, and the
  // last is zero-padded.
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  ImageBuilder img;
  img.start(kPc, MACHINE_MODE)
      .words(kHeader, {uint32_t(words.size()), verify_len ? verify_len : uint32_t(verify.size()), 0})
      .words(kProgram, words)
      .words(kVerify, verify)
      .words(kData, {0xFFFFFFFF, 0x12345678, 0xFFFFFFFF, 0x0FFFFFFF})    // a
      .words(kData + 16, {0x00000001, 0xFFFFFFFF, 0x00000000, 0x10000000});  // b
  return img;
}

const std::vector<uint32_t> kAddCheck = {
    insn(0, 3, 5, 11, 0),  // MemRead a, AddTotal +1
    insn(0, 3, 5, 11, 1),  // MemRead b, AddTotal +1
    insn(1, 3, 3, 11, 2),  // MemWrite c, AddTotal -1
    insn(2, 4, 0, 0, 0),   // Nondet carries, high parts
    insn(2, 5, 0, 0, 0),   // middle parts
    insn(2, 6, 0, 0, 0),   // low parts, EqZero
    insn(2, 0, 0, 0, 0),   // Reset
};

template <class Host>
void set_call_registers(Host& h) {
  h.machine(REG_A7) = HOST_ECALL_BIGINT;
  h.machine(REG_T0) = 0;
  h.machine(REG_A0) = kHeader;
  h.machine(REG_T1) = kProgram;
  h.machine(REG_T2) = kVerify;
  h.machine(REG_T3) = kData;
  h.machine(11) = kData;
}

TEST(BigIntVerify, AdditionCheckPassesAndMatchesTheExecutor) {
  ImageBuilder img = add_call(0, kAddCheck);
  RecordingPreflight p(img);
  set_call_registers(p);
  Result<bool> r = ecall_dispatch(p);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  // The dispatch cycle, the ecall cycle, then one cycle per verify instruction. Each loops to
  // state 41 except the last, which leaves to 48.
  std::vector<std::pair<uint8_t, uint8_t>> want = {{8, 40}, {40, 41}};
  for (size_t i = 0; i + 1 < kAddCheck.size(); ++i) want.push_back({41, 41});
  want.push_back({41, 48});
  EXPECT_EQ(states(p), want);
  const auto& ecall_record = std::get<BigIntAccelState>(p.cycles[1].accel);
  EXPECT_EQ(ecall_record.is_ecall, 1);
  // The ecall record's pc is one word before the first verify instruction.
  EXPECT_EQ(ecall_record.pc, kVerify / 4 - 1);
  // 16 bytes per BigInt cycle: one for each instruction plus one for the ecall cycle.
  EXPECT_EQ(p.bigint_bytes.size(), 16 * (kAddCheck.size() + 1));
  // c = a + b landed through the MemWrite.
  const std::vector<uint32_t> c = {0x00000000, 0x12345678, 0x00000000, 0x20000000};
  // Block 2 from kData is 32 bytes on, which is eight words past kData/4.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(p.memory().peek(kData / 4 + 8 + i).value(), c[i]);
  // The BigIntEcall cycle records t0 and t2 only.
  EXPECT_EQ(p.cycles[2].first_txn - p.cycles[1].first_txn, 2u);

  TestMachine m(img);
  set_call_registers(m);
  ASSERT_TRUE(m.x->ecall().ok());
  EXPECT_EQ(m.x->run_user_cycles(), p.cycles.size());
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.peek(kData + 32 + 4 * i), c[i]);
}

TEST(BigIntVerify, FailuresOfTheVerifyProgram) {
  struct Case {
    const char* name;
    uint64_t wrong;
    std::vector<uint32_t> verify;
    uint32_t verify_len;
    const char* error;
  };
  std::vector<uint32_t> wrong_carry = kAddCheck;
  wrong_carry[4] = insn(0, 5, 0, 11, 0);  // middle parts from memory instead of the carries
  const std::vector<Case> cases = {
      {"witness off by one", 1, kAddCheck, 0, "bad carry"},
      {"fed-back carries wrong", 0, wrong_carry, 0, "Invalid eqz in bigint program"},
      {"mem_op 3 checked before poly_op", 0, {insn(3, 9, 0, 0, 0)}, 0, "Invalid mem_op in bigint program"},
      {"poly_op 7", 0, {insn(0, 7, 0, 0, 0)}, 0, "Invalid poly_op in bigint program"},
      {"carries with SetTerm", 0, {insn(2, 2, 0, 0, 0)}, 0, "Invalid poly_op in bigint program"},
      {"no witness for the block", 0, {insn(1, 0, 0, 11, 5)}, 0, "Missing bigint witness: $0x00014014"},
      {"carry block beyond the total", 0, {insn(2, 1, 0, 0, 1)}, 0, "bigint carry block out of range"},
      {"runs past its length", 0, kAddCheck, 3, "bigint verify program runs past its length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPreflight p(add_call(c.wrong, c.verify, c.verify_len));
    set_call_registers(p);
    Result<bool> r = ecall_dispatch(p);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.error);
  }
}

TEST(BigIntVerify, OneResetInstruction) {
  // One Reset instruction: three cycles with the dispatch.
  RecordingPreflight p(add_call(0, {insn(2, 0, 0, 0, 0)}));
  set_call_registers(p);
  ASSERT_TRUE(ecall_dispatch(p).ok());
  EXPECT_EQ(p.cycles.size(), 3u);
  EXPECT_EQ(p.cycles.back().next, 48);
  // Block address 0 moves nothing: the bytes stay those of the previous cycle.
  EXPECT_EQ(std::get<BigIntAccelState>(p.cycles.back().accel).data, (std::array<uint8_t, 16>{}));
}

TEST(BigIntVerify, CarryExtractionBytes) {
  // total = -256 + x, the value 0 at 256: carries -1, 0, 0, ...
  std::vector<int32_t> t(20, 0);
  t[0] = -256;
  t[1] = 1;
  struct Case {
    BigIntPolyOp op;
    uint8_t first, rest;
  };
  // Each case gives the byte expected in block 0's first position and in the fifteen after it.
  for (const Case& c : {Case{BigIntPolyOp::Shift, 255, 0}, Case{BigIntPolyOp::Carry2, 63, 0},
                        Case{BigIntPolyOp::Carry1, 127, 128}, Case{BigIntPolyOp::EqZero, 255, 0}}) {
    BigIntPolyMachine m;
    m.set_total(BytePoly::from_coeffs(t));
    std::array<uint8_t, 16> out;
    ASSERT_TRUE(m.extract_carries(c.op, 0, out).ok());
    EXPECT_EQ(out[0], c.first);
    for (size_t k = 1; k < 16; ++k) EXPECT_EQ(out[k], c.rest) << k;
  }
  BigIntPolyMachine bad;
  // The constant 1 is nonzero at 256, so carry extraction fails.
  bad.set_total(BytePoly::constant(1));
  std::array<uint8_t, 16> out;
  Result<void> r = bad.extract_carries(BigIntPolyOp::Shift, 0, out);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "bad carry");
  // Only four coefficients: block 0 needs sixteen.
  BigIntPolyMachine short_total;
  r = short_total.extract_carries(BigIntPolyOp::Shift, 0, out);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "bigint carry block out of range");
}

}  // namespace
}  // namespace ornix::rv32im
