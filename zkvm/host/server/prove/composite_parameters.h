// The verifier-parameters digest that a composite receipt made by the local backend names.
#pragma once

#include "common/error.h"
#include "core/digest.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {

// tagged_struct("ornix.CompositeReceiptVerifierParameters") over the digests of the context's
// segment, succinct and Groth16 parameters. A context without segment parameters is refused; a
// missing succinct or Groth16 set counts as the zero digest.
Result<Digest> composite_parameters_digest(const VerifierContext& ctx);

}  // namespace ornix
