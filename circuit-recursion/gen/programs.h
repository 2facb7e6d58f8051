// The recursion programs that check succinct receipts inside the recursion circuit: identity,
// join, resolve, union, the lifts and their work-carrying forms, generated from the seal check
// over the recorder. Each reads its input in the order its driver queues it and publishes
// (control root, claim digest).
//
// RECEIPT(r) is a receipt with its claim words; a work receipt's RECEIPT(r) is followed by
// WORK(r): nonce_min and nonce_max as 16 half-words each, the value as 4. A work-carrying
// program (WorkMode::kCarried) reads work receipts, outputs the claim's words and then the
// work's 36 words, and publishes the digest of the work claim {claim, work}; an unwrapping one
// (kUnwrapped) reads work receipts, checks their works as the carrying one does, and outputs
// and publishes the receipt claim alone.
#pragma once

#include <string>
#include <vector>

#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"

namespace ornix::recursion::gen {

enum class WorkMode { kNone, kCarried, kUnwrapped };

// Input: D8(control root); RECEIPT(r). Output words: r's 74 claim words. Publishes the root and
// r's claim digest.
Result<RecursionProgram> identity_program();
// Input: D8(control root); RECEIPT(r), WORK(r). Output words: r's 74 claim words. Publishes
// the root and the digest of r's receipt claim.
Result<RecursionProgram> unwrap_wkpr_program();
// Input: D8(control root); RECEIPT(a); RECEIPT(b). a must end in a split with no output and
// its post state must be b's pre state. Output words: the joined claim (pre and input of a,
// the rest of b). Publishes the root and the joined claim's digest. With works, a's nonce_max
// + 1 must be b's nonce_min (no 256-bit overflow); the joined work spans a's nonce_min to b's
// nonce_max with the sum of the values modulo 2^64.
Result<RecursionProgram> join_program(WorkMode mode);
// Input: D8(control root); RECEIPT(conditional); SEAL(assumption); FLAG; D16(remaining
// assumptions); D16(journal). The conditional's output must be Output(journal,
// Assumptions(head, remaining)) with head = Assumption(assumption's claim, FLAG ? 0 : its root).
// Output words: the conditional claim with output Output(journal, remaining).
// With a work receipt the work passes unchanged.
Result<RecursionProgram> resolve_program(WorkMode mode);
// Input: D8(control root); SEAL(first), FLAG; SEAL(second), FLAG. Publishes the root and the
// UnionClaim of the two assumptions.
Result<RecursionProgram> union_program();

// Input: D8(control root); the words of an RV32IM segment seal of this po2 after its version
// word. Output words: the segment's claim. Publishes the root and the claim's digest. With
// `work`, the claim is a work claim: both nonces the segment's (from its globals) and the
// value its cycle count 2^po2.
Result<RecursionProgram> lift_program(size_t po2, bool work);
inline constexpr size_t kLiftMinPo2 = 14, kLiftMaxPo2 = 24;
// "lift_rv32im_v2_<po2>.zkr", or "lift_rv32im_v2_wkpr_<po2>.zkr" for the work-carrying lift.
std::string lift_entry_name(size_t po2, bool work);

// A small program of no operation, for tests of the archive and the circuit: input D8(a
// root); it hashes the root with Poseidon2 and SHA-256 and publishes both.
Result<RecursionProgram> test_circuit_program();

struct NamedProgram {
  std::string name;  // the archive entry name
  RecursionProgram program;
};
// Every generated program, by entry name.
Result<std::vector<NamedProgram>> generate_programs();

}  // namespace ornix::recursion::gen
