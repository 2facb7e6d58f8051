// Helpers of the Keccak circuit tests: random batches, an independent claim digest, and a
// small data buffer for running single steps.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "circuit-keccak/kernels/buffers.h"
#include "zkp/core/hash/keccak.h"
#include "zkp/core/hash/sha256.h"

namespace ornix::circuit::keccak::testing {

std::vector<KeccakLanes> random_states(size_t n, uint64_t seed);

// The claim digest of a batch, computed apart from the circuit: SHA-256 compressions from
// the initial value, without padding, over each state and its permutation, each as its
// lanes in little-endian bytes followed by 56 zero bytes.
Sha256State reference_claim(const std::vector<KeccakLanes>& states);

// A data buffer of `rows` x 1096 unset cells, with accessors for one cycle.
struct TestRows {
  explicit TestRows(size_t rows, bool strict = true);
  uint32_t& raw(size_t row, size_t col) { return cells[row + col * rows]; }
  cpu::Val get(size_t row, size_t col) { return cpu::Val::from_raw(raw(row, col)); }
  void set(size_t row, size_t col, uint32_t canonical) { raw(row, col) = cpu::Val(canonical).raw(); }
  // Bits of a 32-bit word into 32 columns.
  void set_word(size_t row, size_t col, uint32_t word);
  uint32_t word(size_t row, size_t col);  // the 32 bit cells read back as a word

  size_t rows;
  std::vector<uint32_t> cells;
  cpu::RawBuffer buf;
  cpu::MutableBufObj data;
};

}  // namespace ornix::circuit::keccak::testing
