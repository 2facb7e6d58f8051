// One proving run of the built-in guest with its report.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zkvm/receipt/receipt.h"

namespace ornix {

// The guest input holds its byte count in one word.
inline constexpr uint64_t kMaxInputBytes = 0xFFFFFFFFu;

// Byte i is i mod 251.
std::vector<uint8_t> pattern_input(uint64_t count);

// Ends the process with status 1 and "input too large: " on standard error when the guest
// cannot take `bytes` input bytes.
void refuse_oversized_input(uint64_t bytes);

struct ProvedInput {
  Receipt receipt;
  std::array<uint8_t, 32> journal;     // equals the input's SHA-256 digest
  std::vector<uint32_t> receipt_words;  // receipt_to_words of the receipt
};

// Proves `input` (at most kMaxInputBytes bytes; the guest reads it as [n], one word per byte,
// then the 32 digest bytes, one word each) with the prover the environment chooses. The input
// is taken over and released once it is encoded, so only its encoded form stays in memory
// while proving. Checks the journal against the input's digest, verifies the receipt against the built-in image id and prints the seven
// report lines. A failed proof ends the process with status 1 ("PROVE FAILED: " on standard
// error); a failed check is a fatal stop.
ProvedInput prove_and_report(std::string_view label, std::vector<uint8_t> input);

}  // namespace ornix
