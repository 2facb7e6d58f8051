// The local pipeline on one small segment: the first segment of the built-in guest over 27
// bytes at po2 13 proves into a segment receipt that verifies, and tampering with it is
// refused. Also the refusals that come before any proof, and compression by kind.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/receipt/segment_seal_check.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/tests/local_prove_fixture.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;
using testing::pattern_bytes;

const SegmentReceiptVerifierParameters kParams{{}, kProofSystemInfo, kRv32imCircuitInfo};

struct FirstSegment {
  Session session;
  SessionSegment segment;
};

// The run, once per process: the session with its stored segments and its first segment.
const FirstSegment& first_segment() {
  static const FirstSegment* run = [] {
    auto* f = new FirstSegment;
    Result<Session> s = testing::run_guest(pattern_bytes(27), 13);
    if (!s.ok()) {
      ADD_FAILURE() << s.error().to_string();
      return f;
    }
    f->session = std::move(*s);
    Result<SessionSegment> seg = f->session.segments.at(0)->load();
    if (!seg.ok()) ADD_FAILURE() << seg.error().to_string();
    else f->segment = std::move(*seg);
    return f;
  }();
  return *run;
}

// One proof, in the one test that needs it (each test runs in a process of its own).
TEST(LocalProve, OneSegmentProvesVerifiesAndRefusesEveryChange) {
  const FirstSegment& f = first_segment();
  ASSERT_GE(f.session.segments.size(), 2u);
  LocalProverBackend backend(ProverOpts::default_opts());
  Result<SegmentReceipt> proved = backend.prove_segment(VerifierContext::default_context(), f.segment);
  ASSERT_TRUE(proved.ok()) << proved.error().to_string();
  const SegmentReceipt& r = *proved;
  ASSERT_GT(r.seal.size(), 92u);
  EXPECT_EQ(r.seal[0], 2u);    // version
  EXPECT_EQ(r.seal[91], 13u);  // po2
  EXPECT_EQ(r.index, 0u);
  EXPECT_EQ(r.hashfn, "poseidon2");
  EXPECT_EQ(r.verifier_parameters, digest_of(kParams));
  EXPECT_EQ(r.claim.exit_code, ExitCode::system_split());
  EXPECT_EQ(r.claim.pre.value_if()->merkle_root, f.segment.segment.claim.pre_digest);
  EXPECT_EQ(r.claim.post.value_if()->merkle_root, f.segment.segment.claim.post_digest);
  EXPECT_TRUE(verify_segment_integrity(r, &kParams).ok());
  // Neither the index nor the parameters digest enter the check.
  SegmentReceipt renamed = r;
  renamed.index = 7;
  renamed.verifier_parameters = Digest::zero();
  EXPECT_TRUE(verify_segment_integrity(renamed, &kParams).ok());

  const SegmentReceipt& good = r;
  struct Case {
    const char* name;
    void (*change)(SegmentReceipt&);
    Code code;
  };
  const Case cases[] = {
      {"global", [](SegmentReceipt& r) { r.seal[1 + 40] ^= 1; }, Code::ProofInvalid},
      {"stop-cycle-global", [](SegmentReceipt& r) { r.seal[1 + 53] ^= 2; }, Code::ProofInvalid},
      {"po2", [](SegmentReceipt& r) { r.seal[91] = 14; }, Code::ProofInvalid},
      {"po2-25", [](SegmentReceipt& r) { r.seal[91] = 25; }, Code::InvalidReceiptFormat},
      {"version", [](SegmentReceipt& r) { r.seal[0] = 1; }, Code::InvalidReceiptFormat},
      {"extra-word", [](SegmentReceipt& r) { r.seal.push_back(0); }, Code::InvalidReceiptFormat},
      {"short", [](SegmentReceipt& r) { r.seal.pop_back(); }, Code::InvalidReceiptFormat},
      {"claim-pre-root", [](SegmentReceipt& r) { r.claim.pre.value_if()->merkle_root.words[0] ^= 1; },
       Code::ClaimDigestDiffers},
      {"claim-pc", [](SegmentReceipt& r) { r.claim.post.value_if()->pc = 4; }, Code::ClaimDigestDiffers},
      {"claim-halted", [](SegmentReceipt& r) { r.claim.exit_code = ExitCode::halted(0); }, Code::ClaimDigestDiffers},
      {"suite", [](SegmentReceipt& r) { r.hashfn = "sha-256"; }, Code::HashSuiteInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentReceipt r = good;
    c.change(r);
    VerifyStatus s = verify_segment_integrity(r, &kParams);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code(), c.code) << s.error().message();
  }
  // Single-word changes across the proof body.
  for (size_t at : {size_t(92), size_t(200), good.seal.size() / 3, good.seal.size() / 2, good.seal.size() - 1}) {
    SCOPED_TRACE(at);
    SegmentReceipt r = good;
    r.seal[at] ^= 1;
    EXPECT_FALSE(verify_segment_integrity(r, &kParams).ok());
  }
  // A claim that holds when pruned to its digest passes.
  SegmentReceipt pruned = good;
  pruned.claim.pre = MaybePruned<SystemState>::from_digest(digest_of(*good.claim.pre.value_if()));
  EXPECT_TRUE(verify_segment_integrity(pruned, &kParams).ok());
}

