/*
 * Encodes, digests, decodes, merges and joins work claims. A work's nonces are laid out as eight
 * 32-bit words, then split into half-words. Those 36 half-words are both the digest data and the
 * stream layout that decode_work_claim_from_words reads back. Merging reconciles two views of the
 * same claim where either side may be pruned. Joining concatenates two consecutive claims,
 * requiring the first nonce range to end just before the second begins, and adds their work
 * values.
 */
#include "zkvm/claim/work_claim.h"

#include <algorithm>

#include "zkp/core/hash/tagged_struct.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_merge.h"

namespace ornix {

std::array<uint32_t, 8> nonce_to_words(const WkprNonce& n) {
  // Word order is segment, job low half, job high half, then log[0] to log[4]. For example, job
  // 0x0000000500000007 gives 7 as word 1 and 5 as word 2.
  return {n.segment, uint32_t(n.job), uint32_t(n.job >> 32), n.log[0], n.log[1], n.log[2], n.log[3], n.log[4]};
}

WkprNonce nonce_from_words(const std::array<uint32_t, 8>& w) {
  WkprNonce n;
  n.segment = w[0];
  n.job = uint64_t(w[1]) | uint64_t(w[2]) << 32;
  // Words 3 to 7 fill log[0] to log[4] in order, which inverts nonce_to_words.
  std::copy(w.begin() + 3, w.end(), n.log.begin());
  return n;
}

void nonce_encode_halfwords(const WkprNonce& nonce, std::vector<uint32_t>& out) {
  for (uint32_t w : nonce_to_words(nonce)) {
    // The low half comes first: 0x00020001 yields 1, then 2.
    out.push_back(w & 0xFFFF);
    out.push_back(w >> 16);
  }
}

std::string nonce_debug_string(const WkprNonce& nonce) {
  // The 160-bit log in decimal, by repeated division of its five words.
  std::array<uint32_t, 5> v = nonce.log;
  std::string digits;
  bool nonzero = true;
  // Each pass divides the whole number by 10, from the top word down, carrying each remainder into
  // the next lower word. The final remainder is the next lowest digit. A zero log still runs one
  // pass and yields "0". For example, log[0] = 123 yields 3, 2, 1, which are reversed to "123".
  while (nonzero) {
    uint64_t rem = 0;
    nonzero = false;
    for (size_t i = v.size(); i-- > 0;) {
      uint64_t cur = rem << 32 | v[i];
      v[i] = uint32_t(cur / 10);
      rem = cur % 10;
      nonzero |= v[i] != 0;
    }
    digits.push_back(char('0' + rem));
  }
  std::reverse(digits.begin(), digits.end());
  return "WkprNonce { log: " + digits + ", job: " + std::to_string(nonce.job) +
         ", segment: " + std::to_string(nonce.segment) + " }";
}

std::string Work::debug_string() const {
  return "Work { nonce_min: " + nonce_debug_string(nonce_min) + ", nonce_max: " + nonce_debug_string(nonce_max) +
         ", value: " + std::to_string(value) + " }";
}

std::vector<uint32_t> work_halfwords(const Work& work) {
  std::vector<uint32_t> data;
  data.reserve(36);
  nonce_encode_halfwords(work.nonce_min, data);
  nonce_encode_halfwords(work.nonce_max, data);
  // The value is split into four 16-bit pieces, least significant first, for 16 + 16 + 4 = 36
  // half-words in all.
  for (int i = 0; i < 4; ++i) data.push_back(uint32_t(work.value >> (16 * i)) & 0xFFFF);
  return data;
}

Digest digest_of(const Work& work) { return tagged_struct("ornix.Work", {}, work_halfwords(work)); }

// Our own choice: the work claim's digest follows the tag rule of every other claim type, its
// two parts as downs in declared order. The work-carrying recursion programs publish exactly
// this digest (circuit-recursion/gen/work_cells.cc computes it inside the circuit).
Digest digest_of(const WorkClaim& claim) {
  const Digest downs[] = {digest_of(claim.claim), digest_of(claim.work)};
  return tagged_struct("ornix.WorkClaim", downs, {});
}

std::string WorkClaimError::message() const {
  if (auto* p = std::get_if<PrunedValueError>(&cause)) return p->message();
  const auto& n = std::get<NonceRangesNotContiguous>(cause);
  return "work nonce ranges are not contiguous: (" + nonce_debug_string(n.first.nonce_min) + ", " +
         nonce_debug_string(n.first.nonce_max) + ") and (" + nonce_debug_string(n.second.nonce_min) + ". " +
         nonce_debug_string(n.second.nonce_max) + ")";
}

std::string WorkClaimError::debug_string() const {
  if (auto* p = std::get_if<PrunedValueError>(&cause)) return "PrunedValue(" + p->debug_string() + ")";
  const auto& n = std::get<NonceRangesNotContiguous>(cause);
  return "NonceRangesNotContiguous((" + n.first.debug_string() + ", " + n.second.debug_string() + "))";
}

Expected<WorkClaim, ClaimDecodeError> decode_work_claim_from_words(WordQueue& words) {
  auto claim = decode_claim_from_words(words);
  if (!claim) return std::move(claim).error();
  auto nonce_min = wkpr_value_decode(words);
  if (!nonce_min) return ClaimDecodeError{nonce_min.error()};
  auto nonce_max = wkpr_value_decode(words);
  if (!nonce_max) return ClaimDecodeError{nonce_max.error()};
  // Each of the four value half-words must fit in 16 bits; a larger word would overlap the bits of
  // the next piece.
  if (words.size() < 4) return ClaimDecodeError{DecodeError::EndOfStream};
  uint32_t h[4];
  words.pop_front(4, h);
  uint64_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (h[i] > 0xFFFF) return ClaimDecodeError{DecodeError::OutOfRange};
    value |= uint64_t(h[i]) << (16 * i);
  }
  return WorkClaim{MaybePruned<ReceiptClaim>::from_value(std::move(claim).value()),
                   MaybePruned<Work>::from_value(Work{nonce_min.value(), nonce_max.value(), value})};
}

