/*
 * Out-of-line failure paths for WitnessExec: each stops the process with a check text that names
 * the offending cell number.
 */
#include "circuit-recursion/kernels/witness_exec.h"

#include <string>

#include "common/fatal.h"

namespace ornix::recursion {

void fail_unset_read(size_t cell) { fatal("x" + std::to_string(cell) + " != Fp::invalid()"); }

void fail_rewrite(size_t cell) { fatal("reg == Fp::invalid() || reg == x" + std::to_string(cell)); }

}  // namespace ornix::recursion
