// The local pipeline's whole runs: the built-in guest over 8000 bytes at segment po2 16 proves
// into a composite receipt of several segments that verifies without dev mode, and every change
// of its journal, claims, seals, segment order or segment count is refused; segments of po2 14
// to 20 prove and verify (every other po2, to keep the proving group short).
#include <gtest/gtest.h>

#include <string>

#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/segment_seal_check.h"
#include "zkvm/tests/local_prove_fixture.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;
using testing::builtin_guest_image_id;
using testing::pattern_bytes;
using testing::prove_guest;

// std::get throws if the receipt is not composite; the change cases below run only after the test
// has asserted that it is.
CompositeReceipt& composite_of(Receipt& r) { return std::get<CompositeReceipt>(r.inner.kind); }

TEST(LocalProveRun, CompositeReceiptVerifiesAndRefusesEveryChange) {
  // Removes ORNIX_DEV_MODE from the environment, so the outcome does not depend on how the process
  // was started.
  unsetenv("ORNIX_DEV_MODE");
  Result<ProveInfo> proved = prove_guest(pattern_bytes(8000), 16);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  const Receipt& good = proved->receipt;
  ASSERT_TRUE(std::holds_alternative<CompositeReceipt>(good.inner.kind));
  const CompositeReceipt& c = std::get<CompositeReceipt>(good.inner.kind);
  // At least two segments are needed, because the seal, swap and repeat cases below index
  // segments[1].
  ASSERT_GE(c.segments.size(), 2u);
  EXPECT_EQ(proved->stats.segments, c.segments.size());
  EXPECT_EQ(good.metadata.verifier_parameters, c.verifier_parameters);
  for (size_t i = 0; i < c.segments.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.segments[i].index, i);
    // Word 91 of each seal is compared only against the limit of 16, since a segment may be proved
    // at a po2 below the limit.
    EXPECT_LE(c.segments[i].seal[91], 16u);
    // Every segment but the last ends in a system split, and only the last one halts with code 0.
    EXPECT_EQ(c.segments[i].claim.exit_code, i + 1 == c.segments.size() ? ExitCode::halted(0) : ExitCode::system_split());
  }
  // The journal: the SHA-256 of the input, one word per byte.
  const Digest input_digest = sha256_hash_bytes(pattern_bytes(8000));
  // 32 digest bytes, each widened to a 4-byte word, give 128 bytes; only the first byte of each
  // word is compared with the digest.
  ASSERT_EQ(good.journal.bytes.size(), 128u);
  for (size_t k = 0; k < 32; ++k) EXPECT_EQ(good.journal.bytes[4 * k], input_digest.bytes()[k]);
  const Digest image_id = builtin_guest_image_id();
  ASSERT_TRUE(verify_receipt(good, image_id).ok());

  struct Case {
    const char* name;
    void (*change)(Receipt&);
  };
  // Each case edits its own copy of the good receipt, and verification must fail whatever the
  // error is.
  const Case cases[] = {
      {"journal-byte", [](Receipt& r) { r.journal.bytes[0] ^= 1; }},
      {"journal-longer", [](Receipt& r) { r.journal.bytes.push_back(0); }},
      {"claim-pre-root", [](Receipt& r) { composite_of(r).segments[0].claim.pre.value_if()->merkle_root.words[0] ^= 1; }},
      {"claim-exit-code", [](Receipt& r) { composite_of(r).segments.back().claim.exit_code = ExitCode::paused(0); }},
      {"claim-output", [](Receipt& r) { composite_of(r).segments[0].claim.output = composite_of(r).segments.back().claim.output; }},
      {"seal-global", [](Receipt& r) { composite_of(r).segments[1].seal[1 + 40] ^= 1; }},
      {"seal-middle", [](Receipt& r) {
         auto& seal = composite_of(r).segments[1].seal;
         // Changes a word in the middle of segment 1's seal, well past its leading words.
         seal[seal.size() / 2] ^= 1;
       }},
      {"seal-last-word", [](Receipt& r) { composite_of(r).segments.back().seal.back() ^= 1; }},
      {"seals-swapped", [](Receipt& r) { std::swap(composite_of(r).segments[0].seal, composite_of(r).segments[1].seal); }},
      {"segments-swapped", [](Receipt& r) { std::swap(composite_of(r).segments[0], composite_of(r).segments[1]); }},
      {"segment-dropped-first", [](Receipt& r) { composite_of(r).segments.erase(composite_of(r).segments.begin()); }},
      {"segment-dropped-last", [](Receipt& r) { composite_of(r).segments.pop_back(); }},
      {"segment-repeated", [](Receipt& r) {
         auto& s = composite_of(r).segments;
         // Inserts a copy of segment 0 at position 1, so the count grows by one and the indices
         // read 0, 0, 1, and so on.
         s.insert(s.begin() + 1, s[0]);
       }},
  };
  // The captureless lambdas above convert to the plain function pointer in Case.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh copy for each case keeps changes from piling up from one case to the next.
    Receipt r = good;
    k.change(r);
    EXPECT_FALSE(verify_receipt(r, image_id).ok());
  }
  Digest other = image_id;
  // One bit of one word of the image id is flipped, and the unchanged receipt must then fail as
  // well.
  other.words[3] ^= 1;
  EXPECT_FALSE(verify_receipt(good, other).ok());
}

