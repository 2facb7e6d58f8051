/*
 * Checks DevModeProverBackend, which produces fake receipts from the same claims that real proving
 * would certify. In dev mode, prove_session builds a fake receipt over the computed session claim.
 * A work nonce adds a fake work receipt. Segments, preflights and compressions follow similar
 * rules, and any context or options with dev mode off get the kDisabled refusal. Further tests
 * cover backend choice from ProverOpts, the default segment po2 limit of the local backend, and
 * InProcessProver sending dev-mode compress calls to the dev-mode backend.
 */
#include "zkvm/host/server/prove/dev_mode_backend.h"

#include <gtest/gtest.h>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/host/client/prove/local_prover.h"
#include "zkvm/host/server/prove/backend_factory.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {
namespace {

// prove_session, prove_preflighted_segment and compress are each expected to return this exact
// text when dev mode is off.
const std::string kDisabled =
    "zkVM: dev mode is disabled. Unset ORNIX_DEV_MODE environment variable to produce valid proofs";

VerifierContext dev_context(bool on) {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = on;
  return ctx;
}

// The totals add up: 100 user, 20 paging and 4 reserved cycles make the 124 total. Each segment is
// a NullSegmentHandle that only adds to the count.
Session halted_session(std::optional<std::vector<uint8_t>> journal, size_t segments) {
  Session s;
  s.exit_code = ExitCode::halted(0);
  if (journal) s.journal = Journal{*journal};
  for (size_t i = 0; i < segments; ++i) s.segments.push_back(std::make_unique<NullSegmentHandle>());
  s.pre_state = SystemState{0, Digest{{1, 2, 3, 4, 5, 6, 7, 8}}};
  s.user_cycles = 100;
  s.paging_cycles = 20;
  s.reserved_cycles = 4;
  s.total_cycles = 124;
  return s;
}

TEST(DevModeBackend, ProveSessionMakesTheFakeReceiptOfTheSessionClaim) {
  DevModeProverBackend backend;
  const Session s = halted_session(std::vector<uint8_t>{7, 8, 9, 10}, 3);
  // stderr is captured so the test can check for the warning printed while proving.
  testing::internal::CaptureStderr();
  auto info = backend.prove_session(dev_context(true), s);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_NE(err.find("WARNING: Proving in dev mode does not generate a valid receipt."), std::string::npos);

  const auto* fake = std::get_if<FakeReceipt<ReceiptClaim>>(&info->receipt.inner.kind);
  ASSERT_NE(fake, nullptr);
  // The fake receipt's claim must equal compute_session_claim on the same session.
  EXPECT_EQ(*fake->claim.value_if(), *compute_session_claim(s));
  EXPECT_EQ(info->receipt.journal.bytes, (std::vector<uint8_t>{7, 8, 9, 10}));
  // Fake receipts carry the zero digest as their verifier parameters.
  EXPECT_EQ(info->receipt.metadata.verifier_parameters, Digest::zero());
  // The stats are read back as 3 segments, 124 total cycles, then 100 user, 20 paging and 4
  // reserved cycles.
  EXPECT_EQ(info->stats, (SessionStats{3, 124, 100, 20, 4}));
  EXPECT_FALSE(info->work_receipt.has_value());

  // Without a journal: an empty journal and an absent output.
  auto bare = backend.prove_session(dev_context(true), halted_session(std::nullopt, 1));
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->receipt.journal.bytes.empty());
  const auto& claim = *std::get<FakeReceipt<ReceiptClaim>>(bare->receipt.inner.kind).claim.value_if();
  EXPECT_EQ(claim.output, absent_output());
}

// The warning is written even though the call is refused, so it is printed before dev mode is
// checked.
TEST(DevModeBackend, ProveSessionRefusesAContextWithoutDevModeAfterWarning) {
  DevModeProverBackend backend;
  testing::internal::CaptureStderr();
  auto info = backend.prove_session(dev_context(false), halted_session(std::vector<uint8_t>{1}, 1));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().to_string(), kDisabled);
  EXPECT_NE(err.find("WARNING: Proving in dev mode"), std::string::npos);
}

TEST(DevModeBackend, WorkJobGivesAFakeWorkReceiptOverTheRun) {
  DevModeProverBackend backend;
  Session s = halted_session(std::vector<uint8_t>{1}, 4);
  WkprNonce base;
  base.log = {1, 2, 3, 4, 5};
  base.job = 77;
  base.segment = 9;  // the base's segment plays no part
  s.work_nonce = base;
  testing::internal::CaptureStderr();
  auto info = backend.prove_session(dev_context(true), s);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(info.ok());
  ASSERT_TRUE(info->work_receipt.has_value());
  // With four segments, the nonce range runs from segment 0 to segment 3. The log and job are
  // copied from the base, and the work value equals total_cycles, 124.
  const auto& fake = std::get<FakeReceipt<WorkClaim>>(*info->work_receipt);
  const WorkClaim& wc = *fake.claim.value_if();
  EXPECT_EQ(*wc.claim.value_if(), *compute_session_claim(s));
  const Work& work = *wc.work.value_if();
  EXPECT_EQ(work.nonce_min.log, base.log);
  EXPECT_EQ(work.nonce_min.job, 77u);
  EXPECT_EQ(work.nonce_min.segment, 0u);
  EXPECT_EQ(work.nonce_max.segment, 3u);  // inclusive: segments 0 to 3
  EXPECT_EQ(work.value, 124u);
}

