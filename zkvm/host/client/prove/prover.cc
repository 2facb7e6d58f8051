/*
 * Default forms of the two convenience proves, both funnelling into the kind's prove_with_ctx.
 */
#include "zkvm/host/client/prove/prover.h"

namespace ornix {

// Builds default options and the default context independently, so the context's dev-mode flag is
// the context's own default.
Result<ProveInfo> Prover::prove(ExecutorEnv env, std::span<const uint8_t> image) {
  const ProverOpts opts = ProverOpts::default_opts();
  const VerifierContext ctx = VerifierContext::default_context();
  return prove_with_ctx(std::move(env), ctx, image, opts);
}

Result<ProveInfo> Prover::prove_with_opts(ExecutorEnv env, std::span<const uint8_t> image, const ProverOpts& opts) {
  VerifierContext ctx = VerifierContext::default_context();
  // Copies the options' dev-mode flag into the context, so that a dev-mode prove is also checked
  // as dev mode.
  ctx.dev_mode = opts.dev_mode;
  return prove_with_ctx(std::move(env), ctx, image, opts);
}

}  // namespace ornix
