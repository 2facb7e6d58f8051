/*
 * Compression for the remote kind decides from the receipt's form and the requested kind alone,
 * and either returns a copy or refuses.
 */
#include "zkvm/host/client/prove/vantor/vantor_prover.h"

namespace ornix {

namespace {

const char kNoCompression[] = "VantorProver does not support compression on existing receipts";
const char kNoGroth16[] =
    "VantorProver does not support compression on existing receiptsSet receipt_kind on ProverOpts in initial "
    "prove request to get a Groth16Receipt.";

}  // namespace

Result<Receipt> VantorProver::compress(const ProverOpts& opts, const Receipt& receipt) {
  const ReceiptKind want = opts.receipt_kind;
  // For a composite receipt, a composite request returns a copy. Asking for succinct or Groth16 is
  // refused, because a stronger form can only come from the original prove request.
  switch (receipt.inner.kind.index()) {
    case InnerReceipt<ReceiptClaim>::kComposite:
      if (want == ReceiptKind::Succinct) return Error(kNoCompression);
      if (want == ReceiptKind::Groth16) return Error(std::string(kNoGroth16));
      return receipt;
    // A succinct receipt asked for as composite is returned unchanged, since it is already the
    // stronger form.
    case InnerReceipt<ReceiptClaim>::kSuccinct:
      if (want == ReceiptKind::Groth16) return Error(std::string(kNoGroth16));
      return receipt;
    case InnerReceipt<ReceiptClaim>::kGroth16:
      return receipt;
    // Every index other than the three cases above reaches this branch.
    default:  // fake
      if (!opts.dev_mode) return Error("dev mode must be enabled to compress fake receipts");
      return receipt;
  }
}

}  // namespace ornix
