// The proving interface of the in-process backends: the local pipeline and its dev-mode twin.
// Operations in slot order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "circuit-rv32im/execute/machine.h"
#include "common/error.h"
#include "zkvm/claim/union_claim.h"
#include "zkvm/claim/work_claim.h"
#include "zkvm/host/server/exec/executor_env.h"
#include "zkvm/host/server/exec/keccak_request.h"
#include "zkvm/host/server/exec/session.h"
#include "zkvm/receipt/prove_info.h"
#include "zkvm/receipt/prover_opts.h"
#include "zkvm/receipt/receipt.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

// The RV32IM witness of one segment, as the circuit prover's preflight makes it.
namespace rv32im {
// Only declared here, because SegmentPreflight holds it through a shared_ptr, which does not need
// the complete type.
struct WitnessGenerator;
}

// What preflight_segment hands to prove_preflighted_segment.
struct SegmentPreflight {
  // The local prove_preflighted_segment refuses a null pointer and moves the generator out of the
  // pointee, so a preflight can be proved only once.
  std::shared_ptr<rv32im::WitnessGenerator> witness;  // none in dev mode
  // Placed unpruned into the proved claim's output, in place of what the seal yields.
  std::optional<Output> output;               // a copy of the segment's output
  // Carried unchanged into the segment receipt.
  uint32_t index = 0;
  std::optional<rv32im::TerminateState> terminate_state;
};

// In the local backend, prove fills a default context with the options' dev-mode flag,
// prove_with_ctx runs the guest and releases the executor before proving, and prove_session proves
// each stored segment in order and then chooses the receipt form by the options' receipt kind.
class ProverBackend {
 public:
  // Virtual so that a backend deleted through this base runs its own destructor.
  virtual ~ProverBackend() = default;

  // 1-3: a whole run.
  virtual Result<ProveInfo> prove(ExecutorEnv env, std::span<const uint8_t> image) = 0;
  virtual Result<ProveInfo> prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                           std::span<const uint8_t> image) = 0;
  virtual Result<ProveInfo> prove_session(const VerifierContext& ctx, const Session& session) = 0;

  // 4-7: one segment, one Keccak batch.
  virtual Result<SegmentReceipt> prove_segment(const VerifierContext& ctx, const SessionSegment& segment) = 0;
  // Kept apart from the proof so that prove_session can preflight the next segment on another
  // thread while the current one is proved.
  virtual Result<SegmentPreflight> preflight_segment(const SessionSegment& segment) = 0;
  virtual Result<SegmentReceipt> prove_preflighted_segment(const VerifierContext& ctx,
                                                           SegmentPreflight preflight) = 0;
  // prove_session proves each pending request with this and unions the receipts into one Keccak
  // root receipt.
  virtual Result<SuccinctReceipt<Unknown>> prove_keccak(const ProveKeccakRequest& request) = 0;

  // 8-11: recursion.
  virtual Result<SuccinctReceipt<ReceiptClaim>> lift(const SegmentReceipt& segment) = 0;
  virtual Result<SuccinctReceipt<ReceiptClaim>> join(const SuccinctReceipt<ReceiptClaim>& a,
                                                     const SuccinctReceipt<ReceiptClaim>& b) = 0;
  virtual Result<SuccinctReceipt<UnionClaim>> union_(const SuccinctReceipt<Unknown>& a,
                                                     const SuccinctReceipt<Unknown>& b) = 0;
  virtual Result<SuccinctReceipt<ReceiptClaim>> resolve(const SuccinctReceipt<ReceiptClaim>& conditional,
                                                        const SuccinctReceipt<Unknown>& assumption) = 0;

  // 12-17: the work-carrying variants.
  virtual Result<SuccinctReceipt<WorkClaim>> lift_wkpr(const SegmentReceipt& segment) = 0;
  virtual Result<SuccinctReceipt<WorkClaim>> join_wkpr(const SuccinctReceipt<WorkClaim>& a,
                                                       const SuccinctReceipt<WorkClaim>& b) = 0;
  virtual Result<SuccinctReceipt<ReceiptClaim>> join_unwrap_wkpr(const SuccinctReceipt<WorkClaim>& a,
                                                                 const SuccinctReceipt<WorkClaim>& b) = 0;
  virtual Result<SuccinctReceipt<WorkClaim>> resolve_wkpr(const SuccinctReceipt<WorkClaim>& conditional,
                                                          const SuccinctReceipt<Unknown>& assumption) = 0;
  virtual Result<SuccinctReceipt<ReceiptClaim>> resolve_unwrap_wkpr(const SuccinctReceipt<WorkClaim>& conditional,
                                                                    const SuccinctReceipt<Unknown>& assumption) = 0;
  virtual Result<SuccinctReceipt<ReceiptClaim>> unwrap_wkpr(const SuccinctReceipt<WorkClaim>& receipt) = 0;

  // 18-22: compression.
  virtual Result<SuccinctReceipt<ReceiptClaim>> identity_poseidon_254(const SuccinctReceipt<ReceiptClaim>& receipt) = 0;
  // prove_session calls this for a session without a work nonce, and only after the composite has
  // passed its integrity check and matched the session claim.
  virtual Result<SuccinctReceipt<ReceiptClaim>> composite_to_succinct(const CompositeReceipt& receipt) = 0;
  // Taken instead when the session has a work nonce; unwrap_wkpr then gives the plain succinct
  // receipt, and the work receipt is kept in ProveInfo.
  virtual Result<SuccinctReceipt<WorkClaim>> composite_to_succinct_wkpr(const CompositeReceipt& receipt) = 0;
  // Reached by prove_session for any receipt kind other than Composite and Succinct, with the
  // succinct receipt from either path.
  virtual Result<Groth16Receipt<ReceiptClaim>> succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt) = 0;
  virtual Result<Receipt> compress(const ProverOpts& opts, const Receipt& receipt) = 0;
};

}  // namespace ornix
