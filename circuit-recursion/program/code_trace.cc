/*
 * Lays program code out column-major for the prover: each code word gets one column of 2^po2
 * cells, zero past the last row, in a buffer named ctrl.
 */
#include "circuit-recursion/program/code_trace.h"

#include <string>
#include <vector>

#include "common/fatal.h"

namespace ornix::recursion {

CpuBuffer<Fp> code_trace(Hal& hal, const RecursionProgram& program) {
  if (program.code_size != kCodeSize) fatal("recursion row width " + std::to_string(program.code_size) + " is not 23");
  const size_t steps = size_t(1) << program.po2;
  const size_t rows = program.rows();
  if (rows > steps) fatal("recursion program of " + std::to_string(rows) + " rows exceeds " + std::to_string(steps));
  std::vector<Fp> cells(kCodeSize * steps);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < kCodeSize; ++c) cells[c * steps + r] = program.code[r * kCodeSize + c];
  return hal.elem_buffer_from_slice("ctrl", cells);
}

}  // namespace ornix::recursion
