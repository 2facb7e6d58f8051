// The in-process proving pipeline: segments are proved with the RV32IM circuit into a verified
// composite receipt, compressed by the recursion programs, and wrapped by the Groth16 stage that
// the executables install (groth16_stage.h). An operation whose stage is missing fails with an
// error that names it, so no receipt of another kind is ever made in its place.
#pragma once

#include <string_view>

#include "zkvm/host/server/prove/prover_backend.h"

namespace ornix {

class LocalProverBackend final : public ProverBackend {
 public:
  // `opts` is the backend's own copy; its dev-mode flag is always cleared.
  explicit LocalProverBackend(ProverOpts opts);

  const ProverOpts& opts() const { return opts_; }

  // The default context with the (cleared) dev-mode flag of the backend's options.
  Result<ProveInfo> prove(ExecutorEnv env, std::span<const uint8_t> image) override;
  Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx, std::span<const uint8_t> image) override;
  Result<ProveInfo> prove_session(const VerifierContext& ctx, const Session& session) override;
  Result<SegmentReceipt> prove_segment(const VerifierContext& ctx, const SessionSegment& segment) override;
  // Refuses a segment above the options' largest po2 before any other work.
  Result<SegmentPreflight> preflight_segment(const SessionSegment& segment) override;
  // prove_core, the claim decoded from the seal with the segment's own output, and the
  // receipt's verification (failures with the context "verify segment").
  Result<SegmentReceipt> prove_preflighted_segment(const VerifierContext& ctx, SegmentPreflight preflight) override;
  Result<SuccinctReceipt<Unknown>> prove_keccak(const ProveKeccakRequest& request) override;
  Result<SuccinctReceipt<ReceiptClaim>> lift(const SegmentReceipt& segment) override;
  Result<SuccinctReceipt<ReceiptClaim>> join(const SuccinctReceipt<ReceiptClaim>& a,
                                             const SuccinctReceipt<ReceiptClaim>& b) override;
  Result<SuccinctReceipt<UnionClaim>> union_(const SuccinctReceipt<Unknown>& a,
                                             const SuccinctReceipt<Unknown>& b) override;
  Result<SuccinctReceipt<ReceiptClaim>> resolve(const SuccinctReceipt<ReceiptClaim>& conditional,
                                                const SuccinctReceipt<Unknown>& assumption) override;
  Result<SuccinctReceipt<WorkClaim>> lift_wkpr(const SegmentReceipt& segment) override;
  Result<SuccinctReceipt<WorkClaim>> join_wkpr(const SuccinctReceipt<WorkClaim>& a,
                                               const SuccinctReceipt<WorkClaim>& b) override;
  Result<SuccinctReceipt<ReceiptClaim>> join_unwrap_wkpr(const SuccinctReceipt<WorkClaim>& a,
                                                         const SuccinctReceipt<WorkClaim>& b) override;
  Result<SuccinctReceipt<WorkClaim>> resolve_wkpr(const SuccinctReceipt<WorkClaim>& conditional,
                                                  const SuccinctReceipt<Unknown>& assumption) override;
  Result<SuccinctReceipt<ReceiptClaim>> resolve_unwrap_wkpr(const SuccinctReceipt<WorkClaim>& conditional,
                                                            const SuccinctReceipt<Unknown>& assumption) override;
  Result<SuccinctReceipt<ReceiptClaim>> unwrap_wkpr(const SuccinctReceipt<WorkClaim>& receipt) override;
  Result<SuccinctReceipt<ReceiptClaim>> identity_poseidon_254(const SuccinctReceipt<ReceiptClaim>& receipt) override;
  Result<SuccinctReceipt<ReceiptClaim>> composite_to_succinct(const CompositeReceipt& receipt) override;
  Result<SuccinctReceipt<WorkClaim>> composite_to_succinct_wkpr(const CompositeReceipt& receipt) override;
  Result<Groth16Receipt<ReceiptClaim>> succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt) override;
  // Brings a receipt to the options' kind; never decompresses, never makes a receipt of
  // another kind than asked.
  Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) override;

 private:
  ProverOpts opts_;
};

// "local proving is not available in this build: <stage> is not built yet"
Error local_stage_missing(std::string_view stage);
// The refusal of a `hashfn` other than "poseidon2".
Error unsupported_hashfn_error(std::string_view hashfn);

}  // namespace ornix
