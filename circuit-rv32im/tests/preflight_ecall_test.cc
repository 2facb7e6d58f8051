// The cycles that machine ecalls and accelerators record in the preflight: their states,
// pcs and payloads, and the Poseidon2 folds, on programs the executor ran first.
#include <gtest/gtest.h>

#include "circuit-rv32im/execute/host_read.h"
#include "circuit-rv32im/tests/bigint_program_builder.h"
#include "core/fp_ext.h"
#include "circuit-rv32im/tests/preflight_harness.h"

namespace ornix::rv32im::testing {
namespace {

using StateSeq = std::vector<std::pair<int, int>>;

// The cycles of the run from its first instruction up to the suspend.
std::vector<size_t> run_cycles(const PreflightResult& r) {
  // The two cycles from the resume on belong to it, the second being the digest writes, so the run
  // starts at resume + 2.
  const TraceLayout l = layout_of(r);
  std::vector<size_t> out;
  for (size_t i = l.resume + 2; i < l.suspend; ++i) out.push_back(i);
  return out;
}

StateSeq states_of(const PreflightResult& r, const std::vector<size_t>& cycles) {
  StateSeq s;
  for (size_t i : cycles) s.push_back(state_of(r.cycles[i]));
  return s;
}

// A machine program whose first instruction is the ecall under test; the terminate follows.
ImageBuilder ecall_program(std::vector<std::pair<uint32_t, uint32_t>> regs) {
  // The first ecall sees the registers written into the machine register words; the addi then
  // clears a7, so the second ecall terminates.
  ImageBuilder b = machine_program({kEcall, addi(REG_A7, 0, 0), kEcall});
  for (auto [r, v] : regs) b.word(MACHINE_REGS_ADDR + 4 * r, v);
  return b;
}

// A terminate is two cycles, and the second heads to state 4, the suspend.
const StateSeq kTerminate = {{STATE_MACHINE_ECALL, STATE_ECALL_TERMINATE}, {STATE_ECALL_TERMINATE, 4}};

TEST(PreflightEcalls, TerminateAndHostWrite) {
  {
    // With every register 0 the first ecall already terminates: at kKernel it reads the
    // instruction and a7, and at kKernel + 4 it reads a0 and a1; each cycle has an empty record.
    const ExecutedSegment s = one_segment(ecall_program({}));
    const PreflightResult r = preflight_ok(s.segment);
    const std::vector<size_t> c = run_cycles(r);
    ASSERT_EQ(states_of(r, c), kTerminate);
    EXPECT_EQ(r.cycles[c[0]].pc, kKernel);
    EXPECT_EQ(r.cycles[c[1]].pc, kKernel + 4);
    EXPECT_EQ(accesses_of(r, c[0]), (std::vector<Access>{R(kKernel / 4, kEcall), R(M(REG_A7), 0)}));
    EXPECT_EQ(accesses_of(r, c[1]), (std::vector<Access>{R(M(REG_A0), 0), R(M(REG_A1), 0)}));
    for (size_t i : c) EXPECT_EQ(*r.accelerator_records.ecall(i), EcallRecord{});
    expect_matches_executor(s, r);
  }
  {
    // A host write of a2 = 6 bytes from 0x20000 records 6 and returns it in a0; the addi and the
    // final terminate follow.
    const ExecutedSegment s =
        one_segment(ecall_program({{REG_A7, HOST_ECALL_WRITE}, {REG_A1, 0x20000}, {REG_A2, 6}}));
    EXPECT_EQ(s.segment.write_record, (std::vector<uint32_t>{6}));
    const PreflightResult r = preflight_ok(s.segment);
    const std::vector<size_t> c = run_cycles(r);
    StateSeq want = {{STATE_MACHINE_ECALL, STATE_HOST_WRITE}, {STATE_HOST_WRITE, 48}, {ADDI - 56, 48}};
    want.insert(want.end(), kTerminate.begin(), kTerminate.end());
    ASSERT_EQ(states_of(r, c), want);
    EXPECT_EQ(r.cycles[c[0]].pc, kKernel);
    EXPECT_EQ(r.cycles[c[1]].pc, kKernel + 4);
    EXPECT_EQ(accesses_of(r, c[1]), (std::vector<Access>{R(M(REG_A0), 0), R(M(REG_A1), 0x20000), R(M(REG_A2), 6),
                                                         W(M(REG_A0), 6, 0)}));
    expect_matches_executor(s, r);
  }
}

// Hands the guest the bytes it was built with.
class FixedBytes final : public Syscall {
 public:
  explicit FixedBytes(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
  Result<SyscallReply> handle(std::string_view, SyscallContext&, std::span<uint32_t> to_guest) override {
    // Byte i goes to word i / 4 at shift 8 * (i % 4), little-endian, so bytes 0xA0 to 0xA3 make
    // 0xA3A2A1A0; the OR relies on each word starting at zero.
    for (size_t i = 0; i < bytes_.size(); ++i) to_guest[i / 4] |= uint32_t(bytes_[i]) << (8 * (i % 4));
    return SyscallReply{};
  }

 private:
  std::vector<uint8_t> bytes_;
};

// For five aligned bytes the payload goes w,0,5, then one word cycle in state 13 moves four bytes
// to reach w+1,0,1, then one byte cycle in state 12 reaches w+1,1,0. From an odd address, three
// byte cycles step 1,3 to 2,2 to 3,1 and then to the next word at 0,0. With no bytes the read goes
// straight to 48.
TEST(PreflightEcalls, HostReadCyclesAndPayloads) {
  struct Step {
    int state, next;
    uint32_t pc;
    EcallRecord payload;
  };
  constexpr uint32_t kName = 0x30000, kBuf = 0x20000;
  const uint32_t w = kBuf / 4, k = kKernel;
  struct Case {
    const char* name;
    uint32_t addr, length;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"no bytes", kBuf, 0, {{8, 10, k, {}}, {10, 48, k + 4, {w, 0, 0}}}},
      {"five bytes from an aligned address", kBuf, 5,
       {{8, 10, k, {}}, {10, 13, k, {w, 0, 5}}, {13, 12, k, {w + 1, 0, 1}}, {12, 48, k + 4, {w + 1, 1, 0}}}},
      {"three bytes from an odd address", kBuf + 1, 3,
       {{8, 10, k, {}}, {10, 12, k, {w, 1, 3}}, {12, 12, k, {w, 2, 2}}, {12, 12, k, {w, 3, 1}},
        {12, 48, k + 4, {w + 1, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(c.length);
    for (uint32_t i = 0; i < c.length; ++i) bytes[i] = uint8_t(0xA0 + i);
    SyscallTable table;
    table.add("X", std::make_shared<FixedBytes>(bytes));
    ImageBuilder image = ecall_program({{REG_A7, HOST_ECALL_READ}, {REG_A0, kName}, {REG_A1, c.addr}, {REG_A2, c.length}});
    // The name word holds 'X' in its low byte with zeros after it, matching the name registered in
    // the table.
    image.word(kName, 'X');
    const ExecutedSegment s = one_segment(image, &table);
    // A single read record entry holds exactly the bytes handed to the guest.
    ASSERT_EQ(s.segment.read_record, (std::vector<std::vector<uint8_t>>{bytes}));
    const PreflightResult r = preflight_ok(s.segment);
    const std::vector<size_t> cyc = run_cycles(r);
    ASSERT_GE(cyc.size(), c.steps.size());
    for (size_t j = 0; j < c.steps.size(); ++j) {
      SCOPED_TRACE("cycle " + std::to_string(j));
      const Step& st = c.steps[j];
      EXPECT_EQ(state_of(r.cycles[cyc[j]]), (std::pair<int, int>{st.state, st.next}));
      EXPECT_EQ(r.cycles[cyc[j]].pc, st.pc);
      ASSERT_NE(r.accelerator_records.ecall(cyc[j]), nullptr);
      EXPECT_EQ(*r.accelerator_records.ecall(cyc[j]), st.payload);
    }
    if (c.length == 5) {
      // The word cycle writes one word and zero to the three scratch words beside the files.
      EXPECT_EQ(accesses_of(r, cyc[2]), (std::vector<Access>{W(w, 0xA3A2A1A0, 0), W(HOST_READ_DUMMY_WORD + 1, 0, 0),
                                                             W(HOST_READ_DUMMY_WORD + 2, 0, 0),
                                                             W(HOST_READ_DUMMY_WORD + 3, 0, 0)}));
    }
    expect_matches_executor(s, r);
  }
}

// a3's top bit separates element blocks (set) from packed words (clear), and its low bits give one
// block; a nonzero a0 adds a state load (17) and a state store (23). For SHA-256, a3 is the block
// count and a4 points at the table.
TEST(PreflightEcalls, AcceleratorCycleSequences) {
  constexpr uint32_t kIn = 0x20000, kOut = 0x21000, kTable = 0x22000;
  auto repeat = [](StateSeq s, std::pair<int, int> p, int n) {
    for (int i = 0; i < n; ++i) s.push_back(p);
    return s;
  };
  // One Poseidon2 block of field elements, compared with nothing: written out.
  StateSeq poseidon = {{8, 16}, {16, 18}, {18, 18}, {18, 24}};
  // The element block runs (8,16), (16,18), two load cycles in 18, nine rounds in 24 and 25, and
  // the output in 21: 14 cycles in all.
  poseidon = repeat(poseidon, {24, 24}, 3);
  poseidon.insert(poseidon.end(), {{24, 25}, {25, 24}});
  poseidon = repeat(poseidon, {24, 24}, 3);
  poseidon.insert(poseidon.end(), {{24, 21}, {21, 48}});
  // With a saved state: loaded before the block, stored after the output.
  StateSeq poseidon_state = {{8, 16}, {16, 17}, {17, 18}};
  // The saved state keeps the loads and rounds, and the output step is replaced by (21, 23)
  // followed by the store (23, 48).
  poseidon_state.insert(poseidon_state.end(), poseidon.begin() + 2, poseidon.end() - 1);
  poseidon_state.insert(poseidon_state.end(), {{21, 23}, {23, 48}});
  // Packed input words: one load cycle per block.
  StateSeq poseidon_packed = {{8, 16}, {16, 18}};
  // Starting at begin() + 3 drops the first load cycle (18, 18), which leaves one load.
  poseidon_packed.insert(poseidon_packed.end(), poseidon.begin() + 3, poseidon.end());
  // SHA-256 of one block: state load, 16 data rounds, 48 mixing rounds, state store.
  StateSeq sha = repeat({{8, 32}, {32, 33}}, {33, 33}, 3);
  sha.push_back({33, 34});
  sha = repeat(sha, {34, 34}, 15);
  sha.push_back({34, 35});
  sha = repeat(sha, {35, 35}, 47);
  sha.push_back({35, 36});
  sha = repeat(sha, {36, 36}, 3);
  sha.push_back({36, 48});
  // With zero blocks the state is loaded over the same four cycles, and no round or store follows.
  const StateSeq sha_none = {{8, 32}, {32, 33}, {33, 33}, {33, 33}, {33, 33}, {33, 48}};

  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> regs;
    StateSeq states;
  };
  const std::vector<Case> cases = {
      {"poseidon2, one element block", {{REG_A7, HOST_ECALL_POSEIDON2}, {REG_A1, kIn}, {REG_A2, kOut},
                                        {REG_A3, 0x80000001}}, poseidon},
      {"poseidon2 with a saved state", {{REG_A7, HOST_ECALL_POSEIDON2}, {REG_A0, kTable}, {REG_A1, kIn},
                                        {REG_A2, kOut}, {REG_A3, 0x80000001}}, poseidon_state},
      {"poseidon2, one packed block", {{REG_A7, HOST_ECALL_POSEIDON2}, {REG_A1, kIn}, {REG_A2, kOut},
                                       {REG_A3, 0x00000001}}, poseidon_packed},
      {"sha-256, one block", {{REG_A7, HOST_ECALL_SHA}, {REG_A0, kIn}, {REG_A1, kOut}, {REG_A2, kIn}, {REG_A3, 1},
                              {REG_A4, kTable}}, sha},
      {"sha-256, no block", {{REG_A7, HOST_ECALL_SHA}, {REG_A0, kIn}, {REG_A1, kOut}, {REG_A2, kIn}, {REG_A3, 0},
                             {REG_A4, kTable}}, sha_none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageBuilder image = ecall_program(c.regs);
    for (uint32_t i = 0; i < 64; ++i) image.word(kTable + 4 * i, 0x428a2f98 + i).word(kIn + 4 * i, i);
    const ExecutedSegment s = one_segment(image);
    const PreflightResult r = preflight_ok(s.segment);
    const std::vector<size_t> cyc = run_cycles(r);
    StateSeq want = c.states;
    want.push_back({ADDI - 56, 48});
    want.insert(want.end(), kTerminate.begin(), kTerminate.end());
    EXPECT_EQ(states_of(r, cyc), want);
    // The accelerator's cycles carry the pc after the ecall.
    EXPECT_EQ(r.cycles[cyc[1]].pc, kKernel + 4);
    expect_matches_executor(s, r);
  }
}

// Each load cycle adds x + x^3 + ... + x^15; the second load first multiplies the sum so far by
// x^16, which lifts it above those powers. The nine rounds carry the sum unchanged, and the entry
// and output cycles hold zero.
TEST(PreflightEcalls, PoseidonFoldsChainTheLoadsOfOneOperation) {
  constexpr uint32_t kIn = 0x20000, kOut = 0x21000;
  ImageBuilder image = ecall_program({{REG_A7, HOST_ECALL_POSEIDON2}, {REG_A1, kIn}, {REG_A2, kOut},
                                      {REG_A3, 0x80000001}});
  const ExecutedSegment s = one_segment(image);
  const PreflightResult r = preflight_ok(s.segment);
  const std::vector<size_t> cyc = run_cycles(r);
  const std::array<Fp, 4> rw = test_random_words();
  const FpExt x(rw[0], rw[1], rw[2], rw[3]);
  // Fold mode 0: each of the eight loads adds the odd power of its slot.
  FpExt one_load_cycle;
  for (uint32_t j = 0; j < 8; ++j) one_load_cycle += x.pow(2 * j + 1);
  const FpExt first = one_load_cycle;
  const FpExt second = first * x.pow(16) + one_load_cycle;
  auto fold = [&](size_t i) {
    // check_value holds the four raw base-field words of the extension element.
    const Poseidon2Record* p = r.accelerator_records.poseidon2(i);
    EXPECT_NE(p, nullptr);
    return p ? FpExt(Fp::from_raw(p->check_value[0]), Fp::from_raw(p->check_value[1]),
                     Fp::from_raw(p->check_value[2]), Fp::from_raw(p->check_value[3]))
             : FpExt();
  };
  // cyc[1] is the entry, cyc[2] and cyc[3] the loads, then nine rounds, the output.
  EXPECT_EQ(fold(cyc[1]), FpExt());
  EXPECT_EQ(fold(cyc[2]), first);
  EXPECT_EQ(fold(cyc[3]), second);
  for (size_t j = 4; j < 13; ++j) EXPECT_EQ(fold(cyc[j]), second) << j;
  EXPECT_EQ(fold(cyc[13]), FpExt());
}

// ---- BigInt2

constexpr uint32_t kHeader = 0x30000, kProgram = 0x31000, kVerify = 0x40000, kData = 0x50000;

// Fields sit at bits 28, 24, 21, 16 and 0 without masking: bigint_insn(1, 3, 3, 11, 2) =
// 0x136B0002.
uint32_t bigint_insn(uint32_t mem_op, uint32_t poly_op, uint32_t coeff, uint32_t reg, uint32_t off) {
  return mem_op << 28 | poly_op << 24 | coeff << 21 | reg << 16 | off;
}

TEST(PreflightEcalls, BigIntEntryAndOneCyclePerVerifyInstruction) {
  // a + b = c for two 128-bit numbers: the nondet program computes c, the verify program
  // reads a and b, writes c from the witness and checks the carries.
  ProgramBuilder prog;
  prog.types = {16};
  prog.store(0, 11, 2, prog.arith(8, prog.load(0, 11, 0), prog.load(0, 11, 1)));
  const std::vector<uint8_t> bytes = prog.bytes();
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
  // Program bytes pack little-endian into words, and the last word is zero-padded.
  for (size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  const std::vector<uint32_t> verify = {
      bigint_insn(0, 3, 5, 11, 0), bigint_insn(0, 3, 5, 11, 1), bigint_insn(1, 3, 3, 11, 2),
      bigint_insn(2, 4, 0, 0, 0),  bigint_insn(2, 5, 0, 0, 0),  bigint_insn(2, 6, 0, 0, 0),
      bigint_insn(2, 0, 0, 0, 0),
  };
  // a0 points at the header, which holds the program length in words, the verify length and 0;
  // registers 6 and 7 point at the two programs and 28 and 11 at the data, with a at kData and b
  // at kData + 16.
  ImageBuilder image = ecall_program({{REG_A7, HOST_ECALL_BIGINT}, {REG_A0, kHeader}, {6, kProgram},
                                      {7, kVerify}, {28, kData}, {11, kData}});
  image.words(kHeader, {uint32_t(words.size()), uint32_t(verify.size()), 0})
      .words(kProgram, words)
      .words(kVerify, verify)
      .words(kData, {0xFFFFFFFF, 0x12345678, 0xFFFFFFFF, 0x0FFFFFFF})
      .words(kData + 16, {0x00000001, 0xFFFFFFFF, 0x00000000, 0x10000000});
  const ExecutedSegment s = one_segment(image);
  const PreflightResult r = preflight_ok(s.segment);
  const std::vector<size_t> cyc = run_cycles(r);
  // The entry is (8,40) and (40,41), followed by one state-41 cycle per verify instruction, seven
  // here, the last heading to 48.
  StateSeq want = {{8, 40}, {40, 41}};
  for (size_t i = 0; i + 1 < verify.size(); ++i) want.push_back({41, 41});
  want.push_back({41, 48});
  want.push_back({ADDI - 56, 48});
  want.insert(want.end(), kTerminate.begin(), kTerminate.end());
  ASSERT_EQ(states_of(r, cyc), want);
  // 16 witness bytes per BigInt2 cycle, each cycle pointing at its own.
  EXPECT_EQ(r.bigint_bytes.size(), 16 * (verify.size() + 1));
  // Offsets rise by 16 from the entry cycle cyc[1] through the last verify cycle cyc[8]: 8 * 16 =
  // 128 bytes.
  for (size_t j = 1; j + 1 < verify.size() + 2; ++j)
    EXPECT_EQ(r.cycles[cyc[j + 1]].bigint_offset, r.cycles[cyc[j]].bigint_offset + 16);
  const BigIntRecord* entry = r.accelerator_records.bigint(cyc[1]);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->is_ecall, 1);
  expect_matches_executor(s, r);
}

}  // namespace
}  // namespace ornix::rv32im::testing
