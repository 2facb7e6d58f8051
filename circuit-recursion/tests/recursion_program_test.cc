// The stored form of programs, the input word layouts and the field-word queue.
#include <gtest/gtest.h>

#include <vector>

#include "circuit-recursion/program/recursion_program.h"
#include "circuit-recursion/program/recursion_prover.h"

namespace ornix::recursion {
namespace {

// Decoding takes each word modulo P, so kP reads as 0 and 0xFFFFFFFF as its remainder, while the
// stored program keeps a fixed code size of 23 and po2 18.
TEST(RecursionProgramTest, DecodesWordsModuloP) {
  std::vector<uint32_t> words(2 * kCodeSize, 5);
  words[0] = Fp::kP;
  words[1] = 0xFFFFFFFF;
  words[2] = Fp::kP - 1;
  // Forty-six words make two rows of 23.
  RecursionProgram p = RecursionProgram::from_encoded(words);
  EXPECT_EQ(p.rows(), 2u);
  EXPECT_EQ(p.code_size, 23u);
  EXPECT_EQ(p.po2, 18u);
  EXPECT_EQ(p.code[0], Fp(0));
  EXPECT_EQ(p.code[1], Fp(0xFFFFFFFFu % Fp::kP));
  EXPECT_EQ(p.code[2], Fp(Fp::kP - 1));
  EXPECT_EQ(p.code[3], Fp(5));
  // Encoding gives back the reduced words, so only the first two differ from the input.
  std::vector<uint32_t> canonical = words;
  canonical[0] = 0;
  canonical[1] = 0xFFFFFFFFu % Fp::kP;
  EXPECT_EQ(p.encode(), canonical);
  EXPECT_EQ(RecursionProgram::from_encoded({}).rows(), 0u);
}

TEST(RecursionProgramDeathTest, LengthLimits) {
  // 23 words per row times 261120 rows gives 6005760 words, the most a po2 18 proof holds.
  const size_t limit = kCodeSize * kMaxProgramRows;
  EXPECT_EQ(limit, 6005760u);
  EXPECT_EQ(RecursionProgram::from_encoded(std::vector<uint32_t>(limit)).rows(), 261120u);
  // One row past the limit aborts with exit code 101.
  EXPECT_EXIT(RecursionProgram::from_encoded(std::vector<uint32_t>(limit + kCodeSize)),
              ::testing::ExitedWithCode(101), "prog.code.len\\(\\) <= \\(RECURSION_CODE_SIZE");
  // Twenty-four words leave 1 past a whole row, and the abort message shows that remainder.
  EXPECT_EXIT(RecursionProgram::from_encoded(std::vector<uint32_t>(24)), ::testing::ExitedWithCode(101),
              "RECURSION_CODE_SIZE\n  left: `1`");
}

TEST(RecursionProgramTest, InputLayouts) {
  RecursionProver prover(RecursionProgram{}, "poseidon2");
  Digest d;
  // Each word carries i + 1 in its high half and 0x100 + i in its low half, so the two digest
  // forms can be told apart.
  for (uint32_t i = 0; i < 8; ++i) d.words[i] = (i + 1) << 16 | (0x100 + i);
  prover.add_input_digest(d, DigestForm::kWords);
  prover.add_input_digest(d, DigestForm::kHalfWords);
  const std::vector<uint32_t> seal = {9, 8, 7};
  const Digest sib[2] = {Digest{{1, 2, 3, 4, 5, 6, 7, 8}}, Digest{{11, 12, 13, 14, 15, 16, 17, 18}}};
  prover.add_seal(seal, 3, sib);
  // The queue is the words as given, then low and high halves as field values, then the seal, the
  // 3 and both sibling digests.
  std::vector<uint32_t> want(d.words.begin(), d.words.end());
  for (uint32_t i = 0; i < 8; ++i) {
    want.push_back(Fp(0x100 + i).raw());
    want.push_back(Fp(i + 1).raw());
  }
  want.insert(want.end(), seal.begin(), seal.end());
  want.push_back(Fp(3).raw());
  for (const Digest& s : sib) want.insert(want.end(), s.words.begin(), s.words.end());
  EXPECT_EQ(prover.input().to_vector(), want);
  EXPECT_EQ(prover.hashfn(), "poseidon2");
}

TEST(RecursionProgramTest, WordsToFieldQueue) {
  // Words are read as raw field words: Fp(77).raw() comes back as 77, and kP as 0.
  EXPECT_EQ(words_to_field_queue(std::vector<uint32_t>{0x0FFFFFFE, 0, Fp::kP, Fp(77).raw()}).to_vector(),
            (std::vector<uint32_t>{1, 0, 0, 77}));
}

}  // namespace
}  // namespace ornix::recursion
