// The word layout of a seal, computed from the circuit's shape and po2 alone: where each
// commitment, the out-of-domain values, the final FRI coefficients and every query opening
// lie. Drivers commit groups 1 (code), 2 (data), then 0 (accum).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace ornix {

struct SealSection {
  std::string name;  // e.g. "header", "top/data", "ood", "fri1/top", "final", "q3/check/path"
  size_t begin;
  size_t size;
};

struct SealLayout {
  std::vector<SealSection> sections;  // in seal order, covering the seal without gaps
  size_t total = 0;
  size_t fri_rounds = 0;
  size_t final_degree = 0;
};

// FRI rounds for a trace of 2^po2 rows: folds by 16 while the degree is above 256.
size_t fri_round_count(size_t po2);

// header_words: the words before the first commitment (any version word, the outputs, po2);
// widths: accum, code and data.
SealLayout seal_layout(size_t header_words, size_t tap_count, const std::array<size_t, 3>& widths, size_t po2);

}  // namespace ornix
