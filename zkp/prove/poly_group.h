// One committed set of polynomials: their coefficients, their evaluations on the domain four
// times larger (the low-degree extension) and the Merkle tree over those evaluations.
#pragma once

#include <cstddef>

#include "zkp/hal/cpu_buffer.h"
#include "zkp/hal/hal.h"
#include "zkp/prove/merkle_tree_prover.h"

namespace ornix {

struct PolyGroup {
  CpuBuffer<Fp> coeffs;     // count blocks of size coefficients, natural order
  CpuBuffer<Fp> evaluated;  // count blocks of 4 * size evaluations, column-major
  MerkleTreeProver merkle;  // 4 * size rows, count columns
  size_t count;
  size_t size;

  // coeffs holds count polynomials of size coefficients in bit-reversed order and is taken
  // over by the group (and put into natural order).
  static PolyGroup make(Hal& hal, CpuBuffer<Fp> coeffs, size_t count, size_t size);
  // The group of a column-major trace of count columns and size rows (a power of two): each
  // column interpolated, shifted to the coset and extended. The trace is only read.
  static PolyGroup from_trace(Hal& hal, const CpuBuffer<Fp>& trace, size_t count, size_t size);
};

}  // namespace ornix