TEST(LocalProve, RefusalsBeforeAnyProof) {
  const FirstSegment& f = first_segment();
  ProverOpts low = ProverOpts::default_opts();
  low.max_segment_po2 = 12;
  Result<SegmentPreflight> above = LocalProverBackend(low).preflight_segment(f.segment);
  ASSERT_FALSE(above.ok());
  EXPECT_EQ(above.error().to_string(), "segment po2 exceeds max on ProverOpts: 13 > 12");
  low.max_segment_po2 = 13;  // equal to the limit: accepted
  EXPECT_TRUE(LocalProverBackend(low).preflight_segment(f.segment).ok());

  ProverOpts sha = ProverOpts::default_opts();
  sha.hashfn = "sha-256";
  Result<ProveInfo> suite = LocalProverBackend(sha).prove_session(VerifierContext::default_context(), f.session);
  ASSERT_FALSE(suite.ok());
  EXPECT_EQ(suite.error().to_string(),
            "provided `ProverOpts` has unsupported `hashfn` value of \"sha-256\"; supported `hashfn` values are: "
            "\"poseidon2\".");

  // No segment: refused before any Keccak request is proved (this request's wrong claim digest
  // would fail its proof with another message).
  Session empty;
  empty.pending_keccak_requests.push_back(
      ProveKeccakRequest{Digest::zero(), 14, *kBuiltinKeccakControlRoot, {KeccakState{}}});
  Result<ProveInfo> none = LocalProverBackend(ProverOpts::default_opts()).prove_session(VerifierContext::default_context(), empty);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().to_string(), "session is empty");
}

TEST(LocalProve, CompressionByKindNeverMakesAReceiptOfAnotherKind) {
  Receipt composite;
  // Nothing is proved here: the segment's seal is too short to be lifted.
  const ReceiptClaim split{MaybePruned<SystemState>::from_digest(Digest::zero()),
                           MaybePruned<SystemState>::from_digest(Digest::zero()), ExitCode::system_split(),
                           absent_input(), absent_output()};
  composite.inner.kind = CompositeReceipt{{SegmentReceipt{{2, 0}, 0, "poseidon2", Digest::zero(), split}}, {}, Digest::zero()};
  composite.journal.bytes = {1, 2, 3};
  LocalProverBackend backend(ProverOpts::default_opts());
  ProverOpts opts = ProverOpts::default_opts();
  Result<Receipt> same = backend.compress(opts, composite);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, composite);
  for (ReceiptKind kind : {ReceiptKind::Succinct, ReceiptKind::Groth16}) {
    opts.receipt_kind = kind;
    Result<Receipt> r = backend.compress(opts, composite);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), VerificationError::invalid_receipt_format().message());
  }

  Receipt fake;
  fake.inner.kind = FakeReceipt<ReceiptClaim>{MaybePruned<ReceiptClaim>::from_digest(Digest::zero())};
  for (ReceiptKind kind : {ReceiptKind::Composite, ReceiptKind::Succinct, ReceiptKind::Groth16}) {
    opts.receipt_kind = kind;
    opts.dev_mode = false;
    Result<Receipt> r = backend.compress(opts, fake);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "dev mode must be enabled to compress fake receipts");
    opts.dev_mode = true;
    Result<Receipt> copied = backend.compress(opts, fake);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(*copied, fake);
  }
}

}  // namespace
}  // namespace ornix
