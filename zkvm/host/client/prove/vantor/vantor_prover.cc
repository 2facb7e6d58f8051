#include "zkvm/host/client/prove/vantor/vantor_prover.h"

namespace ornix {

namespace {

const char kNoCompression[] = "VantorProver does not support compression on existing receipts";
const char kNoGroth16[] =
    "VantorProver does not support compression on existing receiptsSet receipt_kind on ProverOpts in initial "
    "prove request to get a Groth16Receipt.";

}  // namespace

Result<ProveInfo> VantorProver::prove(ExecutorEnv env, std::span<const uint8_t> image) {
  const ProverOpts opts = ProverOpts::default_opts();
  const VerifierContext ctx = VerifierContext::default_context();
  return prove_with_ctx(std::move(env), ctx, image, opts);
}

Result<ProveInfo> VantorProver::prove_with_opts(ExecutorEnv env, std::span<const uint8_t> image,
                                                const ProverOpts& opts) {
  VerifierContext ctx = VerifierContext::default_context();
  ctx.dev_mode = opts.dev_mode;
  return prove_with_ctx(std::move(env), ctx, image, opts);
}

Result<Receipt> VantorProver::compress(const ProverOpts& opts, const Receipt& receipt) {
  const ReceiptKind want = opts.receipt_kind;
  switch (receipt.inner.kind.index()) {
    case InnerReceipt<ReceiptClaim>::kComposite:
      if (want == ReceiptKind::Succinct) return Error(kNoCompression);
      if (want == ReceiptKind::Groth16) return Error(std::string(kNoGroth16));
      return receipt;
    case InnerReceipt<ReceiptClaim>::kSuccinct:
      if (want == ReceiptKind::Groth16) return Error(std::string(kNoGroth16));
      return receipt;
    case InnerReceipt<ReceiptClaim>::kGroth16:
      return receipt;
    default:  // fake
      if (!opts.dev_mode) return Error("dev mode must be enabled to compress fake receipts");
      return receipt;
  }
}

}  // namespace ornix
