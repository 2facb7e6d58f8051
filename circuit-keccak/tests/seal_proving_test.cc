// Keccak seals made with the generic prover over a batch's witness (code and accum groups
// of zeros, four mix draws between the groups) and checked by the Keccak seal check: an
// honest seal verifies, every kind of damage fails with its error. Also the check of a full
// batch at po2 16, row by row.
#include <gtest/gtest.h>
#include <tbb/parallel_reduce.h>

#include <vector>

#include "circuit-keccak/prove/keccak_circuit.h"
#include "circuit-keccak/prove/witness.h"
#include "circuit-keccak/tests/keccak_fixture.h"
#include "circuit-keccak/verify/seal_verify.h"
#include "zkp/prove/stark_prover.h"

namespace ornix::circuit::keccak {
namespace {

CpuHal& hal() {
  static CpuHal h(*hash_suite_by_name("poseidon2"));
  return h;
}

std::vector<uint32_t> prove_batch(size_t states, uint32_t po2) {
  const KeccakConstraintSystem& sys = keccak_constraint_system();
  KeccakWitness w = *keccak_witness(hal(), testing::random_states(states, 21), po2);
  const size_t rows = size_t{1} << po2;
  StarkProver prover(hal(), sys, sys.taps());
  absorb_protocol_infos(prover.iop(), prover.hash(), sys.circuit().tag());
  std::vector<Fp> globals;
  {
    auto g = w.global.read_slice();
    globals.assign(g.begin(), g.end());
  }
  write_seal_header(prover.iop(), prover.hash(), globals, po2);
  prover.set_po2(po2);
  CpuBuffer<Fp> code = hal().new_elem_buffer("code", rows);
  prover.commit_group(kRegisterGroupCode, code);
  prover.commit_group(kRegisterGroupData, w.data);
  std::vector<Fp> mix(KeccakCircuit::kMixSize);
  for (Fp& m : mix) m = prover.iop().random_elem();
  CpuBuffer<Fp> accum = hal().new_elem_buffer("accum", rows);
  prover.commit_group(kRegisterGroupAccum, accum);
  CpuBuffer<Fp> mix_buf = hal().elem_buffer_from_slice("mix", mix);
  return prover.finalize(mix_buf, w.global);
}

const std::vector<uint32_t>& seal14() {
  static const std::vector<uint32_t> s = prove_batch(2, 14);
  return s;
}

using Code = VerificationError::Code;

TEST(KeccakSeal, HonestSealVerifies) {
  const auto& seal = seal14();
  EXPECT_EQ(seal[17], 14u);
  EXPECT_EQ(seal[16], Fp(1u << 14).raw());
  EXPECT_TRUE(verify_keccak_seal(seal).ok());
}

TEST(KeccakSeal, DamageFails) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint32_t>&);
    Code code;
  };
  const Case cases[] = {
      {"empty", [](std::vector<uint32_t>& s) { s.clear(); }, Code::InvalidReceiptFormat},
      {"header only", [](std::vector<uint32_t>& s) { s.resize(18); }, Code::InvalidReceiptFormat},
      {"short header", [](std::vector<uint32_t>& s) { s.resize(17); }, Code::InvalidReceiptFormat},
      {"extra word", [](std::vector<uint32_t>& s) { s.push_back(0); }, Code::InvalidReceiptFormat},
      {"po2 25", [](std::vector<uint32_t>& s) { s[17] = 25; }, Code::InvalidReceiptFormat},
      {"global at p", [](std::vector<uint32_t>& s) { s[3] = 0x78000001; }, Code::InvalidReceiptFormat},
      {"po2 at p", [](std::vector<uint32_t>& s) { s[17] = 0x78000001; }, Code::InvalidReceiptFormat},
      {"digest half changed", [](std::vector<uint32_t>& s) { s[0] = Fp::from_raw(s[0]).operator+(Fp::one()).raw(); },
       Code::ProofInvalid},
      {"cycle count changed", [](std::vector<uint32_t>& s) { s[16] = Fp(1u << 13).raw(); }, Code::ProofInvalid},
      {"body word changed", [](std::vector<uint32_t>& s) { s[5000] ^= 1; }, Code::ProofInvalid},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> seal = seal14();
    c.damage(seal);
    auto r = verify_keccak_seal(seal);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code(), c.code) << c.name << ": " << r.error().message();
  }
}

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
