// Lift and composite-to-succinct over real segment receipts: the built-in guest's run at
// segment po2 14 proves into a composite receipt, which compresses into one succinct receipt
// (lift each segment, join in order) that verifies with the default context and states the
// composite receipt's claim.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/recursion/recursion_drivers.h"
#include "zkvm/tests/local_prove_fixture.h"
#include "zkvm/tests/proof_timing.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;

using testing::seconds_since;

// Proves the 27-byte input at segment po2 14 and prints each stage's time to standard output;
// because each stage is guarded by an ASSERT, a later stage runs only on a good result from the
// one before.
TEST(LiftProving, CompositeCompressesToASuccinctReceiptOfTheSameClaim) {
  const std::vector<uint8_t> input = testing::pattern_bytes(27);
  auto t = std::chrono::steady_clock::now();
  Result<ProveInfo> proved = testing::prove_guest(input, 14);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  std::printf("composite proof at po2 14: %.1f s\n", seconds_since(t));
  const Receipt& composite = proved->receipt;
  // get_if gives null when the receipt is of another kind, and the next assertion then stops the
  // test before segments is dereferenced.
  const auto* segments = std::get_if<CompositeReceipt>(&composite.inner.kind);
  ASSERT_NE(segments, nullptr);
  std::printf("%zu segments\n", segments->segments.size());

  t = std::chrono::steady_clock::now();
  // Lifts only the first segment on its own, to check that lift keeps that segment's claim digest
  // apart from the joining done inside compress.
  auto lifted = lift(RecursionPrograms::builtin(), segments->segments[0]);
  ASSERT_TRUE(lifted.ok()) << lifted.error().to_string();
  std::printf("lift of one po2-14 segment: %.1f s\n", seconds_since(t));
  EXPECT_EQ(digest_of(lifted->claim), digest_of(segments->segments[0].claim));

  t = std::chrono::steady_clock::now();
  LocalProverBackend backend(ProverOpts::default_opts());
  // The backend is built with the default options, and the succinct options passed to compress
  // choose the kind of receipt it returns.
  Result<Receipt> succinct = backend.compress(ProverOpts::succinct(), composite);
  ASSERT_TRUE(succinct.ok()) << succinct.error().to_string();
  std::printf("compress to succinct: %.1f s\n", seconds_since(t));
  const auto* s = succinct->inner.succinct_if();
  ASSERT_NE(s, nullptr);
  // The succinct claim is compared with the claim built from every segment, not just the first one
  // lifted above.
  EXPECT_EQ(digest_of(s->claim), digest_of(composite_claim(*segments).value()));
  const Digest image_id = testing::builtin_guest_image_id();
  auto ok = verify_receipt(*succinct, image_id);
  ASSERT_TRUE(ok.ok()) << ok.error().message();

  // A changed seal word fails.
  Receipt bad = *succinct;
  auto& seal = bad.inner.succinct_if()->seal;
  // Flips one bit of the word a third of the way into the copy's seal; the receipt that verified
  // above is left unchanged.
  seal[seal.size() / 3] ^= 2;
  EXPECT_FALSE(verify_receipt(bad, image_id).ok());
}

TEST(LiftProving, RefusesSealsItCannotLift) {
  const ReceiptClaim claim{MaybePruned<SystemState>::from_digest(Digest::zero()),
                           MaybePruned<SystemState>::from_digest(Digest::zero()), ExitCode::system_split(),
                           absent_input(), absent_output()};
  // A one-word seal holding 3 in its version slot is refused before anything else in the seal is
  // read.
  SegmentReceipt r{{3}, 0, "poseidon2", Digest::zero(), claim};
  EXPECT_EQ(lift(RecursionPrograms::builtin(), r).error().to_string(), "seal version mismatch");
  // 92 zero words, with version 2 in word 0 and po2 13 in word 91, the last word.
  r.seal.assign(92, 0);
  r.seal[0] = 2;
  r.seal[91] = 13;
  EXPECT_EQ(lift(RecursionPrograms::builtin(), r).error().to_string(), "No rv32im verifier available for po2=13");
  // With word 45 set to this value, the expected error becomes the format error even though po2 13
  // still has no verifier, so this word check runs before the verifier lookup.
  r.seal[45] = Fp::kP;
  EXPECT_EQ(lift(RecursionPrograms::builtin(), r).error().to_string(),
            VerificationError::invalid_receipt_format().message());
  // The hash function name is checked ahead of every seal check: the seal still holds the bad word
  // 45, yet the message names the hash function.
  r.hashfn = "sha-256";
  EXPECT_EQ(lift(RecursionPrograms::builtin(), r).error().to_string(),
            "recursion programs only supports poseidon2 hashfn; received sha-256");
  EXPECT_EQ(composite_to_succinct(RecursionPrograms::builtin(), CompositeReceipt{}).error().to_string(),
            "malformed composite receipt has no continuation segment receipts");
}

}  // namespace
}  // namespace ornix