TEST(DevModeBackend, SegmentExitCodeFromTheTerminateState) {
  DevModeProverBackend backend;
  const struct {
    std::optional<rv32im::TerminateState> terminate;
    std::optional<ExitCode> exit;
    std::string error;
  } cases[] = {
      {std::nullopt, ExitCode::system_split(), ""},
      {rv32im::TerminateState{5, 0, 0, 0}, ExitCode::halted(5), ""},
      {rv32im::TerminateState{7, 1, 0, 0}, ExitCode::paused(7), ""},
      {rv32im::TerminateState{0, 2, 0, 0}, std::nullopt, "Illegal halt type: 2"},
  };
  for (const auto& c : cases) {
    SegmentPreflight preflight;
    preflight.index = 6;
    preflight.terminate_state = c.terminate;
    // Each valid row must keep index 6, use hashfn "fake" with an empty seal, and prune pre and
    // output to the zero digest.
    auto r = backend.prove_preflighted_segment(dev_context(true), preflight);
    if (c.exit) {
      ASSERT_TRUE(r.ok()) << r.error().to_string();
      EXPECT_EQ(r->claim.exit_code, *c.exit);
      EXPECT_EQ(r->index, 6u);
      EXPECT_EQ(r->hashfn, "fake");
      EXPECT_TRUE(r->seal.empty());
      EXPECT_EQ(*r->claim.pre.pruned_if(), Digest::zero());
      EXPECT_EQ(*r->claim.output.pruned_if(), Digest::zero());
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().to_string(), c.error);
    }
  }
  // An empty preflight is enough here, since the context is refused before the segment is read.
  auto off = backend.prove_preflighted_segment(dev_context(false), SegmentPreflight{});
  ASSERT_FALSE(off.ok());
  EXPECT_EQ(off.error().to_string(), kDisabled);
}

TEST(DevModeBackend, PreflightCarriesIndexOutputAndTerminateStateOfAnyPo2) {
  DevModeProverBackend backend;
  SessionSegment segment;
  segment.index = 2;
  // po2 30 is accepted. Dev-mode preflight does not apply the local backend's limit of 22, tested
  // below.
  segment.segment.po2 = 30;
  segment.segment.claim.terminate_state = rv32im::TerminateState{0, 0, 0, 0};
  segment.output = Output{MaybePruned<std::vector<uint8_t>>::from_value({1, 2}),
                          MaybePruned<Assumptions>::from_value(Assumptions{})};
  auto preflight = backend.preflight_segment(segment);
  ASSERT_TRUE(preflight.ok());
  EXPECT_EQ(preflight->index, 2u);
  EXPECT_EQ(preflight->output, segment.output);
  EXPECT_EQ(preflight->terminate_state, segment.segment.claim.terminate_state);
  EXPECT_EQ(preflight->witness, nullptr);
}

// Every segment repeats the same halted claim with absent input and output. The journal is fixed
// at {4, 5}.
Receipt composite_receipt(size_t segments, std::vector<InnerReceipt<Unknown>> assumptions) {
  CompositeReceipt composite;
  composite.segments.resize(segments, SegmentReceipt{{}, 0, "fake", Digest::zero(),
                                                     ReceiptClaim{MaybePruned<SystemState>::from_value({}),
                                                                  MaybePruned<SystemState>::from_value({}),
                                                                  ExitCode::halted(0), absent_input(),
                                                                  absent_output()}});
  composite.assumption_receipts = std::move(assumptions);
  Receipt r;
  r.inner.kind = std::move(composite);
  r.journal.bytes = {4, 5};
  return r;
}

