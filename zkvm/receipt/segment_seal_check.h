// The check of an RV32IM segment receipt: its parameters and hash suite, the STARK proof of its
// seal against the RV32IM circuit, and its claim against the claim decoded from the seal's
// globals.
#pragma once

#include "zkp/verify/verification_error.h"
#include "zkvm/receipt/receipt.h"
#include "zkvm/receipt/verifier_params.h"

namespace ornix {

// SegmentReceipt::verify_integrity: `params` are the context's segment verifier parameters
// (null when the context has none).
VerifyStatus verify_segment_integrity(const SegmentReceipt& receipt, const SegmentReceiptVerifierParameters* params);

}  // namespace ornix
