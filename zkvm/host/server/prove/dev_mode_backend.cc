/*
 * A dev-mode prover: the guest runs for real, but every receipt is a fake carrying zero digests
 * instead of a proof. Each proving step can sleep for a configured delay through sleep_step, so
 * callers can mimic the timing of real proving. Session proving, preflighted segment proving and
 * compress refuse to work unless the verifier context or options allow dev mode. The succinct
 * steps return fakes without that check.
 */
#include "zkvm/host/server/prove/dev_mode_backend.h"

#include <time.h>

#include <cerrno>
#include <climits>
#include <string>

#include "zkvm/host/server/exec/zkvm_executor.h"
#include "zkvm/host/server/prove/session_claim.h"
#include "zkvm/host/server/prove/warnings.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {

namespace {

constexpr std::string_view kSessionWarning =
    "WARNING: Proving in dev mode does not generate a valid receipt. Receipts generated from this process are "
    "invalid and should never be used in production.";

// The metadata names the zero digest as its verifier parameters; the claim and journal are moved
// in as given.
Receipt fake_receipt(MaybePruned<ReceiptClaim> claim, std::vector<uint8_t> journal) {
  Receipt r;
  r.inner.kind = FakeReceipt<ReceiptClaim>{std::move(claim)};
  r.journal.bytes = std::move(journal);
  r.metadata.verifier_parameters = Digest::zero();
  return r;
}

// A segment without a terminate state ended in a system split. Otherwise a0_lo 0 or 1 picks halted
// or paused with a0_hi, and any other value is an error.
Result<ExitCode> exit_code_of(const std::optional<rv32im::TerminateState>& terminate) {
  if (!terminate) return ExitCode::system_split();
  switch (terminate->a0_lo) {
    case 0:
      return ExitCode::halted(terminate->a0_hi);
    case 1:
      return ExitCode::paused(terminate->a0_hi);
    default:
      return Error("Illegal halt type: " + std::to_string(terminate->a0_lo));
  }
}

}  // namespace

void sleep_for(const DevModeDuration& d) {
  if (d.secs == 0 && d.nanos == 0) return;
  timespec remaining{};
  // Seconds above LLONG_MAX are capped. Nanoseconds are taken modulo 10^9, so a nanos of
  // 1,500,000,000 adds 0.5 s and the extra second is dropped.
  remaining.tv_sec = d.secs > static_cast<uint64_t>(LLONG_MAX) ? LLONG_MAX : static_cast<time_t>(d.secs);
  remaining.tv_nsec = d.nanos % 1000000000u;
  // clock_nanosleep returns the error number instead of setting errno, and it writes the time left
  // into remaining. An interrupted sleep therefore resumes for just the rest, and any other result
  // ends the loop.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
  }
}

Error dev_mode_disabled_error() {
  return Error("zkVM: dev mode is disabled. Unset ORNIX_DEV_MODE environment variable to produce valid proofs");
}

// The member pointer picks which delay field applies; without a configured delay, nothing sleeps.
void DevModeProverBackend::sleep_step(const DevModeDuration DevModeDelay::*step) const {
  if (delay_) sleep_for((*delay_).*step);
}

Result<ProveInfo> DevModeProverBackend::prove(ExecutorEnv env, std::span<const uint8_t> image) {
  const VerifierContext ctx = VerifierContext::default_context();
  return prove_with_ctx(std::move(env), ctx, image);
}

Result<ProveInfo> DevModeProverBackend::prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                                       std::span<const uint8_t> image) {
  // Starts as an error so the result can be assigned inside the scope below.
  Result<Session> session = Error("no run");
  {
    // The executor is destroyed at the end of this scope, before the session is proved.
    ORNIX_ASSIGN_OR_RETURN(std::unique_ptr<ZkvmExecutor> executor, ZkvmExecutor::create(std::move(env), image));
    session = executor->run_dev();
  }  // the executor's run state is released before proving
  if (!session) return std::move(session).error();
  return prove_session(ctx, *session);
}