TEST(DevModeBackend, CompressionsByAssumptionKind) {
  DevModeProverBackend backend;
  InnerReceipt<Unknown> fake, groth16, succinct, nested;
  fake.kind = FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(Digest::zero())};
  groth16.kind = Groth16Receipt<Unknown>{{}, MaybePruned<Unknown>::from_digest(Digest::zero()), Digest::zero()};
  succinct.kind = fake_succinct_receipt<Unknown>();
  // nested is a composite with two segments and one succinct assumption. nested_fake has one
  // segment and a fake assumption, to check refusal inside nesting.
  nested.kind = std::get<CompositeReceipt>(composite_receipt(2, {succinct}).inner.kind);
  InnerReceipt<Unknown> nested_fake;
  nested_fake.kind = std::get<CompositeReceipt>(composite_receipt(1, {fake}).inner.kind);

  const struct {
    size_t segments;
    std::vector<InnerReceipt<Unknown>> assumptions;
    std::string error;
  } cases[] = {
      {1, {}, ""},
      {4, {succinct, nested}, ""},
      {0, {}, "malformed composite receipt has no continuation segment receipts"},
      {2, {fake}, "compressing composite receipts with fake receipt assumptions is not supported"},
      {2, {succinct, groth16}, "compressing composite receipts with Groth16 receipt assumptions is not supported"},
      {1, {nested_fake}, "compressing composite receipts with fake receipt assumptions is not supported"},
  };
  for (const auto& c : cases) {
    const Receipt receipt = composite_receipt(c.segments, c.assumptions);
    const auto& composite = std::get<CompositeReceipt>(receipt.inner.kind);
    // Both compressions are run on every row, and they must agree on success and on the exact
    // error text.
    auto plain = backend.composite_to_succinct(composite);
    auto work = backend.composite_to_succinct_wkpr(composite);
    if (c.error.empty()) {
      ASSERT_TRUE(plain.ok()) << plain.error().to_string();
      ASSERT_TRUE(work.ok()) << work.error().to_string();
      EXPECT_EQ(*plain, fake_succinct_receipt<ReceiptClaim>());
      EXPECT_EQ(*work, fake_succinct_receipt<WorkClaim>());
    } else {
      ASSERT_FALSE(plain.ok()) << c.error;
      ASSERT_FALSE(work.ok()) << c.error;
      EXPECT_EQ(plain.error().to_string(), c.error);
      EXPECT_EQ(work.error().to_string(), c.error);
    }
  }
}

TEST(DevModeBackend, CompressMakesAFakeReceiptOfTheClaimOnlyInDevMode) {
  DevModeProverBackend backend;
  const Receipt composite = composite_receipt(2, {});
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = true;
  // The receipt kind is set but not consulted. The result is a fake receipt whatever kind was
  // asked for.
  opts.receipt_kind = ReceiptKind::Succinct;  // not consulted
  auto r = backend.compress(opts, composite);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  const auto& fake = std::get<FakeReceipt<ReceiptClaim>>(r->inner.kind);
  // The fake receipt keeps the composite's claim, taken through inner_claim, and its journal.
  EXPECT_EQ(fake.claim, *inner_claim(composite.inner));
  EXPECT_EQ(r->journal, composite.journal);

  opts.dev_mode = false;
  auto off = backend.compress(opts, composite);
  ASSERT_FALSE(off.ok());
  EXPECT_EQ(off.error().to_string(), kDisabled);
}

TEST(DevModeBackend, NoGroth16ReceiptWithoutASeal) {
  DevModeProverBackend backend;
  // A fake succinct receipt has no seal to convert, so there is no Groth16 receipt.
  EXPECT_FALSE(backend.succinct_to_groth16(fake_succinct_receipt<ReceiptClaim>()).ok());
}

TEST(BackendFactory, DevModeOptionsGetTheDevModeBackendWithAWarning) {
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = true;
  testing::internal::CaptureStderr();
  // With dev mode on, the factory returns the dev-mode backend and writes one warning line to
  // stderr.
  auto backend = get_prover_backend(opts);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(dynamic_cast<DevModeProverBackend*>(backend.get()), nullptr);
  EXPECT_EQ(err, "WARNING: proving in dev mode. This will not generate valid, secure proofs.\n");

  opts.dev_mode = false;
  opts.max_segment_po2 = 19;
  testing::internal::CaptureStderr();
  auto local = get_prover_backend(opts);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  auto* lb = dynamic_cast<LocalProverBackend*>(local.get());
  ASSERT_NE(lb, nullptr);
  // With dev mode off, the local backend is chosen silently and keeps the options exactly,
  // including max_segment_po2 19.
  EXPECT_EQ(lb->opts(), opts);
}

TEST(LocalProverBackend, RefusesOversizedSegmentsBeforeTheirPreflight) {
  LocalProverBackend backend(ProverOpts::default_opts());
  SessionSegment segment;
  segment.segment.po2 = 23;
  auto refused = backend.preflight_segment(segment);
  ASSERT_FALSE(refused.ok());
  // The default options allow po2 up to 22, so 23 is refused in preflight.
  EXPECT_EQ(refused.error().to_string(), "segment po2 exceeds max on ProverOpts: 23 > 22");
}

TEST(InProcessProver, CompressWithDevModeOptionsIsAnsweredByTheDevModeBackend) {
  InProcessProver prover("local");
  EXPECT_EQ(prover.get_name(), "local");
  ProverOpts opts = ProverOpts::default_opts();
  opts.dev_mode = true;
  testing::internal::CaptureStderr();
  // The prover is named "local", yet dev-mode options still get a fake receipt back.
  auto r = prover.compress(opts, composite_receipt(1, {}));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_TRUE(std::holds_alternative<FakeReceipt<ReceiptClaim>>(r->inner.kind));
}

}  // namespace
}  // namespace ornix
