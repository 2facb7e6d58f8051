/*
 * Tests receipt verification end to end: `verify_receipt_with_context` against an expected image
 * and journal, the integrity checks for whole, inner and composite receipts, and claim extraction
 * by receipt kind. `RecordingSeals` is installed in each `Fixture` context as the seal verifier,
 * so tests can count segment checks and see which control root and claim digest each succinct
 * check got. `StubKey` returns a chosen Groth16 outcome. `two_segments` builds a chained
 * two-segment run of image 0x10 that publishes `kJournal`. Every result is reduced with `code_of`
 * so success and each failure compare in one `EXPECT_EQ`, and tests of the default context set or
 * unset `ORNIX_DEV_MODE` around their calls.
 */
#include "zkvm/receipt/receipt_verify.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "zkp/core/hash/sha256.h"
#include "zkvm/claim/claim_digest.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using testing::digest_of_byte;
using Code = VerificationError::Code;

// Seal checks that accept everything except the seals they are told to reject, and record
// what they were asked.
class RecordingSeals : public SealVerifier {
 public:
  // Counts every call so tests can tell whether verification reached the seals, and how far a walk
  // over segments went before stopping.
  VerifyStatus verify_segment(const SegmentReceipt& s, const VerifierContext&) const override {
    ++segment_calls;
    // `reject_segment` defaults to `UINT32_MAX`, which neither sample segment index (0 or 1)
    // matches, so by default every segment passes.
    if (s.index == reject_segment) return VerificationError::proof_invalid();
    return {};
  }
  VerifyStatus verify_succinct(const SuccinctSealRef& r, const VerifierContext& ctx) const override {
    // Dereferences the context's succinct parameters, so it needs a context that has them. The
    // recorded root shows which context an assumption was checked under.
    succinct_roots.push_back(ctx.succinct_verifier_parameters->control_root);
    succinct_claims.push_back(r.claim_digest);
    return {};
  }
  // The counters and logs are `mutable` because the overridden checks are `const`.
  uint32_t reject_segment = UINT32_MAX;
  mutable int segment_calls = 0;
  mutable std::vector<Digest> succinct_roots;
  mutable std::vector<Digest> succinct_claims;
};

// Groth16 key whose verify returns the outcome given at construction and keeps the claim digest it
// was handed. Its digest is fixed at `digest_of_byte(0x99)`, so parameters built from it have a
// stable digest.
class StubKey : public Groth16VerifyingKey {
 public:
  explicit StubKey(Outcome outcome) : outcome_(outcome) {}
  Digest digest() const override { return digest_of_byte(0x99); }
  Outcome verify(std::span<const uint8_t>, const Digest&, const Digest& claim, const Digest&) const override {
    seen_claim = claim;
    return outcome_;
  }
  mutable Digest seen_claim;

 private:
  Outcome outcome_;
};

// Context with segment parameters, succinct parameters under control root 0x55 and no Groth16
// parameters. The recording seals are shared with the context so the test can read them after each
// call.
struct Fixture {
  std::shared_ptr<RecordingSeals> seals = std::make_shared<RecordingSeals>();
  VerifierContext ctx;
  Fixture() {
    ctx.segment_verifier_parameters = SegmentReceiptVerifierParameters{{}, kProofSystemInfo, kRv32imCircuitInfo};
    ctx.succinct_verifier_parameters =
        SuccinctReceiptVerifierParameters{digest_of_byte(0x55), std::nullopt, kProofSystemInfo, kRecursionCircuitInfo};
    ctx.seal_verifier = seals;
  }
};

// An ok status maps to `Code(255)`, so tables can list success next to error codes.
Code code_of(const VerifyStatus& s) { return s.ok() ? Code(255) : s.error().code(); }

const std::vector<uint8_t> kJournal = {1, 2, 3, 4};

// A successful run of image 0x10 with kJournal, as one or two segments.
ReceiptClaim final_claim(MaybePruned<SystemState> pre) {
  // Post state is a value and the exit is `halted(0)`, which makes this the claim of a final
  // segment.
  return ReceiptClaim{std::move(pre), MaybePruned<SystemState>::from_value(SystemState{0, Digest::zero()}),
                      ExitCode::halted(0), absent_input(), present_output(testing::output_with(kJournal))};
}

