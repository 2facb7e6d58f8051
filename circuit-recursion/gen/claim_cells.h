// Claim digests computed inside a recursion program. A digest is 8 values (lo, hi) of its
// words, as SHA-256 leaves it; a claim is the 74 words of its recursion encoding.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "circuit-recursion/gen/recorder.h"

namespace ornix::recursion::gen {

using DigestCells = std::array<RecVal, 8>;

inline constexpr size_t kClaimWordCount = 74;

// The digest of 16 half-words, low half first.
DigestCells digest_from_halves(Recorder& r, std::span<const RecVal> halves);
// The 16 half-words of a digest, low half first.
std::vector<RecVal> halves_of(Recorder& r, const DigestCells& d);
// tagged_struct(tag, downs, data): SHA-256 over SHA-256(tag), the downs, the data words (each
// (lo, hi)) and the 16-bit count of downs.
DigestCells tagged_struct(Recorder& r, std::string_view tag, std::span<const DigestCells> downs,
                          std::span<const RecVal> data);
// The (lo, hi) value of a word below p: lo from a bit mask, hi from the rest. SHA-256 holds
// both below 2^16; the caller ties the split to a digest it checks.
RecVal word_halves(Recorder& r, const RecVal& v);

// The (lo, hi) value of the canonical integer of a base element, by its bits.
RecVal canonical_halves(Recorder& r, const RecVal& v);

// The parts of a claim read from its 74 words.
struct ClaimCells {
  std::vector<RecVal> words;  // the 74 words
  DigestCells input, pre_root, post_root, output;
  RecVal pre_pc, post_pc, sys_exit, user_exit;
};
ClaimCells claim_cells(Recorder& r, std::vector<RecVal> words);
DigestCells system_state_digest(Recorder& r, const DigestCells& root, const RecVal& pc);
// ReceiptClaim digest of the parts, with the state digests given.
DigestCells receipt_claim_digest(Recorder& r, const DigestCells& input, const DigestCells& pre,
                                 const DigestCells& post, const DigestCells& output, const RecVal& sys,
                                 const RecVal& user);
// Eight consecutive cells of a digest, for publishing.
Cell digest_block(Recorder& r, const DigestCells& d);

}  // namespace ornix::recursion::gen