Result<ProveInfo> DevModeProverBackend::prove_session(const VerifierContext& ctx, const Session& session) {
  // The warning is printed before the dev-mode check, so even a refused call prints it.
  warning_line(kSessionWarning);
  if (!ctx.dev_mode) return dev_mode_disabled_error();

  auto claim = compute_session_claim(session);
  if (!claim) return std::move(claim.error()).with_context("failed to compute claim for session");

  ProveInfo info;
  info.receipt = fake_receipt(MaybePruned<ReceiptClaim>::from_value(*claim),
                              session.journal ? session.journal->bytes : std::vector<uint8_t>{});
  // The work range covers segments 0 to n - 1 under the nonce: 3 segments give 0..2 and 0 segments
  // give 0..0. The work counts the session's total cycles.
  if (session.work_nonce) {
    // Work ranges are inclusive: a run of n segments spans segments 0 to n - 1.
    const uint64_t n = session.segments.size();
    WkprNonce min = *session.work_nonce;
    min.segment = 0;
    WkprNonce max = min;
    max.segment = n == 0 ? 0 : static_cast<uint32_t>(n - 1);
    Work work{min, max, session.total_cycles};
    info.work_receipt = GenericReceipt<WorkClaim>(FakeReceipt<WorkClaim>{MaybePruned<WorkClaim>::from_value(
        WorkClaim{MaybePruned<ReceiptClaim>::from_value(*claim), MaybePruned<Work>::from_value(work)})});
  }
  info.stats = session_stats(session);
  return info;
}

Result<SegmentReceipt> DevModeProverBackend::prove_segment(const VerifierContext& ctx,
                                                           const SessionSegment& segment) {
  ORNIX_ASSIGN_OR_RETURN(SegmentPreflight preflight, preflight_segment(segment));
  return prove_preflighted_segment(ctx, std::move(preflight));
}

// Only copies the output, index and terminate state; no trace is built.
Result<SegmentPreflight> DevModeProverBackend::preflight_segment(const SessionSegment& segment) {
  sleep_step(&DevModeDelay::preflight);
  SegmentPreflight preflight;
  preflight.output = segment.output;
  preflight.index = segment.index;
  preflight.terminate_state = segment.segment.claim.terminate_state;
  return preflight;
}

Result<SegmentReceipt> DevModeProverBackend::prove_preflighted_segment(const VerifierContext& ctx,
                                                                       SegmentPreflight preflight) {
  if (!ctx.dev_mode) return dev_mode_disabled_error();
  sleep_step(&DevModeDelay::segment);
  ORNIX_ASSIGN_OR_RETURN(ExitCode exit, exit_code_of(preflight.terminate_state));
  // Every claim part except the exit code is the zero digest, so the segment's state, input and
  // output are not carried.
  ReceiptClaim claim{MaybePruned<SystemState>::from_digest(Digest::zero()),
                     MaybePruned<SystemState>::from_digest(Digest::zero()), exit,
                     MaybePruned<std::optional<ClaimInput>>::from_digest(Digest::zero()),
                     MaybePruned<std::optional<Output>>::from_digest(Digest::zero())};
  // The receipt keeps the segment index, the name "fake" and the zero digest.
  return SegmentReceipt{{}, preflight.index, "fake", Digest::zero(), std::move(claim)};
}

