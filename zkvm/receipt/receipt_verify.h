// Whether a receipt proves what it claims: its parameters, its proof by kind, and its claim
// against the expected one.
#pragma once

#include <span>

#include "zkp/verify/verification_error.h"
#include "zkvm/receipt/receipt.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

// The claim of a successful run of `image_id` with this journal: pre pruned to the image id,
// post {pc 0, zero root}, Halted(0), no input, output {journal pruned to its SHA-256, no
// assumptions}.
ReceiptClaim expected_claim(const Digest& image_id, std::span<const uint8_t> journal);

// Receipt::verify: verify_receipt_with_context under a default context built for this call.
VerifyStatus verify_receipt(const Receipt& receipt, const Digest& image_id);
// Parameters against the metadata, the inner check, then the claim digest against the expected
// claim's.
VerifyStatus verify_receipt_with_context(const Receipt& receipt, const VerifierContext& context,
                                         const Digest& image_id);
// Parameters against the metadata, the inner check, then the claim's output against the journal.
VerifyStatus verify_receipt_integrity(const Receipt& receipt, const VerifierContext& context);

// The check by kind; fake receipts pass only in dev mode.
VerifyStatus verify_inner_integrity(const InnerReceipt<ReceiptClaim>& inner, const VerifierContext& context);
VerifyStatus verify_inner_integrity(const InnerReceipt<Unknown>& inner, const VerifierContext& context);
// Segments in order with their chain of states, then each assumption receipt against its
// assumption.
VerifyStatus verify_composite_integrity(const CompositeReceipt& composite, const VerifierContext& context);

// The verifier_parameters of a composite, succinct or Groth16 receipt; zero for a fake one.
template <typename C>
Digest inner_verifier_parameters(const InnerReceipt<C>& inner) {
  return visit_kind(
      [](const auto& r) -> Digest {
        if constexpr (requires { r.verifier_parameters; })
          return r.verifier_parameters;
        else
          return Digest::zero();
      },
      inner);
}

// The claim of a composite receipt: pre and input of the first segment, post and exit code of
// the last, its output with the last segment's journal and no assumptions.
VerifyResult<ReceiptClaim> composite_claim(const CompositeReceipt& composite);
// A copy of the stored claim, or the composite receipt's claim as a value.
VerifyResult<MaybePruned<ReceiptClaim>> inner_claim(const InnerReceipt<ReceiptClaim>& inner);
// The stored claim digest, or the digest of the composite receipt's claim.
VerifyResult<Digest> inner_claim_digest(const InnerReceipt<Unknown>& inner);

// The same receipt with its claim replaced by its digest.
SuccinctReceipt<Unknown> into_unknown(SuccinctReceipt<ReceiptClaim>&& receipt);

}  // namespace ornix
