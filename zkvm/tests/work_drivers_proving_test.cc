// The work-carrying recursion drivers over real recursion proofs: work receipts of chosen
// claims and works from a test-only program (claim_injector.h) are joined, resolved and
// unwrapped by the generated programs; the built-in guest with a work job identity proves
// through the local backend into a succinct receipt and a work receipt that spans its session;
// runs whose decoded claim differs from the expected one are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "zkvm/claim/claim_digest.h"
#include "zkvm/claim/claim_errors.h"
#include "zkvm/claim/claim_merge.h"
#include "zkvm/claim/conditional_claim.h"
#include "zkvm/claim/known_ids.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/recursion/work_drivers.h"
#include "zkvm/tests/claim_injector.h"
#include "zkvm/tests/local_prove_fixture.h"
#include "zkvm/tests/proof_timing.h"
#include "zkvm/tests/receipt_samples.h"

namespace ornix {
namespace {

using Code = VerificationError::Code;
using testing::digest_of_byte;

const testing::InjectorEnv& env() { return testing::injector_env(); }

using testing::seconds_since;

WkprNonce nonce(uint32_t segment) {
  WkprNonce n;
  n.log = {1, 2, 3, 4, 5};
  n.job = 7;
  n.segment = segment;
  return n;
}

using testing::claim_a;
using testing::claim_b;

// Segment 0 and segment 1 of job 7; the value of the second crosses a 16-bit boundary in the sum.
const Work kWorkA{nonce(0), nonce(0), 0xFFFF};
const Work kWorkB{nonce(1), nonce(1), 0x10001};

// Each case runs in a process of its own, so each receipt is proved on first use only: a case
// pays for the receipts it reads, not for the whole set.
using testing::timed;

const SuccinctReceipt<WorkClaim>& work_a() {
  static const auto r = timed("injected receipt a", [] { return env().inject(claim_a(), kWorkA); });
  return r;
}

const SuccinctReceipt<WorkClaim>& work_b() {
  static const auto r = timed("injected receipt b", [] { return env().inject(claim_b(), kWorkB); });
  return r;
}

// claim_a without work, as an assumption.
const SuccinctReceipt<ReceiptClaim>& plain_a() {
  static const auto r = timed("injected plain receipt a", [] { return env().inject(claim_a()); });
  return r;
}

template <typename C>
VerifyStatus check(const SuccinctReceipt<C>& r, const VerifierContext& ctx) {
  return verify_succinct_integrity(seal_ref(r, digest_of(r.claim)), ctx);
}

const Work& work_of(const SuccinctReceipt<WorkClaim>& r) { return *r.claim.value_if()->work.value_if(); }

TEST(WorkDriversTest, JoinSpansBothRangesAndUnwrapsToTheJoinedClaim) {
  work_a();  // both proved before the clock starts
  work_b();
  auto t = std::chrono::steady_clock::now();
  auto joined = join_wkpr(env().programs, work_a(), work_b());
  ASSERT_TRUE(joined.ok()) << joined.error().to_string();
  std::printf("join_wkpr: %.1f s\n", seconds_since(t));
  const ReceiptClaim inner = join_claims(work_a().claim.value_if()->claim, work_b().claim.value_if()->claim).value();
  EXPECT_EQ(digest_of(joined->claim.value_if()->claim), digest_of(inner));
  EXPECT_EQ(work_of(*joined), (Work{nonce(0), nonce(1), 0x20000}));
  EXPECT_EQ(joined->control_id, recursion::kBuiltinPoseidon2ControlIds[2].control_id);
  ASSERT_TRUE(check(*joined, env().ctx).ok());

  t = std::chrono::steady_clock::now();
  auto unwrapped = join_unwrap_wkpr(env().programs, work_a(), work_b());
  ASSERT_TRUE(unwrapped.ok()) << unwrapped.error().to_string();
  std::printf("join_unwrap_wkpr: %.1f s\n", seconds_since(t));
  EXPECT_EQ(unwrapped->hashfn, "poseidon2");
  EXPECT_EQ(digest_of(unwrapped->claim), digest_of(inner));
  EXPECT_TRUE(check(*unwrapped, env().ctx).ok());

  t = std::chrono::steady_clock::now();
  auto plain = prove_unwrap_wkpr(env().programs, *joined);
  ASSERT_TRUE(plain.ok()) << plain.error().to_string();
  std::printf("unwrap_wkpr: %.1f s\n", seconds_since(t));
  EXPECT_EQ(plain->hashfn, "poseidon2");
  EXPECT_EQ(digest_of(plain->claim), digest_of(joined->claim.value_if()->claim));
  EXPECT_TRUE(check(*plain, env().ctx).ok());
}

TEST(WorkDriversTest, RangesThatDoNotTouchCannotBeJoined) {
  const SuccinctReceipt<WorkClaim> gap = env().inject(claim_b(), Work{nonce(2), nonce(2), 1});
  const std::string expected = "work nonce ranges are not contiguous: (" + nonce_debug_string(nonce(0)) + ", " +
                               nonce_debug_string(nonce(0)) + ") and (" + nonce_debug_string(nonce(2)) + ". " +
                               nonce_debug_string(nonce(2)) + ")";
  auto joined = join_wkpr(env().programs, work_a(), gap);
  ASSERT_FALSE(joined.ok());
  EXPECT_EQ(joined.error().to_string(), expected);
  auto unwrapped = join_unwrap_wkpr(env().programs, work_a(), gap);
  ASSERT_FALSE(unwrapped.ok());
  EXPECT_EQ(unwrapped.error().to_string(), expected);
  // The programs themselves refuse the join: a run over the same input fails.
  for (bool unwrap : {false, true}) {
    auto prepared = prove_join_wkpr_program(env().programs, work_a(), gap, unwrap);
    ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
    EXPECT_FALSE(prepared->prover.run().ok()) << unwrap;
  }
  // So does the largest nonce followed by zero: the range would wrap.
  WkprNonce top;
  top.log = {~0u, ~0u, ~0u, ~0u, ~0u};
  top.job = ~0ull;
  top.segment = ~0u;
  const SuccinctReceipt<WorkClaim> last = env().inject(claim_a(), Work{top, top, 1});
  const SuccinctReceipt<WorkClaim> first = env().inject(claim_b(), Work{WkprNonce{}, WkprNonce{}, 1});
  EXPECT_FALSE(join_wkpr(env().programs, last, first).ok());
  auto wrapped = prove_join_wkpr_program(env().programs, last, first, false);
  ASSERT_TRUE(wrapped.ok());
  EXPECT_FALSE(wrapped->prover.run().ok());
}

// Failures that come before any run: the receipts are never queued for proving.
TEST(WorkDriversTest, InputsRefusedBeforeAnyRun) {
  const auto assumption = into_unknown(SuccinctReceipt<ReceiptClaim>(plain_a()));
  SuccinctReceipt<WorkClaim> other_root = work_b();
  other_root.control_inclusion_proof.digests[7].words[0] ^= 1;
  const Digest root_a = control_root(work_a()).value(), root_b = control_root(other_root).value();
  auto roots = join_wkpr(env().programs, work_a(), other_root);
  ASSERT_FALSE(roots.ok());
  EXPECT_EQ(roots.error().to_string(),
            "merkle roots for a and b do not match: " + root_a.to_hex() + " != " + root_b.to_hex());

  SuccinctReceipt<WorkClaim> sha = work_a();
  sha.hashfn = "sha-256";
  EXPECT_EQ(join_wkpr(env().programs, work_a(), sha).error().to_string(),
            "recursion programs only supports poseidon2 hashfn; received sha-256");

  // A pruned work, a pruned inner claim or a pruned work claim: PrunedValueError of its digest.
  SuccinctReceipt<WorkClaim> pruned_work = work_b();
  pruned_work.claim.value_if()->work = MaybePruned<Work>::from_digest(work_digest(kWorkB));
  SuccinctReceipt<WorkClaim> pruned_claim = work_b();
  pruned_claim.claim.value_if()->claim = MaybePruned<ReceiptClaim>::from_digest(digest_of(claim_b()));
  SuccinctReceipt<WorkClaim> pruned_whole = work_b();
  pruned_whole.claim = MaybePruned<WorkClaim>::from_digest(digest_of(work_b().claim));
  const std::pair<const SuccinctReceipt<WorkClaim>*, Digest> pruned[] = {
      {&pruned_work, work_digest(kWorkB)}, {&pruned_claim, digest_of(claim_b())}, {&pruned_whole, digest_of(work_b().claim)}};
  for (const auto& [receipt, digest] : pruned) {
    const std::string want = "value is pruned: " + digest.to_hex();
    EXPECT_EQ(join_wkpr(env().programs, work_a(), *receipt).error().to_string(), want);
    EXPECT_EQ(join_unwrap_wkpr(env().programs, work_a(), *receipt).error().to_string(), want);
    EXPECT_EQ(resolve_wkpr(env().programs, *receipt, assumption).error().to_string(), want);
    EXPECT_EQ(resolve_unwrap_wkpr(env().programs, *receipt, assumption).error().to_string(), want);
    EXPECT_EQ(prove_unwrap_wkpr(env().programs, *receipt).error().to_string(), want);
  }

  // An assumption receipt under another root than the head's (the conditional's own root).
  SuccinctReceipt<Unknown> elsewhere = assumption;
  elsewhere.control_inclusion_proof.digests[7].words[0] ^= 1;
  EXPECT_EQ(resolve_wkpr(env().programs, work_b(), elsewhere).error().to_string(),
            "assumption receipt control root does not match head of assumptions list");

  CompositeReceipt empty;
  EXPECT_EQ(composite_to_succinct_wkpr(env().programs, empty).error().to_string(),
            "malformed composite receipt has no continuation segment receipts");
}

// The head assumption has the zero control root, so the assumption receipt is checked against
// the conditional receipt's own root; the work passes unchanged.
TEST(WorkDriversTest, ResolveWithTheZeroHeadRootKeepsTheWork) {
  const auto assumption = into_unknown(SuccinctReceipt<ReceiptClaim>(plain_a()));
  const ReceiptClaim resolved = check_conditional_claim(claim_b(), digest_of(claim_a())).value();
  work_b();  // proved before the clock starts
  auto t = std::chrono::steady_clock::now();
  auto work = resolve_wkpr(env().programs, work_b(), assumption);
  ASSERT_TRUE(work.ok()) << work.error().to_string();
  std::printf("resolve_wkpr: %.1f s\n", seconds_since(t));
  EXPECT_EQ(digest_of(work->claim.value_if()->claim), digest_of(resolved));
  EXPECT_EQ(work_of(*work), kWorkB);
  EXPECT_TRUE(check(*work, env().ctx).ok());

  t = std::chrono::steady_clock::now();
  auto plain = resolve_unwrap_wkpr(env().programs, work_b(), assumption);
  ASSERT_TRUE(plain.ok()) << plain.error().to_string();
  std::printf("resolve_unwrap_wkpr: %.1f s\n", seconds_since(t));
  EXPECT_EQ(digest_of(plain->claim), digest_of(resolved));
  EXPECT_TRUE(check(*plain, env().ctx).ok());
}

// The built-in guest with a work job identity over several po2-14 segments.
struct GuestRun {
  Receipt succinct;
  SuccinctReceipt<WorkClaim> work;
  SessionStats stats;
  CompositeReceipt composite;
};

WkprNonce job_base() {
  WkprNonce n;
  n.log = {0xAAAA0001, 0, 0, 0, 0x12345678};
  n.job = 0x100000003ull;
  return n;
}

Result<ProveInfo> prove_with_job(ProverOpts opts) {
  LocalProverBackend backend(std::move(opts));
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  ExecutorEnv e = testing::guest_env(testing::pattern_bytes(300), 14);
  e.work_nonce = job_base();
  return backend.prove_with_ctx(std::move(e), ctx, builtin_guest_program());
}

const GuestRun& guest_run() {
  static const GuestRun run = [] {
    unsetenv("ORNIX_DEV_MODE");
    auto t = std::chrono::steady_clock::now();
    Result<ProveInfo> info = prove_with_job(ProverOpts::succinct());
    if (!info.ok()) fatal(info.error().to_string());
    std::printf("session of %llu segments proved to succinct with work: %.1f s\n",
                static_cast<unsigned long long>(info->stats.segments), seconds_since(t));
    if (!info->work_receipt) fatal("no work receipt");
    Result<ProveInfo> composite = prove_with_job(ProverOpts::default_opts());
    if (!composite.ok()) fatal(composite.error().to_string());
    if (composite->work_receipt) fatal("a work receipt for the composite kind");
    return GuestRun{std::move(info->receipt), std::get<SuccinctReceipt<WorkClaim>>(*info->work_receipt), info->stats,
                    std::get<CompositeReceipt>(composite->receipt.inner.kind)};
  }();
  return run;
}

TEST(WorkSessionProving, SuccinctReceiptAndAWorkReceiptOverTheWholeSession) {
  const GuestRun& run = guest_run();
  ASSERT_GE(run.stats.segments, 3u);
  ASSERT_TRUE(verify_receipt(run.succinct, testing::builtin_guest_image_id()).ok());
  const SuccinctReceipt<ReceiptClaim>& succinct = *run.succinct.inner.succinct_if();

  const WorkClaim& claim = *run.work.claim.value_if();
  WkprNonce last = job_base();
  last.segment = static_cast<uint32_t>(run.stats.segments - 1);
  EXPECT_EQ(*claim.work.value_if(), (Work{job_base(), last, run.stats.total_cycles}));
  EXPECT_EQ(digest_of(claim.claim), digest_of(succinct.claim));
  // The seal verifies under the built-in control root and states the work claim's digest.
  const VerifierContext builtin = VerifierContext::default_context();
  auto ok = check(run.work, builtin);
  ASSERT_TRUE(ok.ok()) << ok.error().message();

  struct Case {
    const char* what;
    void (*damage)(SuccinctReceipt<WorkClaim>&);
    Code code;
  };
  const Case cases[] = {
      {"seal word", [](auto& x) { x.seal[x.seal.size() / 2] ^= 1; }, Code::ProofInvalid},
      {"nonce", [](auto& x) { x.claim.value_if()->work.value_if()->nonce_max.segment += 1; }, Code::JournalDigestDiffers},
      {"nonce log", [](auto& x) { x.claim.value_if()->work.value_if()->nonce_min.log[4] ^= 1; },
       Code::JournalDigestDiffers},
      {"value", [](auto& x) { x.claim.value_if()->work.value_if()->value += 1; }, Code::JournalDigestDiffers},
      {"control id", [](auto& x) { x.control_id.words[3] ^= 8; }, Code::ControlIdMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SuccinctReceipt<WorkClaim> bad = run.work;
    c.damage(bad);
    auto status = check(bad, builtin);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), c.code) << status.error().message();
  }
}

TEST(WorkSessionProving, OneSegmentCompressesToItsLiftAndAFakeAssumptionFailsAfterTheLifts) {
  const GuestRun& run = guest_run();
  const SegmentReceipt& first = run.composite.segments[0];
  const RecursionPrograms programs = RecursionPrograms::builtin();
  auto t = std::chrono::steady_clock::now();
  auto lifted = lift_wkpr(programs, first);
  ASSERT_TRUE(lifted.ok()) << lifted.error().to_string();
  std::printf("lift_wkpr of one po2-14 segment: %.1f s\n", seconds_since(t));
  EXPECT_EQ(*lifted->claim.value_if()->work.value_if(), (Work{job_base(), job_base(), uint64_t{1} << 14}));
  EXPECT_EQ(digest_of(lifted->claim.value_if()->claim), digest_of(first.claim));
  EXPECT_TRUE(check(*lifted, VerifierContext::default_context()).ok());

  CompositeReceipt one{{first}, {}, run.composite.verifier_parameters};
  auto compressed = composite_to_succinct_wkpr(programs, one);
  ASSERT_TRUE(compressed.ok()) << compressed.error().to_string();
  // The same receipt but for the seal, which every proof draws afresh.
  EXPECT_EQ(compressed->claim, lifted->claim);
  EXPECT_EQ(compressed->control_id, lifted->control_id);
  EXPECT_EQ(compressed->control_inclusion_proof, lifted->control_inclusion_proof);
  EXPECT_EQ(compressed->verifier_parameters, lifted->verifier_parameters);
  EXPECT_TRUE(check(*compressed, VerifierContext::default_context()).ok());

  one.assumption_receipts.push_back(
      InnerReceipt<Unknown>{FakeReceipt<Unknown>{MaybePruned<Unknown>::from_digest(digest_of_byte(4))}});
  auto fake = composite_to_succinct_wkpr(programs, one);
  ASSERT_FALSE(fake.ok());
  EXPECT_EQ(fake.error().to_string(), "compressing composite receipts with fake receipt assumptions is not supported");
  // The segments come first: a segment that cannot be lifted fails before the assumption is
  // looked at.
  one.segments[0].seal[0] = 3;
  EXPECT_EQ(composite_to_succinct_wkpr(programs, one).error().to_string(), "seal version mismatch");
}

// Segment 0 of the built-in guest with a work job identity, proved at po2 14.
SegmentReceipt first_work_segment() {
  ExecutorEnv e = testing::guest_env(testing::pattern_bytes(300), 14);
  e.work_nonce = job_base();
  auto executor = ZkvmExecutor::create(std::move(e), builtin_guest_program());
  if (!executor.ok()) fatal(executor.error().to_string());
  Result<Session> session = (*executor)->run();
  if (!session.ok()) fatal(session.error().to_string());
  Result<SessionSegment> segment = session->segments.at(0)->load();
  if (!segment.ok()) fatal(segment.error().to_string());
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = false;
  Result<SegmentReceipt> proved = LocalProverBackend(ProverOpts::default_opts()).prove_segment(ctx, *segment);
  if (!proved.ok()) fatal(proved.error().to_string());
  return std::move(*proved);
}

// Runs that succeed but whose decoded claim differs from the claim the host expects: a lift of
// a segment receipt whose claim was changed after its proof (the program reads only the
// seal), and the resolves of a conditional claim that ends with SessionLimit, whose exit words
// (2, 2) the programs pass on and the decoding reads back as SystemSplit.
TEST(WorkDriversTest, DecodedClaimsThatDoNotMergeAreRefusedAfterTheRun) {
  const auto assumption = into_unknown(SuccinctReceipt<ReceiptClaim>(plain_a()));
  ReceiptClaim limited = claim_b();
  limited.exit_code = ExitCode::session_limit();
  const SuccinctReceipt<WorkClaim> conditional = env().inject(limited, kWorkB);
  const ReceiptClaim resolved = check_conditional_claim(limited, digest_of(claim_a())).value();
  ReceiptClaim read_back = resolved;
  read_back.exit_code = ExitCode::system_split();
  const std::string resolve_error = "failed to merge resolved and decoded claims: " +
                                    MergeInequalityError{digest_of(resolved), digest_of(read_back)}.message();

  SegmentReceipt changed = first_work_segment();
  const Digest proven = digest_of(changed.claim);
  ASSERT_EQ(changed.claim.exit_code, ExitCode::system_split());
  changed.claim.exit_code = ExitCode::halted(0);
  const std::string lift_error = "failed to merge segment receipt claim into decode claim: " +
                                 MergeInequalityError{proven, digest_of(changed.claim)}.message();

  const RecursionPrograms& programs = env().programs;
  auto error_of = [](const auto& result) { return result.ok() ? std::string("no error") : result.error().to_string(); };
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string error;
  };
  const Case cases[] = {
      {"lift_wkpr", [&] { return error_of(lift_wkpr(programs, changed)); }, lift_error},
      {"resolve_wkpr", [&] { return error_of(resolve_wkpr(programs, conditional, assumption)); }, resolve_error},
      {"resolve_unwrap_wkpr", [&] { return error_of(resolve_unwrap_wkpr(programs, conditional, assumption)); },
       resolve_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(c.run(), c.error);
    std::printf("%s: %.1f s\n", c.name, seconds_since(t));
  }
}

}  // namespace
}  // namespace ornix
