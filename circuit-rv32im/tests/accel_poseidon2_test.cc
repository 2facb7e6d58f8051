// The Poseidon2 accelerator (machine ecall 3) against the "poseidon2" permutation of the hash
// library and a known answer.
#include <gtest/gtest.h>

#include <array>
#include <variant>
#include <vector>

#include "circuit-rv32im/execute/ecall.h"
#include "circuit-rv32im/tests/machine_fixture.h"
#include "zkp/core/hash/poseidon2.h"

namespace ornix::rv32im {
namespace {

using testing::ImageBuilder;
using testing::RecordingCallback;
using testing::TestMachine;

// Start address of the machine-mode image; after a successful ecall the pc is expected one
// instruction further on, at kCode + 4.
constexpr uint32_t kCode = 0xC0000100;
// Word addresses; the registers carry them as byte addresses (run_p2 multiplies by 4).
constexpr uint32_t kState = 0x20000 / 4;
constexpr uint32_t kInput = 0x21000 / 4;
constexpr uint32_t kOutput = 0x30000 / 4;

// Flag bits of a3: kElement (bit 31) makes each input word one cell, whereas without it each word
// is split into two 16-bit cells. kCheck (bit 30) compares the result with the words already at
// the output instead of storing it. The block count is the low 16 bits, and bits 16..29 are
// ignored, as a case below shows.
constexpr uint32_t kElement = 0x80000000;
constexpr uint32_t kCheck = 0x40000000;

// The permutation of the hash library, on canonical values.
std::array<uint32_t, 24> reference_permute(const std::array<uint32_t, 24>& in) {
  Poseidon2State s;
  for (size_t i = 0; i < 24; ++i) s[i] = Fp(in[i]);
  poseidon2_permute(s);
  std::array<uint32_t, 24> out;
  for (size_t i = 0; i < 24; ++i) out[i] = s[i].as_u32();
  return out;
}

// The sponge the ecall runs, computed with the reference permutation: each block replaces
// cells 0..15, the capacity carries over.
std::array<uint32_t, 24> reference_sponge(std::array<uint32_t, 24> cells,
                                          const std::vector<std::array<uint32_t, 16>>& blocks) {
  for (const auto& b : blocks) {
    // Element-mode words of p or more are reduced here before the permutation. Cells 16..23 are
    // not touched, so the capacity passes from one block to the next.
    for (size_t i = 0; i < 16; ++i) cells[i] = b[i] % Fp::kP;
    cells = reference_permute(cells);
  }
  return cells;
}

// Owns the machine through a pointer so the test can still peek memory and read stats after run_p2
// returns. cycles counts only the user cycles spent inside the ecall.
struct P2Run {
  std::unique_ptr<TestMachine> m;
  Result<bool> result = false;
  uint64_t cycles = 0;
};

// Sets up a single Poseidon2 ecall with no program around it. a7 selects it, and a0..a2 get byte
// addresses made from word addresses; an a0 of 0 stays 0, which the tests use for "no state". a3
// carries count and flags unchanged.
P2Run run_p2(const ImageBuilder& img, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
           TraceCallbacks callbacks = {}) {
  P2Run run;
  run.m = std::make_unique<TestMachine>(img, std::move(callbacks));
  TestMachine& m = *run.m;
  m.machine(REG_A7) = HOST_ECALL_POSEIDON2;
  m.machine(REG_A0) = 4 * a0;
  m.machine(REG_A1) = 4 * a1;
  m.machine(REG_A2) = 4 * a2;
  m.machine(REG_A3) = a3;
  // The difference of the cycle counter around ecall() is the ecall's own cost, including its
  // dispatch cycle.
  const uint64_t before = m.x->run_user_cycles();
  run.result = m.x->ecall();
  run.cycles = m.x->run_user_cycles() - before;
  return run;
}

std::array<uint32_t, 8> words_at(TestMachine& m, uint32_t word_addr) {
  std::array<uint32_t, 8> w;
  for (uint32_t i = 0; i < 8; ++i) w[i] = m.peek(4 * (word_addr + i));
  return w;
}

// The capacity written back to kState is cells 16..23 of the permuted state, and the output is
// cells 0..7. The cycle sum is one dispatch cycle, two fixed cycles, two for the state and eleven
// for one element block, matching the formula checked below.
TEST(AccelPoseidon2, KnownAnswerThroughStateAndOneElementBlock) {
  // Cells 0..15 from one element block, 16..23 from the state: the permutation of 0..23.
  ImageBuilder img;
  img.start(kCode, MACHINE_MODE);
  std::vector<uint32_t> block, state;
  for (uint32_t i = 0; i < 16; ++i) block.push_back(i);
  for (uint32_t i = 16; i < 24; ++i) state.push_back(i);
  img.words(4 * kInput, block).words(4 * kState, state);
  P2Run r = run_p2(img, kState, kInput, kOutput, kElement | 1);
  ASSERT_TRUE(r.result.ok()) << r.result.error().to_string();
  const std::array<uint32_t, 8> out = {0x2ed3e23d, 0x12921fb0, 0x0e659e79, 0x61d81dc9,
                                       0x32bae33b, 0x62486ae3, 0x1e681b60, 0x24b91325};
  const std::array<uint32_t, 8> capacity = {0x5953a67f, 0x2f403111, 0x6b8828ff, 0x1801301f,
                                            0x2749207a, 0x3dc9cf21, 0x3c985ba2, 0x57a99864};
  EXPECT_EQ(words_at(*r.m, kOutput), out);
  EXPECT_EQ(words_at(*r.m, kState), capacity);
  EXPECT_EQ(r.cycles, 1 + 2 + 2 + 11u);
}

TEST(AccelPoseidon2, SpongeMatchesReferenceAndCycleFormula) {
  struct Case {
    const char* name;
    bool with_state;
    uint32_t a3;
    uint64_t cycles;  // the ecall's own cycle included
  };
  // Read across the cases, the cost is 3 cycles, plus 2 when a state pointer is given, plus 10 per
  // packed block or 11 per element block. For example, 32 packed blocks give 3 + 320 = 323, and
  // three element blocks with state give 3 + 2 + 33 = 38.
  const std::vector<Case> cases = {
      {"nothing at all", false, 0, 3},
      {"state only", true, 0, 5},
      {"one packed block", false, 1, 13},
      {"one element block, a paged-in node", false, kElement | 1, 14},
      {"32 packed blocks, a paged-in page", false, 32, 323},
      {"bits 16..29 ignored", false, 0x00010001, 13},
      {"three element blocks with state", true, kElement | 3, 1 + 4 + 3 * 11},
      {"two packed blocks with state", true, 2, 1 + 4 + 2 * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Count and mode are decoded as the ecall does. So 0x00010001 is one packed block and must
    // cost the same 13 cycles as the "one packed block" case.
    const uint32_t blocks = c.a3 & 0xFFFF;
    const bool element = c.a3 & kElement;
    ImageBuilder img;
    img.start(kCode, MACHINE_MODE);
    // Without a state pointer the reference starts from zero capacity; with one, cells 16..23 come
    // from the words at kState.
    std::array<uint32_t, 24> cells{};
    if (c.with_state) {
      for (uint32_t i = 0; i < 8; ++i) {
        cells[16 + i] = 1000 + 77 * i;
        img.word(4 * (kState + i), cells[16 + i]);
      }
    }
    // Input words, with values of p and above in element mode.
    std::vector<std::array<uint32_t, 16>> expected_blocks;
    uint32_t addr = kInput;
    for (uint32_t b = 0; b < blocks; ++b) {
      std::array<uint32_t, 16> cellv;
      if (element) {
        for (uint32_t i = 0; i < 16; ++i) {
          // Odd-indexed words start at 0x78000001, so some of them are values of p and above,
          // which reference_sponge reduces.
          uint32_t w = 0x78000001u * (i % 2) + 31 * b + i * 0x01010101u;
          img.word(4 * addr++, w);
          cellv[i] = w;
        }
      } else {
        for (uint32_t k = 0; k < 8; ++k) {
          // Packed words count down from 0xFFFF0000 in steps of 0x10003. Each word splits into its
          // low half (even cell) and its high half (odd cell); for example, 0xFFFEFFFD gives cells
          // 0xFFFD and 0xFFFE.
          uint32_t w = 0xFFFF0000u - 0x10003u * (b * 8 + k);
          img.word(4 * addr++, w);
          cellv[2 * k] = w & 0xFFFF;
          cellv[2 * k + 1] = w >> 16;
        }
      }
      expected_blocks.push_back(cellv);
    }
    P2Run r = run_p2(img, c.with_state ? kState : 0, kInput, kOutput, c.a3);
    ASSERT_TRUE(r.result.ok()) << r.result.error().to_string();
    EXPECT_FALSE(*r.result);
    // Cells 0..7 of the final reference state are the expected output, and cells 16..23 are the
    // expected new state.
    const std::array<uint32_t, 24> want = reference_sponge(cells, expected_blocks);
    std::array<uint32_t, 8> out, cap;
    for (size_t i = 0; i < 8; ++i) {
      out[i] = want[i];
      cap[i] = want[16 + i];
    }
    EXPECT_EQ(words_at(*r.m, kOutput), out);
    // The state is compared only when a pointer was passed; with a0 = 0 nothing is expected at
    // kState.
    if (c.with_state) { EXPECT_EQ(words_at(*r.m, kState), cap); }
    EXPECT_EQ(r.cycles, c.cycles);
    // The per-kind statistics must show exactly one call and the same cycle total as measured.
    EXPECT_EQ(r.m->x->ecall_stats()[uint32_t(EcallKind::Poseidon2)], (EcallStat{1, c.cycles}));
    EXPECT_EQ(r.m->x->pc(), kCode + 4);
  }
}

TEST(AccelPoseidon2, CheckMode) {
  // The hash of one packed block of zeros, stored where the check reads it.
  const std::array<uint32_t, 24> h = reference_permute({});
  ImageBuilder good;
  good.start(kCode, MACHINE_MODE);
  for (uint32_t i = 0; i < 8; ++i) good.word(4 * (kOutput + i), h[i]);
  P2Run ok = run_p2(good, 0, kInput, kOutput, kCheck | 1);
  ASSERT_TRUE(ok.result.ok()) << ok.result.error().to_string();

  ImageBuilder bad;
  bad.start(kCode, MACHINE_MODE);
  bad.word(4 * kOutput, 1);
  // With zero blocks and no state every result cell is zero, so the word 1 planted at kOutput
  // fails the check. The message shows the stored value first and then the computed one.
  P2Run fail = run_p2(bad, 0, kInput, kOutput, kCheck | 0);
  ASSERT_FALSE(fail.result.ok());
  EXPECT_EQ(fail.result.error().message(), "poseidon2 check failed: 0x00000001 != 0x00000000");
}

TEST(AccelPoseidon2, OutputRunningOffTheEndOfMemory) {
  ImageBuilder img;
  img.start(kCode, MACHINE_MODE);
  // The output starts four words below the top of the word address space, so the fifth store
  // reaches word address 0x40000000 and fails. The four earlier stores stay in memory, as the loop
  // checks against h[0..3].
  P2Run r = run_p2(img, 0, kInput, 0x40000000 - 4, 1);
  ASSERT_FALSE(r.result.ok());
  EXPECT_EQ(r.result.error().message(), "Invalid store address: $0x40000000");
  const std::array<uint32_t, 24> h = reference_permute({});
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r.m->peek(4 * (0x40000000 - 4 + i)), h[i]);

  // a0 = 0x3FFFFFFC becomes byte address 0xFFFFFFF0, so reading the eight state words runs into
  // word 0x40000000 and fails as a load.
  P2Run load = run_p2(img, 0x3FFFFFFC, kInput, kOutput, 0);
  ASSERT_FALSE(load.result.ok());
  EXPECT_EQ(load.result.error().message(), "Invalid load address: $0x40000000");
}

TEST(AccelPoseidon2, PointerRegistersThatAreNotWordAlignedAreRefused) {
  // The registers hold byte addresses; one that is not a multiple of 4 could never be proved.
  struct Case {
    uint32_t reg, value;
    const char* message;
  };
  const Case cases[] = {
      {REG_A0, 0x20002, "Poseidon2 ecall: a0 = 0x00020002 is not a multiple of 4"},
      {REG_A1, 0x21001, "Poseidon2 ecall: a1 = 0x00021001 is not a multiple of 4"},
      {REG_A2, 0x30003, "Poseidon2 ecall: a2 = 0x00030003 is not a multiple of 4"},
  };
  ImageBuilder img;
  img.start(kCode, MACHINE_MODE);
  // Each case makes one pointer register unaligned while the others stay valid. The call must fail
  // naming that register, and nothing may reach the output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TestMachine m(img);
    m.machine(REG_A7) = HOST_ECALL_POSEIDON2;
    m.machine(REG_A1) = 4 * kInput;
    m.machine(REG_A2) = 4 * kOutput;
    m.machine(REG_A3) = 1;
    m.machine(c.reg) = c.value;
    const Result<bool> r = m.x->ecall();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(m.peek(4 * kOutput), 0u);
  }
}

TEST(AccelPoseidon2, TracingEventsOfStoresOnly) {
  struct Case {
    uint32_t a0, a3;
    size_t events;
  };
  ImageBuilder img;
  img.start(kCode, MACHINE_MODE);
  const std::array<uint32_t, 24> h = reference_permute({});
  // The output is preloaded with the hash of a zero block so that the check-mode case passes.
  for (uint32_t i = 0; i < 8; ++i) img.word(4 * (kOutput + i), h[i]);
  // These are the expected store events beyond the 8 emitted on resume. An element block with
  // state stores 8 output words plus 8 state words, and a passing check stores nothing. Two packed
  // blocks without state store only the 8 final output words, not a set per block.
  for (const Case& c : {Case{kState, kElement | 1, 16}, Case{0, kCheck | 1, 0}, Case{0, 2, 8}}) {
    auto cb = std::make_shared<RecordingCallback>();
    P2Run r = run_p2(img, c.a0, kInput, kOutput, c.a3, {cb});
    ASSERT_TRUE(r.result.ok()) << r.result.error().to_string();
    size_t sets = 0;
    for (const TraceEvent& e : cb->events) sets += std::holds_alternative<MemorySet>(e);
    EXPECT_EQ(sets, 8 /* resume */ + c.events) << c.a3;
  }
}

}  // namespace
}  // namespace ornix::rv32im