// The first segment is a split run starting from image 0x10. The second starts from the digest of
// the first one's post state, so the pair chains.
CompositeReceipt two_segments() {
  CompositeReceipt c;
  ReceiptClaim first = testing::split_claim(MaybePruned<SystemState>::from_digest(digest_of_byte(0x10)), 2);
  // `value_if` is dereferenced without a check; `split_claim` is relied on to give a post state as
  // a value.
  const Digest chain = digest_of(*first.post.value_if());
  c.segments = {testing::segment(first, 0), testing::segment(final_claim(MaybePruned<SystemState>::from_digest(chain)), 1)};
  // Composite parameters set to 0x30. `receipt_of` copies them into the metadata, so the metadata
  // check passes unless a test changes it.
  c.verifier_parameters = digest_of_byte(0x30);
  return c;
}

// Metadata is derived from the inner receipt, so receipts built here pass the metadata check by
// default.
Receipt receipt_of(InnerReceipt<ReceiptClaim> inner, std::vector<uint8_t> journal = kJournal) {
  const Digest params = inner_verifier_parameters(inner);
  return Receipt{std::move(inner), Journal{std::move(journal)}, ReceiptMetadata{params}};
}

// Parameters 0x31 differ from the composite's 0x30. Both entry points refuse the receipt before
// any segment seal is checked.
TEST(ReceiptVerify, MetadataMustNameTheInnerParametersBeforeAnySealIsRead) {
  Fixture f;
  Receipt r = receipt_of(InnerReceipt<ReceiptClaim>{two_segments()});
  r.metadata.verifier_parameters = digest_of_byte(0x31);
  EXPECT_EQ(code_of(verify_receipt_with_context(r, f.ctx, digest_of_byte(0x10))), Code::InvalidReceiptFormat);
  EXPECT_EQ(code_of(verify_receipt_integrity(r, f.ctx)), Code::InvalidReceiptFormat);
  EXPECT_EQ(f.seals->segment_calls, 0);

  // A fake receipt has the zero digest as its parameters.
  Receipt fake{InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_digest({})}}, {},
               ReceiptMetadata{digest_of_byte(1)}};
  // Dev mode is on so the refusal below can only come from the metadata, not from fake receipts
  // being refused outside dev mode.
  f.ctx.dev_mode = true;
  EXPECT_EQ(code_of(verify_receipt_integrity(fake, f.ctx)), Code::InvalidReceiptFormat);
}

// One receipt checked against the expected claim, against changed images and journals, and with a
// seal check that fails.
TEST(ReceiptVerify, CompositeAgainstTheExpectedClaim) {
  Fixture f;
  const Receipt r = receipt_of(InnerReceipt<ReceiptClaim>{two_segments()});
  EXPECT_TRUE(verify_receipt_with_context(r, f.ctx, digest_of_byte(0x10)).ok());
  // One seal check per segment.
  EXPECT_EQ(f.seals->segment_calls, 2);
  EXPECT_TRUE(verify_receipt_integrity(r, f.ctx).ok());

  // With image 0x11 the error carries both digests: the claim expected for that image and journal,
  // and the claim actually built from the segments.
  auto wrong_image = verify_receipt_with_context(r, f.ctx, digest_of_byte(0x11));
  ASSERT_FALSE(wrong_image.ok());
  EXPECT_EQ(wrong_image.error().code(), Code::ClaimDigestDiffers);
  EXPECT_EQ(wrong_image.error().expected_digest(), digest_of(expected_claim(digest_of_byte(0x11), kJournal)));
  EXPECT_EQ(wrong_image.error().received_digest(), digest_of(*composite_claim(std::get<0>(r.inner.kind))));

  // Changing only the journal fails differently by entry point. Against an expected image, the
  // expected claim is built from the journal and no longer matches. In the integrity check, the
  // journal is compared with the claim's output.
  Receipt other_journal = r;
  other_journal.journal.bytes = {9};
  EXPECT_EQ(code_of(verify_receipt_with_context(other_journal, f.ctx, digest_of_byte(0x10))), Code::ClaimDigestDiffers);
  EXPECT_EQ(code_of(verify_receipt_integrity(other_journal, f.ctx)), Code::JournalDigestDiffers);

  // A failing seal check is passed on unchanged and stops the walk.
  f.seals->reject_segment = 0;
  // Reset the counter so the count below covers only this call.
  f.seals->segment_calls = 0;
  EXPECT_EQ(code_of(verify_receipt_with_context(r, f.ctx, digest_of_byte(0x10))), Code::ProofInvalid);
  // Segment 0 fails, so segment 1 is never checked.
  EXPECT_EQ(f.seals->segment_calls, 1);
}

