// What receipts are verified against: the hash suites a seal may name, the parameter record
// of each receipt kind, and the dev-mode switch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "zkp/core/hash/hash_suite.h"
#include "zkvm/receipt/seal_verifier.h"
#include "zkvm/receipt/verifier_params.h"

namespace ornix {

struct VerifierContext {
  std::map<std::string, HashSuite, std::less<>> suites;
  std::optional<SegmentReceiptVerifierParameters> segment_verifier_parameters;
  std::optional<SuccinctReceiptVerifierParameters> succinct_verifier_parameters;
  std::optional<Groth16ReceiptVerifierParameters> groth16_verifier_parameters;
  bool dev_mode = false;
  // The segment and succinct seal checks; null fails every seal check.
  std::shared_ptr<const SealVerifier> seal_verifier;

  // The suites "blake2b", "poseidon2" and "sha-256"; segment parameters with no control ids
  // for the RV32IM circuit; succinct parameters under the built-in recursion control root and
  // Groth16 parameters of the built-in key, each only when the built-in values it needs are
  // defined (absent otherwise, so such receipts fail with VerifierParametersNotFound); dev mode
  // from the environment, read now.
  static VerifierContext default_context();

  // The context an assumption proven under `control_root` is checked in: the same suites and
  // dev mode, succinct parameters for that root only.
  VerifierContext derived_for_control_root(const Digest& control_root) const;
};

// ORNIX_DEV_MODE, read on every call: "1", "true" or "yes" after lower-casing turn it on.
bool is_dev_mode();

// The suite of that exact name ("poseidon2", "sha-256", "blake2b", "poseidon_254").
inline std::optional<HashSuite> hash_suite_from_name(std::string_view name) { return hash_suite_by_name(name); }
// "unsupported hash suite: <name>"
Error unsupported_hash_suite_error(std::string_view name);

}  // namespace ornix
