#include "zkvm/host/server/prove/local_backend.h"

#include <string>

#include "zkvm/host/server/prove/keccak/prove_keccak.h"

namespace ornix {

namespace {

constexpr std::string_view kSegmentProver = "the RV32IM segment prover";
constexpr std::string_view kRecursion = "the recursion prover";
constexpr std::string_view kGroth16 = "the hand-over of the identity seal to the Groth16 container prover";

}  // namespace

Error local_stage_missing(std::string_view stage) {
  return Error("local proving is not available in this build: " + std::string(stage) +
               " is not built yet (ORNIX_DEV_MODE=1 runs the guest and makes fake receipts)");
}

LocalProverBackend::LocalProverBackend(ProverOpts opts) : opts_(std::move(opts)) { opts_.dev_mode = false; }

Result<ProveInfo> LocalProverBackend::prove(ExecutorEnv env, std::span<const uint8_t> image) {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = opts_.dev_mode;
  return prove_with_ctx(std::move(env), ctx, image);
}

// Executing first would only spend the guest's run before the same failure.
Result<ProveInfo> LocalProverBackend::prove_with_ctx(ExecutorEnv, const VerifierContext&, std::span<const uint8_t>) {
  return local_stage_missing(kSegmentProver);
}

Result<ProveInfo> LocalProverBackend::prove_session(const VerifierContext&, const Session&) {
  return local_stage_missing(kSegmentProver);
}

Result<SegmentReceipt> LocalProverBackend::prove_segment(const VerifierContext& ctx, const SessionSegment& segment) {
  ORNIX_ASSIGN_OR_RETURN(SegmentPreflight preflight, preflight_segment(segment));
  return prove_preflighted_segment(ctx, std::move(preflight));
}

Result<SegmentPreflight> LocalProverBackend::preflight_segment(const SessionSegment& segment) {
  if (segment.segment.po2 > opts_.max_segment_po2)
    return Error("segment po2 exceeds max on ProverOpts: " + std::to_string(segment.segment.po2) + " > " +
                 std::to_string(opts_.max_segment_po2));
  return local_stage_missing(kSegmentProver);
}

Result<SegmentReceipt> LocalProverBackend::prove_preflighted_segment(const VerifierContext&, SegmentPreflight) {
  return local_stage_missing(kSegmentProver);
}

Result<SuccinctReceipt<Unknown>> LocalProverBackend::prove_keccak(const ProveKeccakRequest& request) {
  return ornix::prove_keccak(request);
}

Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::lift(const SegmentReceipt&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::join(const SuccinctReceipt<ReceiptClaim>&,
                                                               const SuccinctReceipt<ReceiptClaim>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<UnionClaim>> LocalProverBackend::union_(const SuccinctReceipt<Unknown>&,
                                                               const SuccinctReceipt<Unknown>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::resolve(const SuccinctReceipt<ReceiptClaim>&,
                                                                  const SuccinctReceipt<Unknown>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::lift_wkpr(const SegmentReceipt&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::join_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                 const SuccinctReceipt<WorkClaim>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::join_unwrap_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                           const SuccinctReceipt<WorkClaim>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::resolve_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                    const SuccinctReceipt<Unknown>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::resolve_unwrap_wkpr(const SuccinctReceipt<WorkClaim>&,
                                                                              const SuccinctReceipt<Unknown>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::unwrap_wkpr(const SuccinctReceipt<WorkClaim>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::identity_poseidon_254(const SuccinctReceipt<ReceiptClaim>&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::composite_to_succinct(const CompositeReceipt&) {
  return local_stage_missing(kRecursion);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::composite_to_succinct_wkpr(const CompositeReceipt&) {
  return local_stage_missing(kRecursion);
}
Result<Groth16Receipt<ReceiptClaim>> LocalProverBackend::succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt) {
  // The Groth16 proof wraps the seal of the identity program under "poseidon_254": that run
  // comes first, and its failure (the recursion prover is not built yet) is the conversion's.
  ORNIX_ASSIGN_OR_RETURN(const SuccinctReceipt<ReceiptClaim> identity, identity_poseidon_254(receipt));
  (void)identity;
  return local_stage_missing(kGroth16);
}
Result<Receipt> LocalProverBackend::compress(const ProverOpts&, const Receipt&) {
  return local_stage_missing(kRecursion);
}

}  // namespace ornix