// A claim whose output is given as values digests to the same value as `expected_claim`'s, so the
// comparison holds however the claim is pruned.
TEST(ReceiptVerify, ExpectedClaimIsComparedByDigestOnly) {
  const Digest image = digest_of_byte(0x10);
  ReceiptClaim as_values = expected_claim(image, kJournal);
  as_values.output = present_output(testing::output_with(kJournal));
  EXPECT_EQ(digest_of(as_values), digest_of(expected_claim(image, kJournal)));
}

// Fake receipts are accepted only in dev mode, whether dev mode comes from the context or from the
// environment.
TEST(ReceiptVerify, FakeReceiptsPassOnlyInDevMode) {
  Fixture f;
  const auto claim = MaybePruned<ReceiptClaim>::from_value(expected_claim(digest_of_byte(0x10), kJournal));
  const Receipt fake = receipt_of(InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{claim}});
  // `receipt_of` takes the fake receipt's parameters, the zero digest, into its metadata.
  EXPECT_EQ(fake.metadata.verifier_parameters, Digest::zero());
  // Outside dev mode the fake fails as an invalid proof, not a format error.
  EXPECT_EQ(code_of(verify_receipt_with_context(fake, f.ctx, digest_of_byte(0x10))), Code::ProofInvalid);
  f.ctx.dev_mode = true;
  EXPECT_TRUE(verify_receipt_with_context(fake, f.ctx, digest_of_byte(0x10)).ok());
  // Dev mode still compares the claim.
  EXPECT_EQ(code_of(verify_receipt_with_context(fake, f.ctx, digest_of_byte(0x12))), Code::ClaimDigestDiffers);

  // The default context reads ORNIX_DEV_MODE when it is built, at each verification.
  unsetenv("ORNIX_DEV_MODE");
  // `verify_receipt` builds a default context per call, so changing the environment between calls
  // changes the result.
  EXPECT_EQ(code_of(verify_receipt(fake, digest_of_byte(0x10))), Code::ProofInvalid);
  setenv("ORNIX_DEV_MODE", "yes", 1);
  EXPECT_TRUE(verify_receipt(fake, digest_of_byte(0x10)).ok());
  unsetenv("ORNIX_DEV_MODE");
}

// With no test seal verifier, a verification fails when the built-in seal check cannot accept the
// receipt.
TEST(ReceiptVerify, DefaultContextNeverPassesAMissingSealCheck) {
  unsetenv("ORNIX_DEV_MODE");
  const Receipt composite = receipt_of(InnerReceipt<ReceiptClaim>{two_segments()});
  // The segment seal check is the real one: a sample seal (version word 1) is refused.
  EXPECT_EQ(code_of(verify_receipt(composite, digest_of_byte(0x10))), Code::InvalidReceiptFormat);

  // Succinct receipts are checked under the built-in control root (the sample's parameters are
  // not those); Groth16 receipts need a built-in key that does not exist yet.
  const auto claim = MaybePruned<ReceiptClaim>::from_value(expected_claim(digest_of_byte(0x10), kJournal));
  // The sample succinct receipt names parameters that are not the built-in ones.
  EXPECT_EQ(code_of(verify_receipt(receipt_of(InnerReceipt<ReceiptClaim>{testing::succinct(claim)}), digest_of_byte(0x10))),
            Code::VerifierParametersDiffer);
  // The default context has no Groth16 parameters.
  EXPECT_EQ(code_of(verify_receipt(receipt_of(InnerReceipt<ReceiptClaim>{testing::groth16(claim)}), digest_of_byte(0x10))),
            Code::VerifierParametersNotFound);
}

