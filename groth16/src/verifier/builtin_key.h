// The built-in Groth16 verifying key and the default receipt verifier parameters.
//
// The key belongs to the system's Groth16 circuit setup, which does not exist yet: until its
// 26 constants are filled in (builtin_key_constants.cc, the only place that holds them), there
// is no built-in key, the default parameters are absent, and a Groth16 receipt checked against
// the default context fails with VerifierParametersNotFound. A test key must never go there:
// whoever knows its trapdoor could forge receipts that the default context accepts.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "groth16/src/types/verifying_key.h"
#include "zkvm/receipt/verifier_params.h"

namespace ornix::groth16 {

// The setup's constants in their stored order; empty until the setup exists.
extern const std::span<const std::string_view> kBuiltinVerifyingKeyConstants;

// The built-in key, built anew on every call; nothing while the constants are absent. Constants
// that do not decode are a broken invariant: fatal stop.
std::optional<VerifyingKey> builtin_verifying_key();

// Parameters that carry `key` for receipt verification.
Groth16ReceiptVerifierParameters receipt_verifier_parameters(VerifyingKey key, const Digest& control_root,
                                                             const Digest& bn254_control_id);

// The built-in key with the built-in recursion control root and BN254 control id; nothing
// while any of the three is absent.
std::optional<Groth16ReceiptVerifierParameters> default_groth16_verifier_parameters();

}  // namespace ornix::groth16
