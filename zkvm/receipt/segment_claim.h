// The claim an RV32IM segment seal proves, decoded from the globals at the head of the seal.
// The segment prover reads its own seals with it; the segment seal check compares it with the
// receipt's claim.
#pragma once

#include <cstdint>
#include <span>

#include "common/error.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

// The words of an RV32IM segment seal before its proof body.
namespace segment_seal {
inline constexpr uint32_t kVersion = 2;
inline constexpr size_t kGlobals = 90;
inline constexpr size_t kHeaderWords = 1 + kGlobals + 1;  // version, globals, po2
}  // namespace segment_seal

// The claim a segment seal proves, read from its globals (words 1 to 90). The caller
// guarantees at least 91 words, words 1 to 90 below p; anything else is a broken invariant.
Result<ReceiptClaim> verify_segment_seal(std::span<const uint32_t> seal);

}  // namespace ornix