// The succinct seal check receives the digest of the claim, not the claim itself.
TEST(ReceiptVerify, SuccinctDispatchesWithTheClaimDigest) {
  Fixture f;
  const ReceiptClaim claim = expected_claim(digest_of_byte(0x10), kJournal);
  const Receipt r = receipt_of(InnerReceipt<ReceiptClaim>{testing::succinct(MaybePruned<ReceiptClaim>::from_value(claim))});
  EXPECT_TRUE(verify_receipt_with_context(r, f.ctx, digest_of_byte(0x10)).ok());
  ASSERT_EQ(f.seals->succinct_claims.size(), 1u);
  EXPECT_EQ(f.seals->succinct_claims[0], digest_of(claim));

  // Integrity needs the claim as a value.
  const Receipt pruned =
      receipt_of(InnerReceipt<ReceiptClaim>{testing::succinct(MaybePruned<ReceiptClaim>::from_digest(digest_of(claim)))});
  // Checking against an expected image needs only the claim digest, so a pruned claim passes
  // there. The integrity check must read the claim's output, so it refuses the same receipt.
  EXPECT_TRUE(verify_receipt_with_context(pruned, f.ctx, digest_of_byte(0x10)).ok());
  EXPECT_EQ(code_of(verify_receipt_integrity(pruned, f.ctx)), Code::InvalidReceiptFormat);
}

// Groth16 integrity: missing parameters, mismatched parameters, then each key outcome mapped to
// its error code.
TEST(ReceiptVerify, Groth16Check) {
  Fixture f;
  const ReceiptClaim claim = expected_claim(digest_of_byte(0x10), kJournal);
  auto groth16 = testing::groth16(MaybePruned<ReceiptClaim>::from_value(claim));
  const InnerReceipt<ReceiptClaim> inner{groth16};
  // The fixture has no Groth16 parameters, so the check stops before the receipt's parameters are
  // compared.
  EXPECT_EQ(code_of(verify_inner_integrity(inner, f.ctx)), Code::VerifierParametersNotFound);

  // `kValid` passes, `kCannotPrepare` is a format error and `kInvalidProof` is an invalid proof.
  for (auto [outcome, expected] : {std::pair{Groth16VerifyingKey::Outcome::kValid, Code(255)},
                                   std::pair{Groth16VerifyingKey::Outcome::kCannotPrepare, Code::InvalidReceiptFormat},
                                   std::pair{Groth16VerifyingKey::Outcome::kInvalidProof, Code::ProofInvalid}}) {
    auto key = std::make_shared<StubKey>(outcome);
    // Parameters are built around this round's stub key, so `params` is the digest the receipt
    // must carry.
    f.ctx.groth16_verifier_parameters = Groth16ReceiptVerifierParameters{key, digest_of_byte(1), digest_of_byte(2)};
    const Digest params = digest_of(*f.ctx.groth16_verifier_parameters);
    // The sample receipt's parameters differ from `params`. The error reports the context's digest
    // as expected and the receipt's as received.
    auto wrong_params = verify_inner_integrity(inner, f.ctx);
    ASSERT_FALSE(wrong_params.ok());
    EXPECT_EQ(wrong_params.error().code(), Code::VerifierParametersDiffer);
    EXPECT_EQ(wrong_params.error().expected_digest(), params);
    EXPECT_EQ(wrong_params.error().received_digest(), groth16.verifier_parameters);

    auto matching = groth16;
    matching.verifier_parameters = params;
    EXPECT_EQ(code_of(verify_inner_integrity(InnerReceipt<ReceiptClaim>{matching}, f.ctx)), expected);
    // The key saw the claim digest in every round, including those where it reports failure.
    EXPECT_EQ(key->seen_claim, digest_of(claim));
  }
}

// The last segment's claim with the given output, after a first segment that splits.
CompositeReceipt with_final_output(MaybePruned<std::optional<Output>> output) {
  // Only the final segment's output changes. The first segment still splits and chains as in
  // `two_segments`.
  CompositeReceipt c = two_segments();
  c.segments[1].claim.output = std::move(output);
  return c;
}

