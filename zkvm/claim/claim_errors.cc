/*
 * Renders the claim errors as text. message gives user-facing text with digests in hex;
 * debug_string wraps the fields' debug forms in the type name.
 */
#include "zkvm/claim/claim_errors.h"

namespace ornix {

std::string PrunedValueError::message() const { return "value is pruned: " + digest.to_hex(); }

std::string PrunedValueError::debug_string() const {
  return "PrunedValueError(" + digest.debug_string() + ")";
}

std::string MergeInequalityError::message() const {
  return "cannot merge values; left and right are not digest equal: left " + left.to_hex() +
         ", right " + right.to_hex();
}

std::string MergeInequalityError::debug_string() const {
  return "MergeInequalityError(" + left.debug_string() + ", " + right.debug_string() + ")";
}

// Both words print as unsigned decimals, e.g. (3, 0).
std::string InvalidExitCodeError::message() const {
  return "invalid exit code pair (" + std::to_string(system) + ", " + std::to_string(user) + ")";
}

std::string InvalidExitCodeError::debug_string() const {
  return "InvalidExitCodeError(" + std::to_string(system) + ", " + std::to_string(user) + ")";
}

}  // namespace ornix
