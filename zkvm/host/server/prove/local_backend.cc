/*
 * Implements the local backend's recursion and compression steps. Each recursion step shown here
 * forwards to the matching free function with the built-in recursion programs, so the backend
 * keeps no recursion state of its own. Keccak requests go to prove_keccak, and the Groth16 step
 * goes to whatever stage was installed at start-up. compress moves a receipt from its current kind
 * toward the requested one, calling composite_to_succinct and then succinct_to_groth16 as needed.
 */
#include "zkvm/host/server/prove/local_backend.h"

#include <string>
#include <type_traits>
#include <variant>

#include "zkvm/host/server/prove/groth16_stage.h"
#include "zkvm/host/server/prove/keccak/prove_keccak.h"
#include "zkvm/receipt/receipt_verify.h"
#include "zkvm/recursion/recursion_drivers.h"
#include "zkvm/recursion/work_drivers.h"

namespace ornix {

// This error is shared by every stage the build lacks, and its message points the user to dev mode
// as another way to run.
Error local_stage_missing(std::string_view stage) {
  return Error("local proving is not available in this build: " + std::string(stage) +
               " is not built yet (ORNIX_DEV_MODE=1 runs the guest and makes fake receipts)");
}

// The flag is cleared after the copy, so whatever the caller passed, this backend's own options
// never enable dev mode.
LocalProverBackend::LocalProverBackend(ProverOpts opts) : opts_(std::move(opts)) { opts_.dev_mode = false; }

// Qualified with ornix:: so the call reaches the free function, not this member of the same name;
// the recursion steps below do the same.
Result<SuccinctReceipt<Unknown>> LocalProverBackend::prove_keccak(const ProveKeccakRequest& request) {
  return ornix::prove_keccak(request);
}

Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::lift(const SegmentReceipt& segment) {
  return ornix::lift(RecursionPrograms::builtin(), segment);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::join(const SuccinctReceipt<ReceiptClaim>& a,
                                                               const SuccinctReceipt<ReceiptClaim>& b) {
  return ornix::join(RecursionPrograms::builtin(), a, b);
}
Result<SuccinctReceipt<UnionClaim>> LocalProverBackend::union_(const SuccinctReceipt<Unknown>& a,
                                                               const SuccinctReceipt<Unknown>& b) {
  return union_receipts(RecursionPrograms::builtin(), a, b);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::resolve(const SuccinctReceipt<ReceiptClaim>& conditional,
                                                                  const SuccinctReceipt<Unknown>& assumption) {
  return ornix::resolve(RecursionPrograms::builtin(), conditional, assumption);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::lift_wkpr(const SegmentReceipt& segment) {
  return ornix::lift_wkpr(RecursionPrograms::builtin(), segment);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::join_wkpr(const SuccinctReceipt<WorkClaim>& a,
                                                                 const SuccinctReceipt<WorkClaim>& b) {
  return ornix::join_wkpr(RecursionPrograms::builtin(), a, b);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::join_unwrap_wkpr(const SuccinctReceipt<WorkClaim>& a,
                                                                           const SuccinctReceipt<WorkClaim>& b) {
  return ornix::join_unwrap_wkpr(RecursionPrograms::builtin(), a, b);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::resolve_wkpr(const SuccinctReceipt<WorkClaim>& conditional,
                                                                    const SuccinctReceipt<Unknown>& assumption) {
  return ornix::resolve_wkpr(RecursionPrograms::builtin(), conditional, assumption);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::resolve_unwrap_wkpr(
    const SuccinctReceipt<WorkClaim>& conditional, const SuccinctReceipt<Unknown>& assumption) {
  return ornix::resolve_unwrap_wkpr(RecursionPrograms::builtin(), conditional, assumption);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::unwrap_wkpr(const SuccinctReceipt<WorkClaim>& receipt) {
  return prove_unwrap_wkpr(RecursionPrograms::builtin(), receipt);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::identity_poseidon_254(const SuccinctReceipt<ReceiptClaim>& receipt) {
  return prove_identity_poseidon_254(RecursionPrograms::builtin(), receipt);
}
Result<SuccinctReceipt<ReceiptClaim>> LocalProverBackend::composite_to_succinct(const CompositeReceipt& composite) {
  return ornix::composite_to_succinct(RecursionPrograms::builtin(), composite);
}
Result<SuccinctReceipt<WorkClaim>> LocalProverBackend::composite_to_succinct_wkpr(const CompositeReceipt& composite) {
  return ornix::composite_to_succinct_wkpr(RecursionPrograms::builtin(), composite);
}
Result<Groth16Receipt<ReceiptClaim>> LocalProverBackend::succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt) {
  // A null stage means no executable installed one; the call then fails with a named error instead
  // of producing some other receipt.
  if (Groth16Stage stage = installed_groth16_stage()) return stage(receipt);
  return local_stage_missing("the Groth16 stage");
}
// Uses the caller's opts, not the backend's copy, so the caller's dev_mode flag decides whether
// fake receipts pass.
Result<Receipt> LocalProverBackend::compress(const ProverOpts& opts, const Receipt& receipt) {
  const ReceiptKind want = opts.receipt_kind;
  // Builds the result around a new inner receipt: verifier parameters are recomputed for that
  // inner kind, and the input's journal is carried over unchanged.
  auto with_inner = [&](InnerReceipt<ReceiptClaim> inner) {
    Receipt r;
    r.metadata.verifier_parameters = inner_verifier_parameters(inner);
    r.inner = std::move(inner);
    r.journal = receipt.journal;
    return r;
  };
  return visit_kind(
      [&](const auto& r) -> Result<Receipt> {
        using R = std::decay_t<decltype(r)>;
        // For a composite receipt with Groth16 wanted, both steps run in turn; if no Groth16 stage
        // is installed, the whole call fails and the succinct receipt made on the way is dropped.
        if constexpr (std::is_same_v<R, CompositeReceipt>) {
          if (want == ReceiptKind::Composite) return receipt;
          ORNIX_ASSIGN_OR_RETURN(SuccinctReceipt<ReceiptClaim> succinct, composite_to_succinct(r));
          if (want == ReceiptKind::Succinct) return with_inner(InnerReceipt<ReceiptClaim>{std::move(succinct)});
          ORNIX_ASSIGN_OR_RETURN(Groth16Receipt<ReceiptClaim> groth16, succinct_to_groth16(succinct));
          return with_inner(InnerReceipt<ReceiptClaim>{std::move(groth16)});
        } else if constexpr (std::is_same_v<R, SuccinctReceipt<ReceiptClaim>>) {
          // A succinct receipt asked for as composite is returned unchanged rather than
          // decompressed; only a Groth16 request does any work.
          if (want != ReceiptKind::Groth16) return receipt;
          ORNIX_ASSIGN_OR_RETURN(Groth16Receipt<ReceiptClaim> groth16, succinct_to_groth16(r));
          return with_inner(InnerReceipt<ReceiptClaim>{std::move(groth16)});
        } else if constexpr (std::is_same_v<R, Groth16Receipt<ReceiptClaim>>) {
          // Groth16 is the last kind, so any request returns it unchanged.
          return receipt;
        } else {
          // Any other inner kind, such as a fake receipt, passes through only when the caller's
          // options enable dev mode.
          if (!opts.dev_mode) return Error("dev mode must be enabled to compress fake receipts");
          return receipt;
        }
      },
      receipt.inner);
}

}  // namespace ornix
