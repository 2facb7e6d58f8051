/*
 * Picks the proving backend from the options: dev mode prints a warning and returns the fake
 * backend; otherwise the local backend gets its own copy of the options with dev mode cleared.
 */
#include "zkvm/host/server/prove/backend_factory.h"

#include "zkvm/host/server/prove/dev_mode_backend.h"
#include "zkvm/host/server/prove/local_backend.h"
#include "zkvm/host/server/prove/warnings.h"

namespace ornix {

std::shared_ptr<ProverBackend> get_prover_backend(const ProverOpts& opts) {
  if (opts.dev_mode) {
    warning_line("WARNING: proving in dev mode. This will not generate valid, secure proofs.");
    return std::make_shared<DevModeProverBackend>();
  }
  ProverOpts own = opts;
  own.dev_mode = false;
  return std::make_shared<LocalProverBackend>(std::move(own));
}

}  // namespace ornix
