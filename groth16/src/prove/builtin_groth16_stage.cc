/*
 * Binds the generic succinct-to-Groth16 conversion to the built-in recursion programs and the
 * default verifier parameters, and registers that binding as the local Groth16 stage.
 */
#include "groth16/src/prove/builtin_groth16_stage.h"

#include "groth16/src/prove/succinct_to_groth16.h"
#include "groth16/src/verifier/builtin_key.h"
#include "zkvm/host/server/prove/groth16_stage.h"

namespace ornix::groth16 {

Result<Groth16Receipt<ReceiptClaim>> builtin_succinct_to_groth16(const SuccinctReceipt<ReceiptClaim>& receipt) {
  return succinct_to_groth16(RecursionPrograms::builtin(), receipt, default_groth16_verifier_parameters());
}

void install_builtin_groth16_stage() { install_groth16_stage(&builtin_succinct_to_groth16); }

}  // namespace ornix::groth16
