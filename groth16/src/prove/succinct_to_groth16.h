// A succinct receipt turned into a Groth16 receipt of the same claim: the identity program
// re-proves it under "poseidon_254", and the prover container wraps that seal.
#pragma once

#include <optional>

#include "zkvm/receipt/verifier_params.h"
#include "zkvm/recursion/recursion_run.h"

namespace ornix::groth16 {

// `parameters` are those the receipt names (their digest); while the built-in key is absent
// there are none, and the conversion fails after the identity run, before the container starts.
// The result is not verified here.
Result<Groth16Receipt<ReceiptClaim>> succinct_to_groth16(
    const RecursionPrograms& programs, const SuccinctReceipt<ReceiptClaim>& receipt,
    const std::optional<Groth16ReceiptVerifierParameters>& parameters);

}  // namespace ornix::groth16
