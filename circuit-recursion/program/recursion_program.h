// A recursion program as the prover holds it: rows of 23 field elements, proved at po2 18.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "circuit-recursion/program/row_format.h"
#include "core/fp.h"
#include "core/word_queue.h"

namespace ornix::recursion {

struct RecursionProgram {
  std::vector<Fp> code;  // rows one after the other, kCodeSize elements each
  size_t code_size = kCodeSize;
  size_t po2 = kRecursionPo2;

  size_t rows() const { return code.size() / code_size; }
  std::span<const Fp> row(size_t r) const { return {code.data() + r * code_size, code_size}; }

  // Decodes the stored form: each word is an integer, reduced modulo p. A length that is not
  // whole rows, or more than kMaxProgramRows rows, is a corrupted program and stops the process.
  static RecursionProgram from_encoded(std::span<const uint32_t> words);
  // The stored form: the canonical value of every element.
  std::vector<uint32_t> encode() const;
};

// The canonical value of every word taken unchanged as a Montgomery representation.
WordQueue words_to_field_queue(std::span<const uint32_t> words);

}  // namespace ornix::recursion