TEST(LocalProveRun, ContextWithoutSegmentParametersMakesNoReceipt) {
  LocalProverBackend backend(ProverOpts::default_opts());
  VerifierContext bare = VerifierContext::default_context();
  // Removes the segment parameters from an otherwise default context, and prove_with_ctx then
  // refuses before making any receipt.
  bare.segment_verifier_parameters.reset();
  Result<ProveInfo> r = backend.prove_with_ctx(testing::guest_env(pattern_bytes(3), 13), bare, builtin_guest_program());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "segment receipt verifier parameters missing from context");
}

// The first segment of a run long enough to fill segments of po2 P.
class SegmentPo2 : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SegmentPo2, FirstSegmentProvesAndVerifies) {
  const uint32_t po2 = GetParam();
  // The input is 3·2^po2/10 bytes; for example, po2 14 gives 49152/10 = 4915 bytes, which the next
  // assertion requires to fill at least two segments.
  Result<Session> session = testing::run_guest(pattern_bytes((size_t(3) << po2) / 10), po2);
  ASSERT_TRUE(session.ok()) << session.error().to_string();
  ASSERT_GE(session->segments.size(), 2u);
  Result<SessionSegment> segment = session->segments[0]->load();
  ASSERT_TRUE(segment.ok());
  // The first segment must have exactly the requested po2, so the proof below is of a full-size
  // segment.
  ASSERT_EQ(segment->segment.po2, po2);
  LocalProverBackend backend(ProverOpts::default_opts());
  Result<SegmentReceipt> r = backend.prove_segment(VerifierContext::default_context(), *segment);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  // Word 91 of the seal records the segment's po2.
  EXPECT_EQ(r->seal[91], po2);
  // Built from the proof-system and circuit constants, with the first member left at its default.
  const SegmentReceiptVerifierParameters params{{}, kProofSystemInfo, kRv32imCircuitInfo};
  EXPECT_TRUE(verify_segment_integrity(*r, &params).ok());
  SegmentReceipt changed = *r;
  changed.seal[1 + 53] ^= 1;  // the stop cycle
  EXPECT_EQ(verify_segment_integrity(changed, &params).error().code(), Code::ProofInvalid);
}

// Each value runs the whole test once, with segments of at most 2^po2 cycles.
INSTANTIATE_TEST_SUITE_P(Po2, SegmentPo2, ::testing::Values(14u, 16u, 18u, 20u));

}  // namespace
}  // namespace ornix
