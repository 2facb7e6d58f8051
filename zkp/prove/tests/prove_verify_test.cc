// End to end: the test circuit proved by the StarkProver and checked by the StarkVerifier, at
// several sizes and hash suites, and seals altered word by word.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "zkp/core/hash/hash_suite.h"
#include "zkp/core/hash/poseidon2.h"
#include "zkp/prove/seal_layout.h"
#include "zkp/prove/tests/test_circuit.h"

namespace ornix {
namespace {

using testing::FibCircuit;
using testing::FibSystem;
using testing::FibWitness;
using Code = VerificationError::Code;

constexpr size_t kPayload = 2;

struct Proved {
  std::vector<uint32_t> seal;
  std::vector<Fp> outputs;
};

Proved prove(const FibSystem& system, const HashSuite& suite, size_t po2, std::optional<size_t> corrupt_row = {}) {
  CpuHal hal(suite);
  FibWitness witness(hal, system.circuit(), po2, Fp(2), Fp(3));
  if (corrupt_row) witness.corrupt(*corrupt_row);
  Proved p;
  p.outputs.assign(witness.outputs().begin(), witness.outputs().end());
  p.seal = testing::prove_fib(hal, system, witness, po2);
  return p;
}

SealLayout layout_of(const FibSystem& system, size_t po2) {
  return seal_layout(FibCircuit::kOutputs + 1, system.taps().tap_count(), system.circuit().group_widths(), po2);
}

std::optional<Code> check(const FibSystem& system, const HashSuite& suite, std::span<const uint32_t> seal) {
  VerifyStatus s = testing::verify_fib(system.def(), suite, seal);
  if (s.ok()) return std::nullopt;
  return s.error().code();
}

TEST(ProveVerifyTest, ProvesAndVerifiesAcrossSizes) {
  FibSystem system(FibCircuit{kPayload});
  const HashSuite suite = poseidon2_hash_suite();
  // 2 to 8: no FRI round (2: a domain smaller than one evaluation tile); 9 and 12: one; 13
  // and 14: two.
  for (size_t po2 : {2, 4, 8, 9, 12, 13, 14}) {
    SCOPED_TRACE(po2);
    Proved p = prove(system, suite, po2);
    SealLayout layout = layout_of(system, po2);
    EXPECT_EQ(p.seal.size(), layout.total);
    EXPECT_EQ(layout.fri_rounds, po2 <= 8 ? 0u : po2 <= 12 ? 1u : 2u);
    EXPECT_EQ(check(system, suite, p.seal), std::nullopt);
    // The header carries the outputs as Montgomery words, then po2 as an integer.
    ASSERT_GE(p.seal.size(), 4u);
    EXPECT_EQ(p.seal[0], Fp(2).raw());
    EXPECT_EQ(p.seal[1], Fp(3).raw());
    EXPECT_EQ(p.seal[2], p.outputs[2].raw());
    EXPECT_EQ(p.seal[3], po2);
  }
}

TEST(ProveVerifyTest, EverySuiteProvesAndVerifies) {
  FibSystem system(FibCircuit{kPayload});
  for (const char* name : {"poseidon2", "sha-256", "blake2b", "poseidon_254"}) {
    SCOPED_TRACE(name);
    std::optional<HashSuite> suite = hash_suite_by_name(name);
    ASSERT_TRUE(suite.has_value());
    Proved p = prove(system, *suite, 10);
    EXPECT_EQ(p.seal.size(), layout_of(system, 10).total);
    EXPECT_EQ(check(system, *suite, p.seal), std::nullopt);
    if (std::string(name) != "poseidon2") { EXPECT_NE(check(system, poseidon2_hash_suite(), p.seal), std::nullopt); }
  }
}

TEST(ProveVerifyTest, UnsatisfiedWitnessDoesNotVerify) {
  FibSystem system(FibCircuit{kPayload});
  const HashSuite suite = poseidon2_hash_suite();
  for (size_t row : {0, 5, 1023}) {
    Proved p = prove(system, suite, 10, row);
    EXPECT_EQ(check(system, suite, p.seal), Code::ProofInvalid) << row;
  }
}

TEST(ProveVerifyTest, OtherCircuitOrTagDoesNotVerify) {
  FibSystem system(FibCircuit{kPayload});
  const HashSuite suite = poseidon2_hash_suite();
  Proved p = prove(system, suite, 9);
  CircuitDef other_tag = system.def();
  other_tag.tag = ProtocolInfo("FIBTEST:v2______");
  EXPECT_EQ(testing::verify_fib(other_tag, suite, p.seal).error().code(), Code::ProofInvalid);
  // A wider data group reads more words per opening: the layout no longer fits.
  FibSystem wider(FibCircuit{kPayload + 1});
  EXPECT_NE(check(wider, suite, p.seal), std::nullopt);
}

// Positions to alter: the first, middle and last word of every section before the queries
// and of every opening of the first and the last query.
std::vector<std::pair<std::string, size_t>> sample_positions(const SealLayout& layout) {
  std::vector<std::pair<std::string, size_t>> out;
  for (const SealSection& s : layout.sections) {
    const bool query = s.name[0] == 'q';
    if (query && s.name.rfind("q0/", 0) != 0 && s.name.rfind("q49/", 0) != 0) continue;
    if (s.name == "header") continue;  // below, word by word
    for (size_t at : {s.begin, s.begin + s.size / 2, s.begin + s.size - 1}) out.push_back({s.name, at});
  }
  return out;
}

TEST(ProveVerifyTest, AlteredWordsAreRejected) {
  FibSystem system(FibCircuit{kPayload});
  const HashSuite suite = poseidon2_hash_suite();
  for (size_t po2 : {8, 10, 13}) {
    SCOPED_TRACE(po2);
    Proved p = prove(system, suite, po2);
    SealLayout layout = layout_of(system, po2);
    ASSERT_EQ(p.seal.size(), layout.total);
    std::vector<std::pair<std::string, size_t>> positions = sample_positions(layout);
    for (size_t i = 0; i < FibCircuit::kOutputs; ++i) positions.push_back({"output", i});
    std::map<std::string, int> covered;
    for (const auto& [name, at] : positions) {
      SCOPED_TRACE(name + " word " + std::to_string(at));
      std::vector<uint32_t> seal = p.seal;
      // Another canonical value: the transcript, a Merkle path or a fold no longer matches.
      seal[at] = (p.seal[at] + 1) % Fp::kP;
      EXPECT_EQ(check(system, suite, seal), Code::ProofInvalid);
      // p and above are not field words (digest words are checked likewise).
      for (uint32_t bad : {Fp::kP, 0xFFFFFFFFu}) {
        seal[at] = bad;
        EXPECT_EQ(check(system, suite, seal), Code::InvalidReceiptFormat);
      }
      covered[name.substr(0, name.find('/', name.find('/') + 1))]++;
    }
    // Every commitment, the out-of-domain values, each FRI round and each query opening.
    EXPECT_TRUE(covered.count("top/check") && covered.count("ood") && covered.count("final"));
    for (size_t r = 0; r < layout.fri_rounds; ++r) {
      EXPECT_TRUE(covered.count("fri" + std::to_string(r) + "/top"));
      EXPECT_TRUE(covered.count("q0/fri" + std::to_string(r)));
    }
  }
}

TEST(ProveVerifyTest, Po2WordAndLengthFaults) {
  FibSystem system(FibCircuit{kPayload});
  const HashSuite suite = poseidon2_hash_suite();
  const size_t po2 = 10;
  Proved p = prove(system, suite, po2);
  const size_t po2_at = FibCircuit::kOutputs;
  struct Case {
    uint32_t word;
    std::optional<Code> want;
  };
  for (const Case& c : {Case{25, Code::InvalidReceiptFormat}, Case{Fp::kP, Code::InvalidReceiptFormat},
                        Case{9, std::nullopt}, Case{11, std::nullopt}, Case{24, std::nullopt}}) {
    std::vector<uint32_t> seal = p.seal;
    seal[po2_at] = c.word;
    std::optional<Code> got = check(system, suite, seal);
    ASSERT_TRUE(got.has_value()) << c.word;
    if (c.want) { EXPECT_EQ(got, c.want) << c.word; }
  }
  std::vector<uint32_t> longer = p.seal;
  longer.push_back(0);
  EXPECT_EQ(check(system, suite, longer), Code::InvalidReceiptFormat);
  for (size_t keep : {size_t(0), size_t(3), p.seal.size() / 2, p.seal.size() - 1}) {
    std::vector<uint32_t> shorter(p.seal.begin(), p.seal.begin() + keep);
    EXPECT_EQ(check(system, suite, shorter), Code::InvalidReceiptFormat) << keep;
  }
}

}  // namespace
}  // namespace ornix