// Each case edits a fresh two-segment composite and expects the integrity result shown.
TEST(CompositeVerify, SegmentChecks) {
  Fixture f;
  struct Case {
    const char* name;
    std::function<void(CompositeReceipt&)> edit;
    Code code;
  };
  // A single final segment needs no split. A later segment's pre state may be a value if its
  // digest equals the earlier post state. A non-final segment's output may be pruned only to the
  // zero digest, while the final segment's output must be a value.
  const std::vector<Case> cases = {
      {"no segments", [](CompositeReceipt& c) { c.segments.clear(); }, Code::InvalidReceiptFormat},
      {"one segment needs no split", [](CompositeReceipt& c) { c.segments.erase(c.segments.begin()); }, Code(255)},
      {"chain broken",
       [](CompositeReceipt& c) { c.segments[1].claim.pre = MaybePruned<SystemState>::from_digest(digest_of_byte(1)); },
       Code::ImageIdMismatch},
      {"chain to a value",
       [](CompositeReceipt& c) { c.segments[1].claim.pre = c.segments[0].claim.post; }, Code(255)},
      {"first post pruned",
       [](CompositeReceipt& c) {
         // Replacing the first post state by its own digest keeps the chain intact. It still
         // fails, because a non-final post state must be a value.
         c.segments[0].claim.post = MaybePruned<SystemState>::from_digest(digest_of(*c.segments[0].claim.post.value_if()));
       },
       Code::InvalidReceiptFormat},
      {"non-final SessionLimit", [](CompositeReceipt& c) { c.segments[0].claim.exit_code = ExitCode::session_limit(); },
       Code::ExitCodeUnexpected},
      {"non-final Halted(0)", [](CompositeReceipt& c) { c.segments[0].claim.exit_code = ExitCode::halted(0); },
       Code::ExitCodeUnexpected},
      {"non-final output pruned to zero",
       [](CompositeReceipt& c) { c.segments[0].claim.output = MaybePruned<std::optional<Output>>::from_digest({}); },
       Code(255)},
      {"non-final output pruned",
       [](CompositeReceipt& c) {
         c.segments[0].claim.output = MaybePruned<std::optional<Output>>::from_digest(digest_of_byte(1));
       },
       Code::InvalidReceiptFormat},
      {"non-final output present",
       [](CompositeReceipt& c) { c.segments[0].claim.output = present_output(testing::output_with({})); },
       Code::InvalidReceiptFormat},
      {"final output pruned",
       [](CompositeReceipt& c) { c.segments[1].claim.output = MaybePruned<std::optional<Output>>::from_digest({}); },
       Code::InvalidReceiptFormat},
  };
  // Each case starts from its own copy, so edits never leak between cases.
  for (const Case& c : cases) {
    CompositeReceipt composite = two_segments();
    c.edit(composite);
    EXPECT_EQ(code_of(verify_composite_integrity(composite, f.ctx)), c.code) << c.name;
  }
}

// Output with `kJournal` and the given assumption list.
Output output_listing(std::vector<MaybePruned<Assumption>> list) { return testing::output_with(kJournal, std::move(list)); }

