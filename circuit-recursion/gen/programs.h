// The recursion programs that check succinct receipts inside the recursion circuit: identity,
// join, resolve and union, generated from the seal check over the recorder. Each reads its
// input in the order its driver queues it and publishes (control root, claim digest).
#pragma once

#include <string>
#include <vector>

#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"

namespace ornix::recursion::gen {

// Input: D8(control root); RECEIPT(r). Output words: r's 74 claim words. Publishes the root and
// r's claim digest.
Result<RecursionProgram> identity_program();
// Input: D8(control root); RECEIPT(a); RECEIPT(b). a must end in a split with no output and
// its post state must be b's pre state. Output words: the joined claim (pre and input of a,
// the rest of b). Publishes the root and the joined claim's digest.
Result<RecursionProgram> join_program();
// Input: D8(control root); RECEIPT(conditional); SEAL(assumption); FLAG; D16(remaining
// assumptions); D16(journal). The conditional's output must be Output(journal,
// Assumptions(head, remaining)) with head = Assumption(assumption's claim, FLAG ? 0 : its root).
// Output words: the conditional claim with output Output(journal, remaining).
Result<RecursionProgram> resolve_program();
// Input: D8(control root); SEAL(first), FLAG; SEAL(second), FLAG. Publishes the root and the
// UnionClaim of the two assumptions.
Result<RecursionProgram> union_program();

// Input: D8(control root); the words of an RV32IM segment seal of this po2 after its version
// word. Output words: the segment's claim. Publishes the root and the claim's digest.
Result<RecursionProgram> lift_program(size_t po2);
inline constexpr size_t kLiftMinPo2 = 14, kLiftMaxPo2 = 24;

struct NamedProgram {
  std::string name;  // the archive entry name
  RecursionProgram program;
};
// Every generated program, by entry name.
Result<std::vector<NamedProgram>> generate_programs();

}  // namespace ornix::recursion::gen
