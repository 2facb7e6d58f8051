// The proving backend for a set of options: dev mode or the local pipeline.
#pragma once

#include <memory>

#include "zkvm/host/server/prove/prover_backend.h"
#include "zkvm/receipt/prover_opts.h"

namespace ornix {

// With the options' dev-mode flag set: "WARNING: proving in dev mode. This will not generate
// valid, secure proofs." on standard error and the dev-mode backend without delay. Otherwise
// the local backend with a copy of the options, dev-mode flag cleared.
std::shared_ptr<ProverBackend> get_prover_backend(const ProverOpts& opts);

}  // namespace ornix
