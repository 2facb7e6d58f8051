/*
 * Tests work claims, which pair a receipt claim with a Work record holding a nonce range and a
 * 64-bit value. Nonces are encoded as sixteen 16-bit half-words, and Work and WorkClaim hash as
 * tagged structs. decode_work_claim_from_words reads a claim's words followed by the two nonces
 * and the value. Merging compares pruned and value sides by digest. Joining needs both sides as
 * values and a second range that starts right after the first ends, and it adds the values modulo
 * 2^64.
 */
#include "zkvm/claim/work_claim.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "zkp/core/hash/tagged_struct.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;

// Sets only log[0], job and segment, leaving the rest of log at the nonce's default.
WkprNonce nonce(uint64_t job, uint32_t segment, uint32_t log0 = 0) {
  WkprNonce n;
  n.log[0] = log0;
  n.job = job;
  n.segment = segment;
  return n;
}

// Builds a WorkClaim with both sides as values, using rich_claim unless a claim is given.
WorkClaim work_claim(Work work, ReceiptClaim claim = testing::rich_claim()) {
  return WorkClaim{MaybePruned<ReceiptClaim>::from_value(std::move(claim)), MaybePruned<Work>::from_value(work)};
}

TEST(WorkNonce, HalfWordsAndDebugText) {
  std::vector<uint32_t> w;
  nonce_encode_halfwords(nonce(0, 0xFFFFFFFF), w);
  std::vector<uint32_t> expected(16, 0);
  // Segment fills the first two half-words, so 0xFFFFFFFF gives 0xFFFF in words 0 and 1. log[0] =
  // 1 lands in word 6, after the segment's two half-words and the job's four.
  expected[0] = expected[1] = 0xFFFF;
  EXPECT_EQ(w, expected);
  w.clear();
  nonce_encode_halfwords(nonce(0, 0, 1), w);
  expected.assign(16, 0);
  expected[6] = 1;
  EXPECT_EQ(w, expected);

  EXPECT_EQ(nonce_debug_string(nonce(7, 3)), "WkprNonce { log: 0, job: 7, segment: 3 }");
  WkprNonce big;
  big.log = {0, 0, 0, 0, 0x80000000};  // 2^159
  // log prints as one integer with log[0] least significant, so 0x80000000 in log[4] is 2^31 times
  // 2^128.
  EXPECT_EQ(nonce_debug_string(big),
            "WkprNonce { log: 730750818665451459101842416358141509827966271488, job: 0, segment: 0 }");
  EXPECT_EQ((Work{nonce(7, 0), nonce(7, 3), 4}).debug_string(),
            "Work { nonce_min: WkprNonce { log: 0, job: 7, segment: 0 }, nonce_max: WkprNonce { log: 0, job: 7, "
            "segment: 3 }, value: 4 }");
}

TEST(WorkDigest, ThirtySixDataWordsNoDowns) {
  const Work work{nonce(0x100000002, 3), nonce(5, 6, 7), 0x0001000200030004};
  std::vector<uint32_t> data;
  nonce_encode_halfwords(work.nonce_min, data);
  nonce_encode_halfwords(work.nonce_max, data);
  // The value 0x0001000200030004 splits into half-words, low first: 4, 3, 2, 1. That gives 16 + 16
  // + 4 = 36 data words and no downs.
  data.insert(data.end(), {4, 3, 2, 1});
  ASSERT_EQ(data.size(), 36u);
  EXPECT_EQ(work_digest(work), tagged_struct("ornix.Work", {}, data));
}

// SHA-256 of the tagged layout, written out byte by byte: SHA-256(tag), the two downs, no
// data, the down count 2 as a 16-bit little-endian number.
Digest work_claim_digest_by_hand(const Digest& claim, const Digest& work) {
  const std::string tag = "ornix.WorkClaim";
  std::vector<uint8_t> msg(32);
  // The message starts with the 32-byte SHA-256 of the tag, computed here independently of
  // tagged_struct.
  SHA256(reinterpret_cast<const uint8_t*>(tag.data()), tag.size(), msg.data());
  for (const Digest& d : {claim, work}) {
    const auto b = d.bytes();
    msg.insert(msg.end(), b.begin(), b.end());
  }
  msg.push_back(2);
  msg.push_back(0);
  std::array<uint8_t, 32> out;
  SHA256(msg.data(), msg.size(), out.data());
  return Digest::from_bytes(out);
}

