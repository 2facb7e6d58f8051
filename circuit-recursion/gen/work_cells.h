// Work records inside a recursion program: the nonce range and value a work-carrying receipt
// claims, their digest, the work claim's digest, and the join of two consecutive ranges.
#pragma once

#include <span>
#include <vector>

#include "circuit-recursion/gen/claim_cells.h"

namespace ornix::recursion::gen {

// nonce_min and nonce_max as 16 half-words each, value as 4, least significant first.
inline constexpr size_t kWorkWordCount = 36;

struct WorkCells {
  std::vector<RecVal> nonce_min, nonce_max, value;
};
WorkCells work_cells(std::span<const RecVal> words);  // the 36 words in that order
std::vector<RecVal> work_words(const WorkCells& work);

// tagged_struct("ornix.Work", no downs, the 36 half-words as data words). Hashing holds every
// half-word below 2^16.
DigestCells work_digest(Recorder& r, const WorkCells& work);
// tagged_struct("ornix.WorkClaim", [claim, work]), as the host computes it.
DigestCells work_claim_digest(Recorder& r, const DigestCells& claim, const DigestCells& work);

// The work of two consecutive receipts: first.nonce_max + 1 must be second.nonce_min as
// 256-bit numbers, without overflow; the values add modulo 2^64. The half-words must be below
// 2^16 (the caller has hashed them).
WorkCells join_work(Recorder& r, const WorkCells& first, const WorkCells& second);

}  // namespace ornix::recursion::gen
