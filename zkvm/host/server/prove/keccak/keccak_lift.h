// The lift of a Keccak seal: a Keccak recursion program run over the input words its caller
// composes, into a succinct receipt whose claim is the digest the recursion seal publishes.
#pragma once

#include <cstdint>
#include <span>

#include "circuit-recursion/program/recursion_program.h"
#include "common/error.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// Runs `program` under "poseidon2" over `words`, unconverted. The claim is seal words 16..31
// read as 16 half-words; the receipt carries `control_id` with its proof in the group of
// `control_ids` (at most 256) and parameters under that group's root. Not verified here.
Result<SuccinctReceipt<Unknown>> prove_keccak_lift(recursion::RecursionProgram program, const Digest& control_id,
                                                   std::span<const Digest> control_ids,
                                                   std::span<const uint32_t> words);

}  // namespace ornix
