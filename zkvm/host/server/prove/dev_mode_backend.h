// The dev-mode proving backend: runs the guest exactly as for proving but proves nothing. Every
// operation answers with a fake receipt (hash suite "fake", empty seal, zero digests), which
// verifies only in a context whose dev-mode flag is set.
#pragma once

#include <cstdint>
#include <optional>

#include "zkvm/host/server/prove/prover_backend.h"

namespace ornix {

// A simulated duration: whole seconds and nanoseconds below 10^9.
struct DevModeDuration {
  uint64_t secs = 0;
  uint32_t nanos = 0;
  bool operator==(const DevModeDuration&) const = default;
};

// How long each step pretends to take.
struct DevModeDelay {
  DevModeDuration segment;    // prove_preflighted_segment
  DevModeDuration preflight;  // preflight_segment
  DevModeDuration keccak;     // prove_keccak
  DevModeDuration lift;       // each lift, plain or work-carrying, alone or inside a compression
  DevModeDuration join;       // each join, likewise
  std::optional<DevModeDuration> union_;  // absent: union does not sleep
  DevModeDuration resolve;    // each resolve, likewise
  bool operator==(const DevModeDelay&) const = default;
};

// Sleeps on the monotonic clock; a sleep cut short by a signal goes on with what remains.
void sleep_for(const DevModeDuration& d);

// "zkVM: dev mode is disabled. Unset ORNIX_DEV_MODE environment variable to produce valid proofs"
Error dev_mode_disabled_error();

class DevModeProverBackend final : public ProverBackend {
 public:
  DevModeProverBackend() = default;
  explicit DevModeProverBackend(std::optional<DevModeDelay> delay) : delay_(delay) {}

  // prove_with_ctx with the default context.
  Result<ProveInfo> prove(ExecutorEnv env, std::span<const uint8_t> image) override;
  // Executes the guest (keeping no segment), then prove_session.
  Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx, std::span<const uint8_t> image) override;
  // Warns on standard error, requires the context's dev-mode flag, and returns the fake receipt
  // of the session's claim with its journal and statistics.
  Result<ProveInfo> prove_session(const VerifierContext& ctx, const Session& session) override;
  Result<SegmentReceipt> prove_segment(const VerifierContext& ctx, const SessionSegment& segment) override;
  Result<SegmentPreflight> preflight_segment(const SessionSegment& segment) override;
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
  // Lifts and joins the segments, then resolves each assumption receipt by kind.
  Result<SuccinctReceipt<ReceiptClaim>> composite_to_succinct(const CompositeReceipt& receipt) override;
  Result<SuccinctReceipt<WorkClaim>> composite_to_succinct_wkpr(const CompositeReceipt& receipt) override;
  // Always fails: a fake succinct receipt has no seal from which a Groth16 seal could be made,
  // and a Groth16 receipt without a real seal would only look like one.
  Result<Groth16Receipt<ReceiptClaim>> succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt) override;
  // Requires the options' dev-mode flag; the fake receipt of the given receipt's claim.
  Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) override;

 private:
  void sleep_step(const DevModeDuration DevModeDelay::*step) const;
  template <typename C>
  Result<SuccinctReceipt<C>> compress_composite(const CompositeReceipt& receipt);

  std::optional<DevModeDelay> delay_;
};

// The fake succinct receipt of every dev-mode recursion step.
template <typename C>
SuccinctReceipt<C> fake_succinct_receipt() {
  return SuccinctReceipt<C>{{}, Digest::zero(), MaybePruned<C>::from_digest(Digest::zero()), "fake",
                            Digest::zero(), MerkleProof{}};
}

}  // namespace ornix
