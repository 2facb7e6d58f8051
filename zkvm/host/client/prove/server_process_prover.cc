/*
 * Each call creates its own ServerClient for the configured server path. A prove sends the image
 * inline and checks the returned receipt's integrity. A compress goes to a server only when the
 * receipt must change form.
 */
#include "zkvm/host/client/prove/server_process_prover.h"

#include "zkvm/codec/receipt_bytes.h"
#include "zkvm/host/api/server_client.h"
#include "zkvm/receipt/receipt_verify.h"

namespace ornix {

Result<ProveInfo> ServerProcessProver::prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                                      std::span<const uint8_t> image, const ProverOpts& opts) {
  ORNIX_ASSIGN_OR_RETURN(ServerClient client, ServerClient::create(server_path_));
  pb::Asset program;
  // The program bytes are copied into an inline asset, so the server gets the image itself and not
  // a reference to it.
  program.kind.emplace<pb::kAssetInline>(image.begin(), image.end());
  ORNIX_ASSIGN_OR_RETURN(ProveInfo info, client.prove(env, opts, std::move(program)));
  // Only the message of a failed integrity check is returned, without its context.
  if (auto ok = verify_receipt_integrity(info.receipt, ctx); !ok) return Error(ok.error().message());
  return info;
}

Result<Receipt> ServerProcessProver::compress(const ProverOpts& opts, const Receipt& receipt) {
  const size_t kind = receipt.inner.kind.index();
  if (kind == InnerReceipt<ReceiptClaim>::kFake) {
    if (!opts.dev_mode) return Error("dev mode must be enabled to compress fake receipts");
    return receipt;
  }
  // For example, a succinct receipt asked for as composite, or any Groth16 receipt, needs no
  // server and is returned as a copy.
  const bool needs_server =
      (kind == InnerReceipt<ReceiptClaim>::kComposite && opts.receipt_kind != ReceiptKind::Composite) ||
      (kind == InnerReceipt<ReceiptClaim>::kSuccinct && opts.receipt_kind == ReceiptKind::Groth16);
  if (!needs_server) return receipt;
  ORNIX_ASSIGN_OR_RETURN(ServerClient client, ServerClient::create(server_path_));
  return client.compress(opts, serialize_receipt(receipt));
}

}  // namespace ornix
