/*
 * Derives a program's control id: it builds the code trace on a CPU HAL for the suite, commits it
 * as a polynomial group over 2^po2 rows, and returns the Merkle root.
 */
#include "circuit-recursion/program/control_id.h"

#include <vector>

#include "circuit-recursion/program/code_trace.h"
#include "zkp/hal/cpu_hal.h"
#include "zkp/prove/poly_group.h"

namespace ornix::recursion {

Digest control_id(const RecursionProgram& program, const HashSuite& suite) {
  CpuHal hal(suite);
  const size_t steps = size_t(1) << program.po2;
  CpuBuffer<Fp> code = code_trace(hal, program);
  PolyGroup group = PolyGroup::from_trace(hal, code, program.code_size, steps);
  return group.merkle.root();
}

}  // namespace ornix::recursion
