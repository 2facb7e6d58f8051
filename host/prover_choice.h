// The prover kind the process environment asks for.
#pragma once

#include "zkvm/host/client/prove/prover.h"

namespace ornix {

// ORNIX_PROVER when set, valid UTF-8 and not empty ("local", "ipc", "actor" or "vantor" in any
// case; any other value is a fatal stop); otherwise "local" in dev mode, "vantor" when both
// VANTOR_API_URL and VANTOR_API_KEY are set, else "local".
ProverHandle choose_prover();

}  // namespace ornix
