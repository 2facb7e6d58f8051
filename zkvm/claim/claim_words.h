// A claim as the word stream that recursion programs read and emit (74 words).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "binfmt/decode_error.h"
#include "common/expected.h"
#include "core/fp.h"
#include "core/word_queue.h"
#include "zkvm/claim/claim_errors.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

inline constexpr size_t kClaimWords = 74;

// The error of reading a claim from recursion words.
struct ClaimDecodeError {
  std::variant<InvalidExitCodeError, DecodeError> cause;

  bool is_invalid_exit_code() const { return cause.index() == 0; }
  // "invalid exit code pair (s, u)", or the decode error's display text.
  std::string message() const;
  // "InvalidExitCode(InvalidExitCodeError(s, u))" or "Decode(EndOfStream)".
  std::string debug_string() const;
  Error to_error() const { return Error(message()); }
  bool operator==(const ClaimDecodeError&) const = default;
};

// Input digest (16 half-words), pre and post states (20 words each), the exit word pair and
// the output digest (16 half-words). A pruned pre or post fails; `out` may then hold a prefix.
Expected<void, PrunedValueError> encode_claim_to_words(const ReceiptClaim& claim, std::vector<uint32_t>& out);

// Reads the same 74 words back: pre and post as values, input and output pruned to their
// digests. Later words stay in the queue.
Expected<ReceiptClaim, ClaimDecodeError> decode_claim_from_words(WordQueue& words);

// The claim of a succinct receipt as recursion-program input: its 74 words, each reduced
// modulo p, appended as field elements. A pruned claim or part fails.
Expected<void, PrunedValueError> append_claim_as_program_input(const MaybePruned<ReceiptClaim>& claim,
                                                               std::vector<Fp>& input);

}  // namespace ornix
