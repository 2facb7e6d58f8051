// Proves one run of a recursion program with the recursion circuit: preflight, witness
// generation, noise in the zero-knowledge rows, the code and data commitments, the
// accumulation over the drawn mix, its commitment and the STARK's final step.
#pragma once

#include <cstdint>
#include <vector>

#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"
#include "core/word_queue.h"
#include "zkp/hal/cpu_hal.h"

namespace ornix::recursion {

struct RecursionOutput {
  std::vector<uint32_t> seal;
  std::vector<uint32_t> output;  // the words the program emitted, in order
};

// Milliseconds of each stage of the last proof on this thread: preflight, witgen, commit
// (code and data), accum, finalize.
struct RecursionProveTimes {
  double preflight = 0, witgen = 0, commit = 0, accum = 0, finalize = 0;
};
const RecursionProveTimes& last_recursion_prove_times();

// The program's po2 sets the trace size; its rows must leave the 1024 noise rows free.
Result<RecursionOutput> prove_recursion_circuit(CpuHal& hal, const RecursionProgram& program, WordQueue input);

}  // namespace ornix::recursion
