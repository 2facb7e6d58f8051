// The generic check of recursion seals: with values it accepts what the core verifier accepts
// and rejects damaged seals; recorded as a program, the preflight runs it over the same seals
// with the same outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "circuit-recursion/builder/program_builder.h"
#include "circuit-recursion/circuit/recursion_system.h"
#include "circuit-recursion/gen/native_backend.h"
#include "circuit-recursion/gen/recorder.h"
#include "circuit-recursion/gen/seal_check.h"
#include "circuit-recursion/preflight/recursion_preflight.h"
#include "circuit-recursion/program/control_id.h"
#include "circuit-recursion/prove/prove_recursion.h"
#include "circuit-recursion/tests/test_programs.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix::recursion {
namespace {

// The inner program is proved at this po2 and check_seal is given the same value, so the checks
// read a seal of that size.
constexpr size_t kInnerPo2 = 11;

// A small program whose seal the checks read: it publishes two constant digests.
RecursionProgram inner_program() {
  ProgramBuilder b;
  b.read_header(1, IopLayout::kOneWord);
  b.output(b.read_body(true));
  // The second digest is seeded with 100, so its first lane holds 100. That is the value both
  // tests find in output cell 16 and at the end of the preflight output.
  RecursionProgram p = b.finish(digest_cells(b, 1), digest_cells(b, 100)).value();
  p.po2 = kInnerPo2;
  return p;
}

struct Seal {
  std::vector<uint32_t> words;
  Digest control_id;
};

const Seal& inner_seal() {
  // The seal is proved once, on first use, with the single input word 5, and is cached for every
  // test. A failed proof ends the run through fatal.
  static const Seal seal = [] {
    const HashSuite s = *hash_suite_by_name("poseidon2");
    CpuHal hal(s);
    const RecursionProgram p = inner_program();
    auto out = prove_recursion_circuit(hal, p, WordQueue(std::vector<uint32_t>{5}));
    if (!out.ok()) fatal(out.error().to_string());
    // The control id comes from the same program and hash suite, so check_seal's code_root must
    // equal it.
    return Seal{out->seal, control_id(p, s)};
  }();
  return seal;
}

std::vector<uint32_t> damaged(size_t at) {
  std::vector<uint32_t> w = inner_seal().words;
  // Adding one modulo Fp::kP keeps the word a field value yet always changes it, so each damaged
  // seal differs from the good one in exactly one word.
  w[at] = (w[at] + 1) % Fp::kP;
  return w;
}

TEST(SealCheckTest, NativeCheckAcceptsTheSealAndRejectsDamage) {
  const Seal& seal = inner_seal();
  gen::NativeBackend b(seal.words);
  const auto facts = gen::check_seal(b, recursion_circuit_def(), kInnerPo2);
  ASSERT_FALSE(b.failure().has_value()) << b.failure()->message();
  // A zero remainder means the check consumed every seal word.
  EXPECT_EQ(b.remaining(), 0u);
  EXPECT_EQ(facts.code_root, seal.control_id);
  EXPECT_EQ(facts.outputs[16][0], Fp(100));
  // Damage near the start, in the middle and near the end must each be rejected.
  for (size_t at : {size_t(3), size_t(40), seal.words.size() / 2, seal.words.size() - 5}) {
    SCOPED_TRACE(at);
    const std::vector<uint32_t> bad = damaged(at);
    gen::NativeBackend nb(bad);
    gen::check_seal(nb, recursion_circuit_def(), kInnerPo2);
    EXPECT_TRUE(nb.failure().has_value());
  }
}

RecursionProgram recorded_check() {
  ProgramBuilder b;
  gen::Recorder r(b);
  // The Recorder runs the same check_seal code, but turns its steps into builder rows instead of
  // computing values.
  const auto facts = gen::check_seal(r, recursion_circuit_def(), kInnerPo2);
  // Publish the code root and the first output.
  for (size_t i = 0; i < 8; ++i) b.output(r.cell(r.word(facts.code_root, i)));
  b.output(r.cell(facts.outputs[16]));
  return b.finish(facts.code_root.base, facts.code_root.base).value();
}

TEST(SealCheckTest, RecordedCheckRunsOverTheSealInThePreflight) {
  const Seal& seal = inner_seal();
  const auto start = std::chrono::steady_clock::now();
  const RecursionProgram program = recorded_check();
  const double gen_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("recorded check of a po2-%zu seal: %zu rows, generated in %.0f ms\n", kInnerPo2, program.rows(), gen_ms);
  RecursionPreflight pf{WordQueue(seal.words)};
  auto ok = pf.run(program.code);
  ASSERT_TRUE(ok.ok()) << ok.error().to_string();
  // The recorded program must read the whole seal, as the native check did.
  EXPECT_EQ(pf.input().size(), 0u);
  std::vector<uint32_t> expected(seal.control_id.words.begin(), seal.control_id.words.end());
  expected.push_back(100);
  EXPECT_EQ(pf.output(), expected);
  for (size_t at : {size_t(3), size_t(40), seal.words.size() / 2, seal.words.size() - 5}) {
    SCOPED_TRACE(at);
    RecursionPreflight bad{WordQueue(damaged(at))};
    // The recorded check must reject in the preflight each seal the native check rejected above.
    EXPECT_FALSE(bad.run(program.code).ok());
  }
}

}  // namespace
}  // namespace ornix::recursion
