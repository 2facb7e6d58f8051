// One run of a recursion program: the program, the hash suite of its proof and the input
// words it reads, appended in the order the program reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "circuit-recursion/program/recursion_program.h"
#include "core/digest.h"
#include "common/error.h"
#include "core/word_queue.h"

namespace ornix::recursion {

struct RecursionOutput;

enum class DigestForm {
  kWords,      // the 8 words unchanged (control roots, inclusion-proof siblings)
  kHalfWords,  // 16 half-words, low then high of each word, as Montgomery words (claim digests)
};

class RecursionProver {
 public:
  RecursionProver(RecursionProgram program, std::string_view hashfn)
      : program_(std::move(program)), hashfn_(hashfn) {}

  void add_input_digest(const Digest& d, DigestForm form);
  // The seal words unchanged, the inclusion proof's index as an integer, then its digests.
  void add_seal(std::span<const uint32_t> seal, uint32_t index, std::span<const Digest> digests);
  void add_words(std::span<const uint32_t> words);

  // Proves the program over a copy of the input under the hash suite "poseidon2",
  // "poseidon_254" or "sha-256"; any other name fails with "Unsupported hashfn: <name>".
  // The prover is left unchanged, so a run can be repeated.
  Result<RecursionOutput> run() const;

  const RecursionProgram& program() const { return program_; }
  const std::string& hashfn() const { return hashfn_; }
  const WordQueue& input() const { return input_; }

 private:
  RecursionProgram program_;
  std::string hashfn_;
  WordQueue input_;
};

}  // namespace ornix::recursion