TEST(WorkClaimDigest, TaggedClaimAndWorkDigestsWithPrunedSidesByTheirDigests) {
  const ReceiptClaim claim = testing::rich_claim();
  const Work work{nonce(7, 0), nonce(7, 3), 65536};
  const WorkClaim whole = work_claim(work, claim);
  const Digest expected = work_claim_digest_by_hand(digest_of(claim), work_digest(work));
  EXPECT_EQ(digest_of(whole), expected);
  const WorkClaim pruned{MaybePruned<ReceiptClaim>::from_digest(digest_of(claim)),
                         MaybePruned<Work>::from_digest(work_digest(work))};
  EXPECT_EQ(digest_of(pruned), expected);
  EXPECT_EQ(digest_of(MaybePruned<WorkClaim>::from_value(whole)), expected);
  // A pruned WorkClaim's digest is the stored digest itself.
  EXPECT_EQ(digest_of(MaybePruned<WorkClaim>::from_digest(digest_of_byte(9))), digest_of_byte(9));
  // Each part enters: another work or another claim changes the digest.
  EXPECT_NE(digest_of(work_claim(Work{nonce(7, 0), nonce(7, 3), 65537}, claim)), expected);
  EXPECT_NE(digest_of(work_claim(work, testing::split_claim(testing::state_value(0x100, 1), 2))), expected);
}

TEST(WorkClaimWords, DecodesClaimNoncesAndValue) {
  std::vector<uint32_t> words;
  ReceiptClaim claim{testing::state_value(1, 1), testing::state_value(2, 2), ExitCode::system_split(), absent_input(),
                     absent_output()};
  // The claim takes 74 words here, so the offsets 74 + k below point into the nonces and the value
  // that follow it.
  ASSERT_TRUE(encode_claim_to_words(claim, words).ok());
  nonce_encode_halfwords(nonce(7, 0), words);
  nonce_encode_halfwords(nonce(7, 3), words);
  // The value is four half-words, low first, giving 4 + 2^48. The trailing 42 is not part of the
  // work claim.
  words.insert(words.end(), {4, 0, 0, 1, 42});
  WordQueue q(words);
  auto r = decode_work_claim_from_words(q);
  ASSERT_TRUE(r.ok()) << r.error().debug_string();
  EXPECT_EQ(*r->work.value_if(), (Work{nonce(7, 0), nonce(7, 3), 4 + (uint64_t{1} << 48)}));
  // Only the trailing 42 remains, so the decoder consumes exactly its own words.
  EXPECT_EQ(q.size(), 1u);

  auto fails = [&](std::vector<uint32_t> w) {
    WordQueue wq(w);
    auto e = decode_work_claim_from_words(wq);
    return e.ok() ? std::string("ok") : e.error().debug_string();
  };
  auto edited = words;
  // A half-word slot above 0xFFFF inside nonce_min is out of range.
  edited[74 + 3] = 0x10000;
  EXPECT_EQ(fails(edited), "Decode(OutOfRange)");
  edited = words;
  // The same holds for the value's second half-word.
  edited[74 + 32 + 1] = 0x10000;
  EXPECT_EQ(fails(edited), "Decode(OutOfRange)");
  // Cutting inside the value, or (at 80 words) inside nonce_min, ends the stream early.
  EXPECT_EQ(fails(std::vector<uint32_t>(words.begin(), words.begin() + 74 + 32 + 3)), "Decode(EndOfStream)");
  EXPECT_EQ(fails(std::vector<uint32_t>(words.begin(), words.begin() + 80)), "Decode(EndOfStream)");
}