// Matching a composite's assumption list against its assumption receipts, checked in order and
// entry by entry.
TEST(CompositeVerify, AssumptionsMatchTheirReceipts) {
  Fixture f;
  // Dev mode lets the fake receipts stand in for assumption proofs. The last part of the test
  // turns it off.
  f.ctx.dev_mode = true;
  const Digest claim = digest_of_byte(0x77);
  const auto fake = InnerReceipt<Unknown>{FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(claim)}};
  // Builds an assumption on claim 0x77 under the given control root; a zero root means the
  // context's own root.
  const auto entry = [&](Digest root) { return MaybePruned<Assumption>::from_value(Assumption{claim, root}); };
  struct Case {
    const char* name;
    MaybePruned<std::optional<Output>> output;
    std::vector<InnerReceipt<Unknown>> receipts;
    Code code;
  };
  // Receipts must match the assumption entries one for one. An absent output or assumptions pruned
  // to the zero digest mean an empty list. Other pruned lists or entries are format errors. A
  // nonzero control root cannot be used with Groth16 or composite receipts.
  const std::vector<Case> cases = {
      {"no output, no receipts", absent_output(), {}, Code(255)},
      {"no output, one receipt", absent_output(), {fake}, Code::InvalidReceiptFormat},
      {"assumptions pruned to zero", present_output(Output{MaybePruned<std::vector<uint8_t>>::from_value(kJournal),
                                                           MaybePruned<Assumptions>::from_digest({})}),
       {}, Code(255)},
      {"assumptions pruned", present_output(Output{MaybePruned<std::vector<uint8_t>>::from_value(kJournal),
                                                   MaybePruned<Assumptions>::from_digest(digest_of_byte(1))}),
       {}, Code::InvalidReceiptFormat},
      {"pruned entry", present_output(output_listing({MaybePruned<Assumption>::from_digest(claim)})), {fake},
       Code::InvalidReceiptFormat},
      {"fewer receipts", present_output(output_listing({entry({}), entry({})})), {fake}, Code::InvalidReceiptFormat},
      {"matching fake", present_output(output_listing({entry({})})), {fake}, Code(255)},
      {"claim differs", present_output(output_listing({entry({})})),
       {InnerReceipt<Unknown>{FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(digest_of_byte(1))}}},
       Code::ClaimDigestDiffers},
      {"groth16 under a control root", present_output(output_listing({entry(digest_of_byte(0x44))})),
       {InnerReceipt<Unknown>{testing::groth16(MaybePruned<Unknown>::from_digest(claim))}},
       Code::VerifierParametersNotFound},
      {"composite under a control root", present_output(output_listing({entry(digest_of_byte(0x44))})),
       {InnerReceipt<Unknown>{two_segments()}}, Code::VerifierParametersNotFound},
  };
  // Each case puts its output on the final segment and its receipts on the composite.
  for (const Case& c : cases) {
    CompositeReceipt composite = with_final_output(c.output);
    composite.assumption_receipts = c.receipts;
    EXPECT_EQ(code_of(verify_composite_integrity(composite, f.ctx)), c.code) << c.name;
  }

  // For a differing claim, the assumption's claim is reported as expected and the receipt's claim
  // as received.
  auto differs = with_final_output(present_output(output_listing({entry({})})));
  differs.assumption_receipts = {InnerReceipt<Unknown>{FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(digest_of_byte(1))}}};
  auto e = verify_composite_integrity(differs, f.ctx);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().expected_digest(), claim);
  EXPECT_EQ(e.error().received_digest(), digest_of_byte(1));

  // Fake assumption receipts follow the dev mode of the context.
  f.ctx.dev_mode = false;
  auto fake_off = with_final_output(present_output(output_listing({entry({})})));
  fake_off.assumption_receipts = {fake};
  EXPECT_EQ(code_of(verify_composite_integrity(fake_off, f.ctx)), Code::ProofInvalid);
}

// Each assumption's control root chooses the context its succinct receipt is checked under.
TEST(CompositeVerify, AssumptionControlRootsChooseTheContext) {
  Fixture f;
  const Digest claim = digest_of_byte(0x77);
  const Digest root = digest_of_byte(0x44);
  // Two entries on the same claim: one with the zero root and one with root 0x44.
  auto composite = with_final_output(present_output(output_listing(
      {MaybePruned<Assumption>::from_value(Assumption{claim, Digest::zero()}),
       MaybePruned<Assumption>::from_value(Assumption{claim, root})})));
  const auto succinct = InnerReceipt<Unknown>{testing::succinct(MaybePruned<Unknown>::from_digest(claim))};
  composite.assumption_receipts = {succinct, succinct};
  EXPECT_TRUE(verify_composite_integrity(composite, f.ctx).ok());
  // The zero root uses the fixture's root 0x55; root 0x44 uses a context derived for 0x44.
  EXPECT_EQ(f.seals->succinct_roots, (std::vector<Digest>{digest_of_byte(0x55), root}));
  EXPECT_EQ(f.seals->succinct_claims, (std::vector<Digest>{claim, claim}));

  // The derived context keeps only succinct parameters, now under the new root, plus the dev mode
  // flag.
  const VerifierContext derived = f.ctx.derived_for_control_root(root);
  EXPECT_FALSE(derived.segment_verifier_parameters.has_value());
  EXPECT_FALSE(derived.groth16_verifier_parameters.has_value());
  EXPECT_EQ(derived.succinct_verifier_parameters,
            (SuccinctReceiptVerifierParameters{root, std::nullopt, kProofSystemInfo, kRecursionCircuitInfo}));
  EXPECT_EQ(derived.dev_mode, f.ctx.dev_mode);
}

