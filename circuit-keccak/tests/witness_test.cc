// The witness of whole batches: every step confirms the preflight's cells, the three orders
// of cycles give the same buffers, nothing stays unset, and the published claim digest is
// the SHA-256 chain over the states and their permutations.
#include "circuit-keccak/prove/witness.h"

#include <gtest/gtest.h>

#include "circuit-keccak/tests/keccak_fixture.h"

namespace ornix::circuit::keccak {
namespace {

CpuHal& hal() {
  static CpuHal h(*hash_suite_by_name("poseidon2"));
  return h;
}

// The claim digest halves of global cells 0..15 as chaining words.
Sha256State published_claim(const KeccakWitness& w) {
  auto g = w.global.read_slice();
  Sha256State cv{};
  for (int i = 0; i < 8; ++i) cv[i] = g[2 * i].as_u32() | g[2 * i + 1].as_u32() << 16;
  return cv;
}

uint64_t fingerprint(const CpuBuffer<Fp>& b) {
  auto r = b.read_slice();
  uint64_t h = 1469598103934665603ULL;
  for (Fp v : r) h = (h ^ v.raw()) * 1099511628211ULL;
  return h;
}

struct Batch {
  const char* name;
  size_t states;
  uint32_t po2;
};

class WitnessModes : public ::testing::TestWithParam<Batch> {};

TEST_P(WitnessModes, AllOrdersGiveTheSameCompleteWitness) {
  const Batch b = GetParam();
  const auto states = testing::random_states(b.states, 7 + b.states);
  uint64_t first = 0;
  for (WitgenMode mode : {WitgenMode::parallel, WitgenMode::ascending, WitgenMode::descending}) {
    auto w = keccak_witness(hal(), states, b.po2, mode);
    ASSERT_TRUE(w.ok()) << w.error().to_string();
    {
      auto d = w->data.read_slice();
      for (size_t i = 0; i < d.size(); ++i) ASSERT_NE(d[i].raw(), 0xFFFFFFFF) << "cell " << i;
    }
    EXPECT_EQ(published_claim(*w), testing::reference_claim(states));
    EXPECT_EQ(w->global.read_slice()[16], Fp(1u << b.po2));
    const uint64_t fp = fingerprint(w->data) ^ fingerprint(w->global);
    if (mode == WitgenMode::parallel)
      first = fp;
    else
      EXPECT_EQ(fp, first) << "mode " << uint32_t(mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, WitnessModes,
                         ::testing::Values(Batch{"single_po2_14", 1, 14}, Batch{"full_po2_14", 83, 14},
                                           Batch{"full_po2_16", 334, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Witness, ZeroStatePublishesTheKnownClaim) {
  const std::vector<KeccakLanes> zero(1);
  auto w = keccak_witness(hal(), zero, 14);
  ASSERT_TRUE(w.ok()) << w.error().to_string();
  const Sha256State expected = {0x5b25e5e3, 0xa1913a79, 0x886e1707, 0x927bfc9f,
                                0x36cb724a, 0xb6a1d1aa, 0x07f2b1d9, 0x7f78ac90};
  EXPECT_EQ(published_claim(*w), expected);
  EXPECT_EQ(testing::reference_claim(zero), expected);
}

TEST(Witness, RandomBatchesPublishTheirClaim) {
  for (size_t n : {2, 5, 17}) {
    const auto states = testing::random_states(n, 1000 + n);
    auto w = keccak_witness(hal(), states, 14);
    ASSERT_TRUE(w.ok()) << w.error().to_string();
    EXPECT_EQ(published_claim(*w), testing::reference_claim(states)) << n << " states";
  }
}

// A preflight cell that does not follow from the rows before fails the step that recomputes
// it, in every order of cycles.
TEST(Witness, TamperedPreflightCellIsInconsistent) {
  const auto states = testing::random_states(1, 3);
  auto p = keccak_preflight(states, 14);
  ASSERT_TRUE(p.ok());
  const size_t rows = size_t{1} << 14;
  // Row 1 + 1 + 36 + 2 + 2 is the state-6 row of round 0; complement its column 48.
  const size_t row = 42;
  for (WitgenMode mode : {WitgenMode::parallel, WitgenMode::ascending, WitgenMode::descending}) {
    std::vector<Fp> data(rows * cpu::DATA_COLUMNS, Fp::invalid()), global(cpu::GLOBAL_COLUMNS, Fp::invalid());
    global[16] = Fp(uint32_t(rows));
    scatter_preflight(*p, data.data(), rows);
    ASSERT_EQ(data[12 * rows + row], Fp(6));
    Fp& cell = data[48 * rows + row];
    cell = Fp::one() - cell;
    const Status s = run_witgen(mode, *p, global.data(), data.data(), rows);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "Inconsistent set");
    EXPECT_TRUE(s.error().context().empty());
  }
}

}  // namespace
}  // namespace ornix::circuit::keccak
