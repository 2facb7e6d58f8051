/*
 * Builds work records from recorded half-words: it splits 36 words into a nonce range and value
 * and hashes them as tagged structs. join_work chains two ranges by checked 16-bit additions, each
 * carry taken from a 17-bit split of the sum.
 */
#include "circuit-recursion/gen/work_cells.h"

namespace ornix::recursion::gen {
namespace {

// a + b + carry_in as a half-word and the carry out, by the 17 bits of the sum.
std::pair<RecVal, RecVal> add_halves(Recorder& r, const RecVal& a, const RecVal& b, const RecVal& carry) {
  // With halves below 2^16 and a carry of 0 or 1, the sum is at most 131071, so 17 bits hold it
  // and bit 16 is the carry out. For example, 0xFFFF + 0 + 1 gives carry 1 and half 0.
  const RecVal sum = r.add(r.add(a, b), carry);
  const RecVal out = r.small_bits(sum, 17)[16];
  return {r.sub(sum, r.mul(out, r.konst(FpExt(Fp(1u << 16))))), out};
}

}  // namespace

WorkCells work_cells(std::span<const RecVal> words) {
  // Words 0 to 15 are nonce_min, 16 to 31 nonce_max, and 32 to 35 value; at least 36 words are
  // needed.
  return WorkCells{{words.begin(), words.begin() + 16}, {words.begin() + 16, words.begin() + 32},
                   {words.begin() + 32, words.begin() + 36}};
}

std::vector<RecVal> work_words(const WorkCells& work) {
  std::vector<RecVal> out(work.nonce_min);
  out.insert(out.end(), work.nonce_max.begin(), work.nonce_max.end());
  out.insert(out.end(), work.value.begin(), work.value.end());
  return out;
}

DigestCells work_digest(Recorder& r, const WorkCells& work) {
  const std::vector<RecVal> data = work_words(work);
  return tagged_struct(r, "ornix.Work", {}, data);
}

DigestCells work_claim_digest(Recorder& r, const DigestCells& claim, const DigestCells& work) {
  const DigestCells downs[] = {claim, work};
  return tagged_struct(r, "ornix.WorkClaim", downs, {});
}

WorkCells join_work(Recorder& r, const WorkCells& first, const WorkCells& second) {
  const RecVal zero = r.konst(FpExt());
  // Adding zero with an initial carry of 1 computes nonce_max + 1 half by half, and each half must
  // equal second.nonce_min.
  RecVal carry = r.konst(FpExt::one());
  for (size_t i = 0; i < 16; ++i) {
    auto [next, out] = add_halves(r, first.nonce_max[i], zero, carry);
    r.eq(next, second.nonce_min[i]);
    carry = out;
  }
  r.eq(carry, zero);  // nonce_max was the largest nonce
  WorkCells joined{first.nonce_min, second.nonce_max, {}};
  // The value carry starts at zero, and the final carry is dropped, so the sum wraps modulo 2^64.
  carry = zero;
  for (size_t i = 0; i < 4; ++i) {
    auto [half, out] = add_halves(r, first.value[i], second.value[i], carry);
    joined.value.push_back(half);
    carry = out;
  }
  return joined;
}

}  // namespace ornix::recursion::gen
