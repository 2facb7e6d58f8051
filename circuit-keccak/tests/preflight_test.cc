// The preflight of a batch: its cycles and their control states, the refusal of batches
// the circuit cannot prove, and the cells it scatters into the data columns.
#include "circuit-keccak/prove/preflight.h"

#include <gtest/gtest.h>

#include "circuit-keccak/kernels/buffers.h"
#include "circuit-keccak/prove/witness.h"
#include "circuit-keccak/tests/keccak_fixture.h"
#include "zkp/hal/memory_tracker.h"

namespace ornix::circuit::keccak {
namespace {

// 16384 rows; every test here scatters at this po2.
constexpr size_t kRows14 = size_t{1} << 14;

// The scattered data columns of a preflight at po2 14.
struct Scattered {
  explicit Scattered(const KeccakPreflight& p) : cells(kRows14 * cpu::DATA_COLUMNS, Fp::invalid()) {
    scatter_preflight(p, cells.data(), kRows14);
  }
  // Column-major: column col fills kRows14 consecutive entries, so row r of it sits at col *
  // kRows14 + r.
  uint32_t at(size_t row, size_t col) const { return cells[col * kRows14 + row].as_u32(); }
  uint32_t word(size_t row, size_t col) const {
    uint32_t w = 0;
    // Assumes each cell holds a bit; column col + i gives bit i.
    for (int i = 0; i < 32; ++i) w |= at(row, col + i) << i;
    return w;
  }
  std::vector<Fp> cells;
};

TEST(Preflight, BatchesTakeOneRowAnd196PerStatePaddedWithDoneRows) {
  for (size_t n : {1, 2, 10, 83}) {
    auto p = keccak_preflight(testing::random_states(n, n), 14);
    ASSERT_TRUE(p.ok()) << p.error().to_string();
    ASSERT_EQ(p->cycles, kRows14);
    ASSERT_EQ(p->state_index.size(), kRows14);
    const Scattered s(*p);
    // Working rows are those with a nonzero control state in column 12; with 83 states that is 1 +
    // 196 * 83 = 16269 rows, which leaves 115 done rows.
    size_t working = 0;
    while (working < kRows14 && s.at(working, 12) != 0) ++working;
    EXPECT_EQ(working, 1 + 196 * n) << n << " states";
    for (size_t row = working; row < kRows14; ++row) {
      ASSERT_EQ(s.at(row, 12), 0u) << "row " << row;
      // Done rows point one past the last state.
      ASSERT_EQ(p->state_index[row], n);
    }
  }
}

TEST(Preflight, RefusesWhatTheCircuitCannotProve) {
  struct Case {
    size_t states;
    uint32_t po2;
    const char* error;  // null: accepted
  };
  // A batch needs 1 + 196 * n cycles, so po2 14 fits 83 states in 16269 rows while 84 need 16465;
  // the other limits follow the same way, e.g. 1337 * 196 + 1 = 262053 fits in 262144.
  const Case cases[] = {
      {83, 14, nullptr},
      {84, 14, "keccak batch of 84 states needs 16465 cycles, more than the 16384 rows of po2 14 (at most 83 states)"},
      {167, 15, nullptr},
      {168, 15, "keccak batch of 168 states needs 32929 cycles, more than the 32768 rows of po2 15 (at most 167 states)"},
      {334, 16, nullptr},
      {668, 17, nullptr},
      {1337, 18, nullptr},
      {1338, 18, "keccak batch of 1338 states needs 262249 cycles, more than the 262144 rows of po2 18 (at most 1337 states)"},
      {0, 14, "keccak batch holds no states: the circuit proves at least one permutation"},
      {1, 13, "keccak po2 13 out of range 14 to 18"},
      {1, 19, "keccak po2 19 out of range 14 to 18"},
  };
  for (const Case& c : cases) {
    const Status s = check_keccak_batch(c.states, c.po2);
    if (c.error == nullptr)
      EXPECT_TRUE(s.ok()) << c.states << " states at po2 " << c.po2;
    else
      EXPECT_EQ(s.ok() ? "" : s.error().message(), c.error);
  }
}

TEST(Preflight, RefusedBatchesAllocateNoBuffer) {
  CpuHal hal(*hash_suite_by_name("poseidon2"));
  const auto states = testing::random_states(84, 1);
  // The tracker total must not move, so both refusals have to come before the witness allocates
  // anything.
  const int64_t before = MemoryTracker::global().total();
  for (size_t n : {size_t{0}, size_t{84}}) {
    auto w = keccak_witness(hal, std::span(states).first(n), 14);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(MemoryTracker::global().total(), before);
  }
  // The preflight refuses an empty batch as well.
  EXPECT_FALSE(keccak_preflight({}, 14).ok());
}

// Control states of one permutation's 196 cycles after the first.
std::vector<uint32_t> expected_states_of_one_permutation() {
  // Row 1 loads the state (1), then come 36 input-pass rows, two state-2 rows, 24 rounds of five
  // rows, one state-3 row and 36 output-pass rows: 1 + 36 + 2 + 120 + 1 + 36 = 196.
  std::vector<uint32_t> s{1};
  auto pass = [&] {
    for (int block = 0; block < 4; ++block) {
      // Each SHA-256 block takes eight state-9 rows and then one state-10 block end.
      s.insert(s.end(), 8, 9);
      s.push_back(10);
    }
  };
  pass();
  s.push_back(2);
  s.push_back(2);
  for (int r = 0; r < 24; ++r)
    for (uint32_t st : {4, 5, 6, 7, 8}) s.push_back(st);
  s.push_back(3);
  pass();
  return s;
}

TEST(Preflight, SingleStateRowsAndTheirCells) {
  const auto states = testing::random_states(1, 42);
  auto p = keccak_preflight(states, 14);
  ASSERT_TRUE(p.ok());
  const Scattered s(*p);
  EXPECT_EQ(s.at(0, 12), 11u);
  const auto expected = expected_states_of_one_permutation();
  ASSERT_EQ(expected.size(), 196u);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(s.at(1 + i, 12), expected[i]) << "cycle " << 1 + i;
    // Columns 0..11 are one-hot: only the column equal to the state holds 1.
    for (uint32_t k = 0; k < 12; ++k) ASSERT_EQ(s.at(1 + i, k), k == expected[i] ? 1u : 0u);
  }
  EXPECT_EQ(p->state_index[0], 0u);
  EXPECT_EQ(p->state_index[1], 0u);  // the load row reads state 0
  EXPECT_EQ(p->state_index[2], 1u);
  // The last row of the output pass: block end of block 3, output direction.
  EXPECT_EQ(s.at(196, 13), 1u);
  EXPECT_EQ(s.at(196, 14), 3u);
  const Sha256State claim = testing::reference_claim(states);
  // The claim sits in columns 916..931 as the low and then the high 16-bit half of each word, on
  // the last working row, the first done row and the final row.
  for (size_t row : {size_t{196}, size_t{197}, kRows14 - 1})
    for (int w = 0; w < 8; ++w) {
      ASSERT_EQ(s.at(row, 916 + 2 * w), claim[w] & 0xFFFF) << "row " << row;
      ASSERT_EQ(s.at(row, 917 + 2 * w), claim[w] >> 16);
    }
  EXPECT_EQ(p->state_index[197], 1u);

