// Work claims: a receipt claim together with the range of work nonces its segments used and
// the amount of work they represent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "binfmt/wkpr_nonce.h"
#include "common/expected.h"
#include "core/word_queue.h"
#include "zkvm/claim/claim_errors.h"
#include "zkvm/claim/claim_words.h"
#include "zkvm/claim/receipt_claim.h"

namespace ornix {

struct Work {
  WkprNonce nonce_min;
  WkprNonce nonce_max;  // inclusive
  uint64_t value = 0;

  // "Work { nonce_min: WkprNonce { log: 0, job: 7, segment: 0 }, nonce_max: ..., value: 4 }"
  std::string debug_string() const;
  bool operator==(const Work&) const = default;
};

struct WorkClaim {
  MaybePruned<ReceiptClaim> claim;
  MaybePruned<Work> work;
  bool operator==(const WorkClaim&) const = default;
};

// The nonce as the 256-bit number N, eight words, least significant first.
std::array<uint32_t, 8> nonce_to_words(const WkprNonce& nonce);
WkprNonce nonce_from_words(const std::array<uint32_t, 8>& n);
// N as 16 half-words, least significant first.
void nonce_encode_halfwords(const WkprNonce& nonce, std::vector<uint32_t>& out);
// nonce_min and nonce_max (16 half-words each) and the value (4 half-words): the data words of
// the work's digest and its words in recursion streams.
std::vector<uint32_t> work_halfwords(const Work& work);
// "WkprNonce { log: L, job: J, segment: S }", every field in decimal.
std::string nonce_debug_string(const WkprNonce& nonce);

// tagged_struct("ornix.Work", no downs, the 36 half-words of nonce_min, nonce_max and value).
Digest digest_of(const Work& work);
inline Digest work_digest(const Work& work) { return digest_of(work); }

// tagged_struct("ornix.WorkClaim", [digest of claim, work_digest of work], no data). A pruned
// side stands in by the digest it holds.
Digest digest_of(const WorkClaim& claim);

struct WorkClaimError {
  struct NonceRangesNotContiguous {
    Work first;
    Work second;
    bool operator==(const NonceRangesNotContiguous&) const = default;
  };
  std::variant<NonceRangesNotContiguous, PrunedValueError> cause;

  std::string message() const;
  std::string debug_string() const;
  Error to_error() const { return Error(message()); }
  bool operator==(const WorkClaimError&) const = default;
};

// The claim words, then nonce_min and nonce_max (16 half-words each) and the value (4
// half-words). Later words stay queued.
Expected<WorkClaim, ClaimDecodeError> decode_work_claim_from_words(WordQueue& words);

// Claims by the receipt-claim merge, then works by their digests.
Expected<WorkClaim, MergeInequalityError> merge_work_claims(const WorkClaim& left, const WorkClaim& right);

// Claims of two consecutive receipts: the first's nonce_max + 1 (no 256-bit overflow) must be
// the second's nonce_min; values add modulo 2^64.
Expected<WorkClaim, WorkClaimError> join_work_claims(const MaybePruned<WorkClaim>& first,
                                                     const MaybePruned<WorkClaim>& second);

}  // namespace ornix
