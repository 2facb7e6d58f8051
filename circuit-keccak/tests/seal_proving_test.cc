// Seals of full Keccak batches from the prove driver at every po2 above the smallest, checked
// by the Keccak seal check; and the check of a full batch at po2 16, row by row.
#include <gtest/gtest.h>
#include <tbb/parallel_reduce.h>

#include <string>
#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-keccak/prove/keccak_prover.h"
#include "circuit-keccak/prove/witness.h"
#include "circuit-keccak/tests/keccak_fixture.h"

namespace ornix::circuit::keccak {
namespace {

CpuHal& hal() {
  static CpuHal h(*hash_suite_by_name("poseidon2"));
  return h;
}

// A full batch at each size the circuit proves: the seal's header, and the seal verifies.
class FullBatchSeal : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FullBatchSeal, ProvesAndVerifies) {
  const uint32_t po2 = GetParam();
  const auto states = testing::random_states(batch_capacity(po2), po2);
  KeccakProver prover;
  auto seal = prover.prove(states, po2);
  ASSERT_TRUE(seal.ok()) << seal.error().to_string();
  const Sha256State claim = testing::reference_claim(states);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ((*seal)[2 * i], Fp(claim[i] & 0xFFFF).raw());
    EXPECT_EQ((*seal)[2 * i + 1], Fp(claim[i] >> 16).raw());
  }
  EXPECT_EQ((*seal)[16], Fp(1u << po2).raw());
  EXPECT_EQ((*seal)[17], po2);
  auto verified = prover.verify(*seal);
  EXPECT_TRUE(verified.ok()) << verified.error().message();
}

INSTANTIATE_TEST_SUITE_P(Po2, FullBatchSeal, ::testing::Values(15u, 16u, 17u, 18u),
                         [](const auto& info) { return "po2_" + std::to_string(info.param); });

// A full batch at po2 16: every row of the trace satisfies the constraints.
TEST(KeccakCheck, FullBatchAtPo2_16IsZeroOnEveryRow) {
  const uint32_t po2 = 16;
  KeccakWitness w = *keccak_witness(hal(), testing::random_states(batch_capacity(po2), 4), po2);
  auto d = w.data.read_slice();
  auto g = w.global.read_slice();
  const size_t rows = size_t{1} << po2;
  const std::vector<FpExt> pows = keccak_constraint_system().mix_powers(FpExt(Fp(2), Fp(9), Fp(4), Fp(1)));
  // The trace as an evaluated group of 4 rows per trace row: back b reads 4 b rows earlier.
  std::vector<Fp> wide(d.size() * 4);
  for (size_t col = 0; col < cpu::DATA_COLUMNS; ++col)
    for (size_t r = 0; r < rows; ++r)
      for (size_t k = 0; k < 4; ++k) wide[col * 4 * rows + 4 * r + k] = d[col * rows + r];
  std::vector<Fp> one_col(4 * rows);
  const Fp* groups[3] = {one_col.data(), one_col.data(), wide.data()};
  const Fp mix[4] = {};
  const size_t bad = tbb::parallel_reduce(
      tbb::blocked_range<size_t>(0, rows), size_t{0},
      [&](const tbb::blocked_range<size_t>& range, size_t n) {
        for (size_t r = range.begin(); r < range.end(); ++r)
          n += keccak_constraint_system().eval_row(groups, 4 * rows, 4 * r, g.data(), mix, pows.data()) != FpExt();
        return n;
      },
      [](size_t a, size_t b) { return a + b; });
  EXPECT_EQ(bad, 0u);
}

}  // namespace
}  // namespace ornix::circuit::keccak
