// The Groth16 stage of the local prover (identity under "poseidon_254", then the prover
// container) lives in groth16/, above this library: a program that links it installs the stage
// here at start-up, and until then the local backend names the stage as missing.
#pragma once

#include "common/error.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

using Groth16Stage = Result<Groth16Receipt<ReceiptClaim>> (*)(const SuccinctReceipt<ReceiptClaim>&);

void install_groth16_stage(Groth16Stage stage);
// Null until a stage is installed.
Groth16Stage installed_groth16_stage();

}  // namespace ornix