  // Round 0's theta row holds the parities of the input state, then zeros.
  const size_t theta = 1 + 37 + 2;
  ASSERT_EQ(s.at(theta, 12), 4u);
  for (int x = 0; x < 5; ++x) {
    uint64_t c = 0;
    for (int y = 0; y < 5; ++y) c ^= states[0][x + 5 * y];
    // Each x takes 64 bit columns starting at 16, with the low lane half first and the high half
    // at +32.
    EXPECT_EQ(s.word(theta, 16 + 64 * x), static_cast<uint32_t>(c));
    EXPECT_EQ(s.word(theta, 48 + 64 * x), static_cast<uint32_t>(c >> 32));
  }
  for (size_t col = 336; col < 816; ++col) ASSERT_EQ(s.at(theta, col), 0u);
  // The state-2 rows hold the input's low then high lane halves.
  EXPECT_EQ(s.word(theta - 2, 16 + 32 * 7), static_cast<uint32_t>(states[0][7]));
  EXPECT_EQ(s.word(theta - 1, 16 + 32 * 7), static_cast<uint32_t>(states[0][7] >> 32));
}

TEST(Preflight, ZeroStateMessageIsZero) {
  // One all-zero state, since the vector value-initializes its lanes.
  auto p = keccak_preflight(std::vector<KeccakLanes>(1), 14);
  ASSERT_TRUE(p.ok());
  const Scattered s(*p);
  // First block, round groups 0 and 1: the message words W[0..15] in 528..783.
  for (size_t row : {2, 3})
    for (size_t col = 528; col < 784; ++col) ASSERT_EQ(s.at(row, col), 0u);
}

}  // namespace
}  // namespace ornix::circuit::keccak
