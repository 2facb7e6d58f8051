// Recursion proofs of builder programs: they verify with the core verifier when the allowed
// set holds the program's control id, under every hash suite of recursion seals, and fail
// otherwise; the seal length at po2 18.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/tests/test_programs.h"
#include "circuit-recursion/circuit/verify_recursion.h"
#include "circuit-recursion/program/control_id.h"
#include "circuit-recursion/program/recursion_prover.h"
#include "circuit-recursion/prove/prove_recursion.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::recursion {
namespace {

// Arithmetic, input, a bit extraction, a Poseidon2 hash and SHA-256 of "abc"; the outputs
// are the hash and the digest.
RecursionProgram sample_program(size_t po2) {
  ProgramBuilder b;
  b.read_header(2, IopLayout::kOneWord);
  const Cell a = b.read_body(true), c = b.read_body(true);
  b.output(b.mul(b.add(a, c), b.inv(c)));
  b.bit_and_elem(a, b.konst(Fp(4)));
  const Cell h = b.hash_pair(digest_cells(b, 1), digest_cells(b, 100));
  std::vector<Cell> msg;
  const uint32_t words[16] = {0x80636261, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18000000};
  for (uint32_t w : words) msg.push_back(b.konst(Fp(w & 0xFFFF), Fp(w >> 16)));
  RecursionProgram p = b.finish(h, b.sha256(msg)).value();
  p.po2 = po2;
  return p;
}

HashSuite suite(const char* name) { return *hash_suite_by_name(name); }

TEST(RecursionProvingTest, ProvesAndVerifiesUnderEverySuite) {
  const RecursionProgram p = sample_program(11);
  for (const char* name : {"poseidon2", "sha-256", "poseidon_254"}) {
    SCOPED_TRACE(name);
    const HashSuite s = suite(name);
    CpuHal hal(s);
    auto out = prove_recursion_circuit(hal, p, WordQueue(std::vector<uint32_t>{6, 3}));
    ASSERT_TRUE(out.ok()) << out.error().to_string();
    EXPECT_EQ(out->output, std::vector<uint32_t>{3});
    const Digest id = control_id(p, s);
    auto claim = verify_recursion_seal(s, out->seal, std::vector<Digest>{id});
    ASSERT_TRUE(claim.ok()) << claim.error().message();
    EXPECT_EQ(claim->control_id, id);
    // Digest 1 is SHA-256("abc") as (low, high) half-words.
    const Digest abc = sha256_hash_bytes(std::span(reinterpret_cast<const uint8_t*>("abc"), 3));
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(claim->outputs[16 + 2 * i], Fp(abc.words[i] & 0xFFFF));
      EXPECT_EQ(claim->outputs[17 + 2 * i], Fp(abc.words[i] >> 16));
    }
    // Another allowed set, or a changed seal word, fails.
    EXPECT_FALSE(verify_recursion_seal(s, out->seal, std::vector<Digest>{Digest{}}).ok());
    std::vector<uint32_t> bad = out->seal;
    bad[bad.size() / 2] ^= 1;
    EXPECT_FALSE(verify_recursion_seal(s, bad, std::vector<Digest>{id}).ok());
  }
}

TEST(RecursionProvingTest, RunChoosesTheSuiteByName) {
  const RecursionProgram p = sample_program(11);
  for (const char* bad : {"blake2b", "Poseidon2", ""}) {
    RecursionProver prover(p, bad);
    prover.add_words(std::vector<uint32_t>{6, 3});
    auto out = prover.run();
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().message(), std::string("Unsupported hashfn: ") + bad);
    EXPECT_EQ(prover.input().size(), 2u);
  }
  RecursionProver prover(p, "poseidon2");
  prover.add_words(std::vector<uint32_t>{6, 3});
  auto first = prover.run();
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  EXPECT_EQ(prover.input().size(), 2u);  // the input is kept: a run can be repeated
  const HashSuite s = suite("poseidon2");
  EXPECT_TRUE(verify_recursion_seal(s, first->seal, std::vector<Digest>{control_id(p, s)}).ok());
}

TEST(RecursionProvingTest, PreflightAndWitnessFailuresEndTheProof) {
  const HashSuite s = suite("poseidon2");
  CpuHal hal(s);
  ProgramBuilder b;
  b.eq(b.konst(Fp(1)), b.konst(Fp(2)));
  RecursionProgram p = b.finish(kZeroCell, kZeroCell).value();
  p.po2 = 11;
  auto out = prove_recursion_circuit(hal, p, WordQueue());
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error().message().find("Equality check failed"), std::string::npos);
  // A CHECKED_BYTES_EVAL row stops witness generation with "TODO".
  std::vector<Fp> row(kCodeSize, Fp());
  row[kSelCheckedBytesEval] = Fp::one();
  ProgramBuilder c;
  const Cell published = digest_cells(c, 1);
  RecursionProgram q = c.finish(published, published).value();
  q.code.insert(q.code.begin() + 2 * kCodeSize, row.begin(), row.end());
  q.po2 = 11;
  out = prove_recursion_circuit(hal, q, WordQueue(std::vector<uint32_t>{1, 2, 3, 4}));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(), "TODO");
  EXPECT_EQ(out.error().context(), std::vector<std::string>{"witness generation failure"});
  // The same row in a program that publishes the zero cell and the cells after it, which it
  // never wrote: witness generation would read them from past the memory, so the preflight
  // refuses the program.
  ProgramBuilder e;
  RecursionProgram unwritten = e.finish(kZeroCell, kZeroCell).value();
  unwritten.code.insert(unwritten.code.begin() + 2 * kCodeSize, row.begin(), row.end());
  unwritten.po2 = 11;
  out = prove_recursion_circuit(hal, unwritten, WordQueue(std::vector<uint32_t>{1, 2, 3, 4}));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().to_string(), "SET_GLOBAL read of address 3 beyond the 3 cells written so far");
}

TEST(RecursionProvingTest, SealLengthAtPo2Eighteen) {
  const RecursionProgram p = sample_program(kRecursionPo2);
  const HashSuite s = suite("poseidon2");
  CpuHal hal(s);
  auto out = prove_recursion_circuit(hal, p, WordQueue(std::vector<uint32_t>{6, 3}));
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  EXPECT_EQ(out->seal.size(), 55667u);
  EXPECT_TRUE(verify_recursion_seal(s, out->seal, std::vector<Digest>{control_id(p, s)}).ok());
}

}  // namespace
}  // namespace ornix::recursion
