/*
 * Proves and compresses inside this process by handing each call to the proving backend that
 * get_prover_backend picks for the call's options. No backend is kept between calls: each call
 * obtains its own, and the shared pointer lets it go on return.
 */
#include "zkvm/host/client/prove/local_prover.h"

#include "zkvm/host/server/prove/backend_factory.h"

namespace ornix {

Result<ProveInfo> InProcessProver::prove_with_ctx(ExecutorEnv env, const VerifierContext& ctx,
                                                  std::span<const uint8_t> image, const ProverOpts& opts) {
  // The options only select the backend here; the backend's prove call receives the environment,
  // the context and the image, not the options.
  const std::shared_ptr<ProverBackend> backend = get_prover_backend(opts);
  return backend->prove_with_ctx(std::move(env), ctx, image);
}

Result<Receipt> InProcessProver::compress(const ProverOpts& opts, const Receipt& receipt) {
  const std::shared_ptr<ProverBackend> backend = get_prover_backend(opts);
  return backend->compress(opts, receipt);
}

}  // namespace ornix
