/*
 * Builds VerificationError values and renders their messages. Each factory starts from the
 * code-only constructor and fills just the payload fields its variant prints, leaving the rest
 * default. message then switches on the code and reads only those fields. Two-value variants keep
 * the expected value in the a fields and the received value in the b fields. Because unset fields
 * stay default, the defaulted == compares errors by code and payload.
 */
#include "zkp/verify/verification_error.h"

namespace ornix {

// Only digest_a_ is set; message prints it after the fixed prefix.
VerificationError VerificationError::control_id_mismatch(const Digest& id) {
  VerificationError e(Code::ControlIdMismatch);
  e.digest_a_ = id;
  return e;
}

// row is the requested row and rows is the row count; the message reads, e.g., "row 9, but only 8
// rows exist".
VerificationError VerificationError::merkle_row_out_of_range(uint64_t row, uint64_t rows) {
  VerificationError e(Code::MerkleRowOutOfRange);
  e.row_ = row;
  e.rows_ = rows;
  return e;
}

// The expected digest is stored first, but message prints the received one first. So
// claim_digest_differs(a, b) reads "...expected digest <b>; expected <a>".
VerificationError VerificationError::claim_digest_differs(const Digest& expected, const Digest& received) {
  VerificationError e(Code::ClaimDigestDiffers);
  e.digest_a_ = expected;
  e.digest_b_ = received;
  return e;
}

VerificationError VerificationError::verifier_parameters_differ(const Digest& expected, const Digest& received) {
  VerificationError e(Code::VerifierParametersDiffer);
  e.digest_a_ = expected;
  e.digest_b_ = received;
  return e;
}

VerificationError VerificationError::proof_system_info_differs(const ProtocolInfo& expected,
                                                               const ProtocolInfo& received) {
  VerificationError e(Code::ProofSystemInfoDiffers);
  e.info_a_ = expected;
  e.info_b_ = received;
  return e;
}

VerificationError VerificationError::circuit_info_differs(const ProtocolInfo& expected, const ProtocolInfo& received) {
  VerificationError e(Code::CircuitInfoDiffers);
  e.info_a_ = expected;
  e.info_b_ = received;
  return e;
}

VerificationError VerificationError::assumption_unresolved(const Digest& claim) {
  VerificationError e(Code::AssumptionUnresolved);
  e.digest_a_ = claim;
  return e;
}

// Assigning to std::string copies the characters, so the caller's string_view need not outlive the
// error.
VerificationError VerificationError::seal_check_unavailable(std::string_view what) {
  VerificationError e(Code::SealCheckUnavailable);
  e.what_ = what;
  return e;
}

// Each case builds its text only from the fields its factory set; the two-value cases put the b
// field before the a field.
std::string VerificationError::message() const {
  switch (code_) {
    case Code::InvalidReceiptFormat: return "invalid receipt format";
    case Code::ControlIdMismatch: return "control_id mismatch: " + digest_a_.to_hex();
    case Code::ImageIdMismatch: return "image_id mismatch";
    case Code::MerkleRowOutOfRange:
      return "requested Merkle validation on row " + std::to_string(row_) + ", but only " + std::to_string(rows_) +
             " rows exist";
    case Code::ProofInvalid: return "verification indicates proof is invalid";
    case Code::JournalDigestDiffers: return "journal digest mismatch detected";
    case Code::ClaimDigestDiffers:
      return "claim digest does not match the expected digest " + digest_b_.to_hex() + "; expected " +
             digest_a_.to_hex();
    case Code::ExitCodeUnexpected: return "unexpected exit_code";
    case Code::HashSuiteInvalid: return "invalid hash suite";
    case Code::VerifierParametersNotFound:
      return "verifier parameters were not found in verifier context for the given receipt type";
    case Code::VerifierParametersDiffer:
      return "receipt was produced for a version of the verifier with parameters digest " + digest_b_.to_hex() +
             "; expected " + digest_a_.to_hex();
    case Code::ProofSystemInfoDiffers:
      return "receipt was produced for a version of the verifier with proof system info " + info_b_.to_string() +
             "; expected " + info_a_.to_string();
    case Code::CircuitInfoDiffers:
      return "receipt was produced for a version of the verifier with circuit info " + info_b_.to_string() +
             "; expected " + info_a_.to_string();
    case Code::AssumptionUnresolved: return "receipt contains an unresolved assumption: " + digest_a_.to_hex();
    case Code::SealCheckUnavailable: return what_ + " verification is not available in this build";
  }
  // Reached only when code_ holds a value outside the enumerators. Such a value is reported as an
  // invalid receipt format.
  return "invalid receipt format";
}

}  // namespace ornix
