// The local prover's Groth16 stage with the built-in recursion programs and the built-in Groth16
// parameters; executables that prove locally install it at start-up.
#pragma once

#include "common/error.h"
#include "zkvm/receipt/receipt.h"

namespace ornix::groth16 {

Result<Groth16Receipt<ReceiptClaim>> builtin_succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt);

// Installs builtin_succinct_to_groth16 as the local backend's Groth16 stage.
void install_builtin_groth16_stage();

}  // namespace ornix::groth16