TEST(WorkClaimMerge, WorksCompareByDigest) {
  const Work u{nonce(1, 0), nonce(1, 9), 10};
  const Work v{nonce(1, 0), nonce(1, 9), 11};
  WorkClaim value = work_claim(u);
  WorkClaim pruned = value;
  // Pruned work with the matching digest merges with the value, and the result keeps the value.
  pruned.work = MaybePruned<Work>::from_digest(work_digest(u));
  auto m = merge_work_claims(pruned, value);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(*m, value);
  auto differ = merge_work_claims(value, work_claim(v));
  ASSERT_FALSE(differ.ok());
  // Unequal works are reported by their two digests, first side first.
  EXPECT_EQ(differ.error(), (MergeInequalityError{work_digest(u), work_digest(v)}));
  // The claims are merged first, and their error wins.
  ReceiptClaim other = testing::rich_claim();
  other.exit_code = ExitCode::halted(1);
  auto claims = merge_work_claims(value, work_claim(v, other));
  ASSERT_FALSE(claims.ok());
  EXPECT_EQ(claims.error(), (MergeInequalityError{digest_of(testing::rich_claim()), digest_of(other)}));
}

TEST(WorkClaimJoin, ContiguousRanges) {
  // Segment 0xFFFFFFFF of job 7 is followed by segment 0 of job 8, so the ranges touch, and 5 +
  // UINT64_MAX wraps to 4.
  const Work first{nonce(7, 0), nonce(7, 0xFFFFFFFF), 5};
  const Work second{nonce(8, 0), nonce(8, 2), UINT64_MAX};
  auto joined = join_work_claims(MaybePruned<WorkClaim>::from_value(work_claim(first)),
                                 MaybePruned<WorkClaim>::from_value(work_claim(second)));
  ASSERT_TRUE(joined.ok()) << joined.error().message();
  EXPECT_EQ(*joined->work.value_if(), (Work{nonce(7, 0), nonce(8, 2), 4}));  // values wrap modulo 2^64

  // Starts at segment 1, skipping segment 0 of job 8.
  const Work gap{nonce(8, 1), nonce(8, 2), 1};
  auto apart = join_work_claims(MaybePruned<WorkClaim>::from_value(work_claim(first)),
                                MaybePruned<WorkClaim>::from_value(work_claim(gap)));
  ASSERT_FALSE(apart.ok());
  EXPECT_EQ(apart.error().message(),
            "work nonce ranges are not contiguous: (WkprNonce { log: 0, job: 7, segment: 0 }, WkprNonce { log: 0, "
            "job: 7, segment: 4294967295 }) and (WkprNonce { log: 0, job: 8, segment: 1 }. WkprNonce { log: 0, job: 8, "
            "segment: 2 })");
  EXPECT_EQ(apart.error().debug_string(),
            "NonceRangesNotContiguous((" + first.debug_string() + ", " + gap.debug_string() + "))");

  // A range ending at the largest nonce cannot be followed.
  WkprNonce top;
  top.log.fill(0xFFFFFFFF);
  top.job = UINT64_MAX;
  top.segment = 0xFFFFFFFF;
  auto overflow = join_work_claims(MaybePruned<WorkClaim>::from_value(work_claim(Work{nonce(0, 0), top, 1})),
                                   MaybePruned<WorkClaim>::from_value(work_claim(Work{WkprNonce{}, nonce(0, 1), 1})));
  ASSERT_FALSE(overflow.ok());
  // No successor of top exists, and the error's cause holds its first alternative.
  EXPECT_EQ(overflow.error().cause.index(), 0u);

  // Joining needs values; with both sides pruned, the error names the first side's digest.
  auto pruned = join_work_claims(MaybePruned<WorkClaim>::from_digest(digest_of_byte(1)),
                                 MaybePruned<WorkClaim>::from_digest(digest_of_byte(2)));
  ASSERT_FALSE(pruned.ok());
  EXPECT_EQ(pruned.error().message(), "value is pruned: " + digest_of_byte(1).to_hex());
  EXPECT_EQ(pruned.error().debug_string(), "PrunedValue(PrunedValueError(Digest(" + digest_of_byte(1).to_hex() + ")))");

  // A claim given as a value can still hold pruned work, which is reported by that work's digest.
  WorkClaim pruned_work = work_claim(second);
  pruned_work.work = MaybePruned<Work>::from_digest(digest_of_byte(3));
  auto work = join_work_claims(MaybePruned<WorkClaim>::from_value(work_claim(first)),
                               MaybePruned<WorkClaim>::from_value(pruned_work));
  ASSERT_FALSE(work.ok());
  EXPECT_EQ(work.error().message(), "value is pruned: " + digest_of_byte(3).to_hex());
}

}  // namespace
}  // namespace ornix
