// A Keccak seal from the prove driver of a full batch at po2 14, the smallest size (83
// states, 115 done rows): its header words, and the seal check's answer to every kind of
// damage; and the batches the driver refuses.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-keccak/prove/keccak_prover.h"
#include "circuit-keccak/tests/keccak_fixture.h"

namespace ornix::circuit::keccak {
namespace {

const std::vector<KeccakLanes>& states14() {
  static const std::vector<KeccakLanes> s = testing::random_states(batch_capacity(14), 21);
  return s;
}

using Code = VerificationError::Code;

// Words 0..15 the claim halves and 16 the row count, all in Montgomery form, 17 po2 itself.
// One proof serves every case.
TEST(KeccakSeal, HonestSealHasItsHeaderAndVerifiesDamagedOnesFail) {
  const std::vector<uint32_t> seal = *KeccakProver().prove(states14(), 14);
  const Sha256State claim = testing::reference_claim(states14());
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(seal[2 * i], Fp(claim[i] & 0xFFFF).raw()) << "half " << 2 * i;
    EXPECT_EQ(seal[2 * i + 1], Fp(claim[i] >> 16).raw()) << "half " << 2 * i + 1;
  }
  EXPECT_EQ(seal[16], Fp(1u << 14).raw());
  EXPECT_EQ(seal[17], 14u);
  EXPECT_TRUE(KeccakProver().verify(seal).ok());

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
      {"last word dropped", [](std::vector<uint32_t>& s) { s.pop_back(); }, Code::InvalidReceiptFormat},
      {"po2 25", [](std::vector<uint32_t>& s) { s[17] = 25; }, Code::InvalidReceiptFormat},
      {"global at p", [](std::vector<uint32_t>& s) { s[3] = Fp::kP; }, Code::InvalidReceiptFormat},
      {"global at 2^32 - 1", [](std::vector<uint32_t>& s) { s[15] = 0xFFFFFFFF; }, Code::InvalidReceiptFormat},
      {"po2 at p", [](std::vector<uint32_t>& s) { s[17] = Fp::kP; }, Code::InvalidReceiptFormat},
      {"digest half changed", [](std::vector<uint32_t>& s) { s[0] = (Fp::from_raw(s[0]) + Fp::one()).raw(); },
       Code::ProofInvalid},
      {"cycle count changed", [](std::vector<uint32_t>& s) { s[16] = Fp(1u << 13).raw(); }, Code::ProofInvalid},
      {"po2 changed", [](std::vector<uint32_t>& s) { s[17] = 15; }, Code::ProofInvalid},
      {"body word changed", [](std::vector<uint32_t>& s) { s[5000] ^= 1; }, Code::ProofInvalid},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> damaged = seal;
    c.damage(damaged);
    auto r = KeccakProver().verify(damaged);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code(), c.code) << c.name << ": " << r.error().message();
  }
}

// The driver passes the batch check's refusal on.
TEST(KeccakSeal, RefusesBatchesTheCircuitCannotProve) {
  const auto states = testing::random_states(batch_capacity(14) + 1, 3);
  for (auto [n, po2] : {std::pair<size_t, uint32_t>{1, 13}, {1, 19}, {0, 14}, {states.size(), 14}}) {
    auto r = KeccakProver().prove(std::span(states).first(n), po2);
    ASSERT_FALSE(r.ok()) << n << " states at po2 " << po2;
    EXPECT_EQ(r.error().message(), check_keccak_batch(n, po2).error().message());
  }
}

}  // namespace
}  // namespace ornix::circuit::keccak