// The journal checked against the claim's output, by exit code and output state.
TEST(ReceiptIntegrity, JournalAgainstTheClaimOutput) {
  Fixture f;
  f.ctx.dev_mode = true;
  // Fake receipts in dev mode, so only the claim and journal decide the result.
  auto fake_receipt = [](ReceiptClaim claim, std::vector<uint8_t> journal) {
    return receipt_of(InnerReceipt<ReceiptClaim>{FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_value(claim)}},
                      std::move(journal));
  };
  // A halted claim whose output digest covers `kJournal`.
  ReceiptClaim halted = final_claim(testing::state_value(1, 1));
  ReceiptClaim no_output = halted;
  no_output.output = absent_output();
  ReceiptClaim split = no_output;
  split.exit_code = ExitCode::system_split();
  ReceiptClaim with_assumption = halted;
  with_assumption.output = present_output(output_listing({MaybePruned<Assumption>::from_value(Assumption{})}));
  struct Case {
    const char* name;
    ReceiptClaim claim;
    std::vector<uint8_t> journal;
    Code code;
  };
  // A claim with no output only matches an empty journal. A split claim with a journal is a format
  // error. An output whose assumptions are unresolved does not match the journal, even though the
  // journal bytes are the same.
  const std::vector<Case> cases = {
      {"halted with its journal", halted, kJournal, Code(255)},
      {"halted, other journal", halted, {5}, Code::JournalDigestDiffers},
      {"halted, no output, empty journal", no_output, {}, Code(255)},
      {"halted, no output, a journal", no_output, {5}, Code::JournalDigestDiffers},
      {"split, empty journal", split, {}, Code(255)},
      {"split with a journal", split, {5}, Code::InvalidReceiptFormat},
      {"unresolved assumption", with_assumption, kJournal, Code::JournalDigestDiffers},
  };
  // Each case builds a receipt from its own claim and journal.
  for (const Case& c : cases)
    EXPECT_EQ(code_of(verify_receipt_integrity(fake_receipt(c.claim, c.journal), f.ctx)), c.code) << c.name;
}

// A composite claim takes its pre state and input from the first segment, and its post state, exit
// code and output from the last.
TEST(ReceiptClaims, ByKind) {
  const CompositeReceipt c = two_segments();
  auto claim = composite_claim(c);
  ASSERT_TRUE(claim.ok());
  EXPECT_EQ(claim->pre, c.segments[0].claim.pre);
  EXPECT_EQ(claim->input, c.segments[0].claim.input);
  EXPECT_EQ(claim->post, c.segments[1].claim.post);
  EXPECT_EQ(claim->exit_code, c.segments[1].claim.exit_code);
  EXPECT_EQ(claim->output, present_output(testing::output_with(kJournal)));
  // An empty composite has no claim.
  auto none = composite_claim(CompositeReceipt{});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code(), Code::InvalidReceiptFormat);
  CompositeReceipt pruned_output = c;
  pruned_output.segments[1].claim.output = MaybePruned<std::optional<Output>>::from_digest({});
  // The final segment's output must be a value for the composite claim to be built.
  EXPECT_FALSE(composite_claim(pruned_output).ok());

  // The inner claim digest of a composite is the digest of its derived claim. For Groth16 it is
  // the stored claim digest.
  auto d = inner_claim_digest(InnerReceipt<Unknown>{c});
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, digest_of(*claim));
  EXPECT_EQ(*inner_claim_digest(InnerReceipt<Unknown>{testing::groth16(testing::unknown(4))}), digest_of_byte(4));

  // Copy the seal before `s` is moved, to compare after the conversion.
  auto s = testing::succinct(MaybePruned<ReceiptClaim>::from_value(*claim));
  const auto seal = s.seal;
  SuccinctReceipt<Unknown> u = into_unknown(std::move(s));
  // The conversion prunes the claim to its digest and keeps the seal and the `sha-256` hash name.
  EXPECT_EQ(u.claim, MaybePruned<Unknown>::from_digest(digest_of(*claim)));
  EXPECT_EQ(u.seal, seal);
  EXPECT_EQ(u.hashfn, "sha-256");
}

}  // namespace
}  // namespace ornix