Expected<WorkClaim, MergeInequalityError> merge_work_claims(const WorkClaim& left, const WorkClaim& right) {
  auto claim = merge(left.claim, right.claim);
  if (!claim) return std::move(claim).error();
  const Digest* a = left.work.pruned_if();
  const Digest* b = right.work.pruned_if();
  MaybePruned<Work> work = left.work;
  if (a && b) {
    // When both sides are pruned, their digests must agree, and the left digest is kept.
    if (*a != *b) return MergeInequalityError{*a, *b};
  } else if (a) {
    // When only the left is pruned, the right value must hash to the left's digest, and that value
    // then replaces it. The result thus keeps whichever side holds a value.
    Digest d = work_digest(*right.work.value_if());
    if (d != *a) return MergeInequalityError{*a, d};
    work = right.work;
  } else if (b) {
    Digest d = work_digest(*left.work.value_if());
    if (d != *b) return MergeInequalityError{d, *b};
  } else if (!(*left.work.value_if() == *right.work.value_if())) {
    return MergeInequalityError{work_digest(*left.work.value_if()), work_digest(*right.work.value_if())};
  }
  return WorkClaim{std::move(claim).value(), std::move(work)};
}

Expected<WorkClaim, WorkClaimError> join_work_claims(const MaybePruned<WorkClaim>& first,
                                                     const MaybePruned<WorkClaim>& second) {
  auto pruned = [](const Digest& d) { return WorkClaimError{PrunedValueError{d}}; };
  if (const Digest* d = first.pruned_if()) return pruned(*d);
  if (const Digest* d = second.pruned_if()) return pruned(*d);
  const WorkClaim& a = *first.value_if();
  const WorkClaim& b = *second.value_if();
  auto claim = join_claims(a.claim, b.claim);
  if (!claim) return WorkClaimError{claim.error()};
  // The receipt claims are joined before the works are checked for pruning, so an error from
  // joining the claims is reported first.
  if (const Digest* d = a.work.pruned_if()) return pruned(*d);
  if (const Digest* d = b.work.pruned_if()) return pruned(*d);
  const Work& wa = *a.work.value_if();
  const Work& wb = *b.work.value_if();

  // nonce_max + 1 as a 256-bit number; a carry out of the top word is an overflow.
  std::array<uint32_t, 8> next = nonce_to_words(wa.nonce_max);
  bool carry = true;
  for (uint32_t& w : next) {
    if (!carry) break;
    // Incrementing ripples upward while a word wraps to 0. For example, words (0xFFFFFFFF, 5, ...)
    // become (0, 6, ...). If all eight words wrap, carry stays true and the join fails.
    carry = ++w == 0;
  }
  if (carry || next != nonce_to_words(wb.nonce_min))
    return WorkClaimError{WorkClaimError::NonceRangesNotContiguous{wa, wb}};
  return WorkClaim{MaybePruned<ReceiptClaim>::from_value(std::move(claim).value()),
                   MaybePruned<Work>::from_value(Work{wa.nonce_min, wb.nonce_max, wa.value + wb.value})};
}

}  // namespace ornix
