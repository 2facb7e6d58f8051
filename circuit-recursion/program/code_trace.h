// The code group of a program: column c, row r holds code word 23 r + c; rows past the
// program are zero.
#pragma once

#include "circuit-recursion/program/recursion_program.h"
#include "zkp/hal/hal.h"

namespace ornix::recursion {

CpuBuffer<Fp> code_trace(Hal& hal, const RecursionProgram& program);

}  // namespace ornix::recursion