Result<SuccinctReceipt<Unknown>> DevModeProverBackend::prove_keccak(const ProveKeccakRequest&) {
  sleep_step(&DevModeDelay::keccak);
  return fake_succinct_receipt<Unknown>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::lift(const SegmentReceipt&) {
  sleep_step(&DevModeDelay::lift);
  return fake_succinct_receipt<ReceiptClaim>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::join(const SuccinctReceipt<ReceiptClaim>&,
                                                                 const SuccinctReceipt<ReceiptClaim>&) {
  sleep_step(&DevModeDelay::join);
  return fake_succinct_receipt<ReceiptClaim>();
}

Result<SuccinctReceipt<UnionClaim>> DevModeProverBackend::union_(const SuccinctReceipt<Unknown>&,
                                                                 const SuccinctReceipt<Unknown>&) {
  // The union delay is optional inside DevModeDelay, so this sleeps only when both the delay and
  // this field are set.
  if (delay_ && delay_->union_) sleep_for(*delay_->union_);
  return fake_succinct_receipt<UnionClaim>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::resolve(const SuccinctReceipt<ReceiptClaim>&,
                                                                    const SuccinctReceipt<Unknown>&) {
  sleep_step(&DevModeDelay::resolve);
  return fake_succinct_receipt<ReceiptClaim>();
}

Result<SuccinctReceipt<WorkClaim>> DevModeProverBackend::lift_wkpr(const SegmentReceipt&) {
  sleep_step(&DevModeDelay::lift);
  return fake_succinct_receipt<WorkClaim>();
}

Result<SuccinctReceipt<WorkClaim>> DevModeProverBackend::join_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                   const SuccinctReceipt<WorkClaim>&) {
  sleep_step(&DevModeDelay::join);
  return fake_succinct_receipt<WorkClaim>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::join_unwrap_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                             const SuccinctReceipt<WorkClaim>&) {
  sleep_step(&DevModeDelay::join);
  return fake_succinct_receipt<ReceiptClaim>();
}

Result<SuccinctReceipt<WorkClaim>> DevModeProverBackend::resolve_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                      const SuccinctReceipt<Unknown>&) {
  sleep_step(&DevModeDelay::resolve);
  return fake_succinct_receipt<WorkClaim>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::resolve_unwrap_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                                const SuccinctReceipt<Unknown>&) {
  sleep_step(&DevModeDelay::resolve);
  return fake_succinct_receipt<ReceiptClaim>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::unwrap_wkpr(const SuccinctReceipt<WorkClaim>&) {
  // unwrap_wkpr and identity_poseidon_254 never sleep.
  return fake_succinct_receipt<ReceiptClaim>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::identity_poseidon_254(
    const SuccinctReceipt<ReceiptClaim>&) {
  return fake_succinct_receipt<ReceiptClaim>();
}

template <typename C>
Result<SuccinctReceipt<C>> DevModeProverBackend::compress_composite(const CompositeReceipt& receipt) {
  // A composite with no segments is refused before any sleep.
  if (receipt.segments.empty()) return Error("malformed composite receipt has no continuation segment receipts");
  // Each step sleeps as its plain or work-carrying operation would, and yields the same fake.
  sleep_step(&DevModeDelay::lift);
  // Sleeps as real compression would: n segments cost n lifts and n - 1 joins, plus one resolve
  // per assumption. For example, 3 segments and 1 assumption give 3 lifts, 2 joins and 1 resolve.
  for (size_t i = 1; i < receipt.segments.size(); ++i) {
    sleep_step(&DevModeDelay::lift);
    sleep_step(&DevModeDelay::join);
  }
  for (const auto& assumption : receipt.assumption_receipts) {
    if (assumption.groth16_if() != nullptr)
      return Error("compressing composite receipts with Groth16 receipt assumptions is not supported");
    if (std::holds_alternative<FakeReceipt<Unknown>>(assumption.kind))
      return Error("compressing composite receipts with fake receipt assumptions is not supported");
    // A nested composite is compressed recursively: it sleeps its own delays, fails on its own
    // errors, and its result is dropped.
    if (const auto* nested = std::get_if<CompositeReceipt>(&assumption.kind)) {
      ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> inner, composite_to_succinct(*nested));
      (void)into_unknown(std::move(inner));
    }
    sleep_step(&DevModeDelay::resolve);
  }
  return fake_succinct_receipt<C>();
}

Result<SuccinctReceipt<ReceiptClaim>> DevModeProverBackend::composite_to_succinct(const CompositeReceipt& receipt) {
  return compress_composite<ReceiptClaim>(receipt);
}

Result<SuccinctReceipt<WorkClaim>> DevModeProverBackend::composite_to_succinct_wkpr(const CompositeReceipt& receipt) {
  return compress_composite<WorkClaim>(receipt);
}

Result<Groth16Receipt<ReceiptClaim>> DevModeProverBackend::succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>&) {
  return Error(
      "succinct_to_groth16 is not supported in dev mode: a fake succinct receipt has no seal to convert into a "
      "Groth16 seal");
}

Result<Receipt> DevModeProverBackend::compress(const ProverOpts& opts, const Receipt& receipt) {
  if (!opts.dev_mode) return dev_mode_disabled_error();
  // The fake keeps the source receipt's claim and journal; if the claim cannot be read, that error
  // is returned.
  auto claim = inner_claim(receipt.inner);
  if (!claim) return claim.error().to_error();
  return fake_receipt(std::move(*claim), receipt.journal.bytes);
}

}  // namespace ornix
