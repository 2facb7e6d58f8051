// Prover kinds that this build does not contain yet ("ipc", "actor", "vantor"): each of their
// operations fails with an error that names the kind, so nothing is ever reported as proved.
#pragma once

#include <string>

#include "zkvm/host/client/prove/prover.h"

namespace ornix {

ProverHandle make_unavailable_prover(std::string name);

}  // namespace ornix
