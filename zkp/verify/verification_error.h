// The failures of receipt and seal verification, with their messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zkp/verify/protocol_info.h"
#include "common/error.h"
#include "common/expected.h"
#include "core/digest.h"

namespace ornix {

class VerificationError {
 public:
  // Discriminants 0 to 13 are the verification failures proper. SealCheckUnavailable stands for
  // a seal check that this build does not contain yet; it never counts as success.
  enum class Code : uint8_t {
    InvalidReceiptFormat = 0,
    ControlIdMismatch = 1,
    ImageIdMismatch = 2,
    MerkleRowOutOfRange = 3,
    ProofInvalid = 4,
    JournalDigestDiffers = 5,
    ClaimDigestDiffers = 6,
    ExitCodeUnexpected = 7,
    HashSuiteInvalid = 8,
    VerifierParametersNotFound = 9,
    VerifierParametersDiffer = 10,
    ProofSystemInfoDiffers = 11,
    CircuitInfoDiffers = 12,
    AssumptionUnresolved = 13,
    SealCheckUnavailable = 14,
  };

  static VerificationError invalid_receipt_format() { return VerificationError(Code::InvalidReceiptFormat); }
  static VerificationError control_id_mismatch(const Digest& id);
  static VerificationError image_id_mismatch() { return VerificationError(Code::ImageIdMismatch); }
  static VerificationError merkle_row_out_of_range(uint64_t row, uint64_t rows);
  static VerificationError proof_invalid() { return VerificationError(Code::ProofInvalid); }
  static VerificationError journal_digest_differs() { return VerificationError(Code::JournalDigestDiffers); }
  static VerificationError claim_digest_differs(const Digest& expected, const Digest& received);
  static VerificationError exit_code_unexpected() { return VerificationError(Code::ExitCodeUnexpected); }
  static VerificationError hash_suite_invalid() { return VerificationError(Code::HashSuiteInvalid); }
  static VerificationError verifier_parameters_not_found() {
    return VerificationError(Code::VerifierParametersNotFound);
  }
  static VerificationError verifier_parameters_differ(const Digest& expected, const Digest& received);
  static VerificationError proof_system_info_differs(const ProtocolInfo& expected, const ProtocolInfo& received);
  static VerificationError circuit_info_differs(const ProtocolInfo& expected, const ProtocolInfo& received);
  static VerificationError assumption_unresolved(const Digest& claim);
  // `what` names the missing check, e.g. "segment seal".
  static VerificationError seal_check_unavailable(std::string_view what);

  Code code() const { return code_; }
  // Payloads: the expected value first, the received value second.
  const Digest& expected_digest() const { return digest_a_; }
  const Digest& received_digest() const { return digest_b_; }
  const ProtocolInfo& expected_info() const { return info_a_; }
  const ProtocolInfo& received_info() const { return info_b_; }

  // The variant's message; two-value variants print the received value first.
  std::string message() const;
  Error to_error() const { return Error(message()); }

  bool operator==(const VerificationError&) const = default;

 private:
  explicit VerificationError(Code code) : code_(code) {}

  Code code_;
  Digest digest_a_;
  Digest digest_b_;
  uint64_t row_ = 0;
  uint64_t rows_ = 0;
  ProtocolInfo info_a_;
  ProtocolInfo info_b_;
  std::string what_;
};

// Success or the first verification failure.
using VerifyStatus = Expected<void, VerificationError>;
template <typename T>
using VerifyResult = Expected<T, VerificationError>;

}  // namespace ornix
