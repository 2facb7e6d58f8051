/*
 * Converts a program between its stored word form and field elements, and turns raw words into a
 * field-word queue.
 */
#include "circuit-recursion/program/recursion_program.h"

#include <string>

#include "common/fatal.h"

namespace ornix::recursion {

RecursionProgram RecursionProgram::from_encoded(std::span<const uint32_t> words) {
  RecursionProgram prog;
  prog.code.reserve(words.size());
  // Fp(w) reduces each integer word modulo p.
  for (uint32_t w : words) prog.code.push_back(Fp(w));
  // The length checks run after conversion; either failure stops the process rather than returning
  // an error.
  if (prog.code.size() % kCodeSize != 0)
    fatal("assertion failed: `(left == right)`: prog.code.len() % RECURSION_CODE_SIZE\n  left: `" +
          std::to_string(prog.code.size() % kCodeSize) + "`,\n right: `0`");
  if (prog.code.size() > kCodeSize * kMaxProgramRows)
    fatal("assertion failed: prog.code.len() <= (RECURSION_CODE_SIZE * ((1 << po2) - ZK_CYCLES))");
  return prog;
}

std::vector<uint32_t> RecursionProgram::encode() const {
  std::vector<uint32_t> out;
  out.reserve(code.size());
  for (Fp f : code) out.push_back(f.as_u32());
  return out;
}

WordQueue words_to_field_queue(std::span<const uint32_t> words) {
  WordQueue q;
  // Words of p or more wrap first; the queue then holds the canonical value of the element whose
  // Montgomery word is the remainder.
  for (uint32_t w : words) q.push_back(Fp::from_raw(w % Fp::kP).as_u32());
  return q;
}

}  // namespace ornix::recursion
