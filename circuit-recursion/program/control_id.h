// The control id of a recursion program under a hash suite: the Merkle root of its code
// group, the 23 code columns over 2^po2 rows (zero past the program), committed as the prover
// commits it. A succinct receipt made by the program carries this id.
#pragma once

#include <cstddef>

#include "circuit-recursion/program/recursion_program.h"
#include "core/digest.h"
#include "zkp/core/hash/hash_suite.h"

namespace ornix::recursion {

Digest control_id(const RecursionProgram& program, const HashSuite& suite);

}  // namespace ornix::recursion
