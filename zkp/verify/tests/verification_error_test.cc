/*
 * Checks every VerificationError factory against its exact message, and checks that the codes run
 * from 0 in the order the cases list them. Digests a and b are built from different repeated
 * bytes, so their hex forms show which payload each message prints first.
 */
#include "zkp/verify/verification_error.h"

#include <gtest/gtest.h>

namespace ornix {
namespace {

// All 32 bytes are set to b, which gives two distinct, recognisable digests.
Digest filled(uint8_t b) {
  std::array<uint8_t, 32> bytes;
  bytes.fill(b);
  return Digest::from_bytes(bytes);
}

TEST(VerificationError, Messages) {
  const Digest a = filled(0xAA);
  const Digest b = filled(0xBB);
  const std::string ha = a.to_hex();
  const std::string hb = b.to_hex();
  using E = VerificationError;
  struct Case {
    E error;
    std::string message;
  };
  const std::vector<Case> cases = {
      {E::invalid_receipt_format(), "invalid receipt format"},
      {E::control_id_mismatch(a), "control_id mismatch: " + ha},
      {E::image_id_mismatch(), "image_id mismatch"},
      {E::merkle_row_out_of_range(9, 8), "requested Merkle validation on row 9, but only 8 rows exist"},
      {E::proof_invalid(), "verification indicates proof is invalid"},
      {E::journal_digest_differs(), "journal digest mismatch detected"},
      // Two-value variants hold the expected value first and print the received one first.
      {E::claim_digest_differs(a, b), "claim digest does not match the expected digest " + hb + "; expected " + ha},
      {E::exit_code_unexpected(), "unexpected exit_code"},
      {E::hash_suite_invalid(), "invalid hash suite"},
      {E::verifier_parameters_not_found(),
       "verifier parameters were not found in verifier context for the given receipt type"},
      {E::verifier_parameters_differ(a, b),
       "receipt was produced for a version of the verifier with parameters digest " + hb + "; expected " + ha},
      {E::proof_system_info_differs(ProtocolInfo("ORNIX_STARK:v1__"), ProtocolInfo("RECURSION:rev1v1")),
       "receipt was produced for a version of the verifier with proof system info RECURSION:rev1v1; expected "
       "ORNIX_STARK:v1__"},
      {E::circuit_info_differs(ProtocolInfo("RV32IM:v2rev2___"), ProtocolInfo("KECCAK:v1_______")),
       "receipt was produced for a version of the verifier with circuit info KECCAK:v1_______; expected "
       "RV32IM:v2rev2___"},
      {E::assumption_unresolved(a), "receipt contains an unresolved assumption: " + ha},
      {E::seal_check_unavailable("segment seal"), "segment seal verification is not available in this build"},
  };
  // The index check ties the list to the enum: adding or reordering an enumerator without updating
  // the list fails here. to_error must carry the same text as message.
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(cases[i].error.code()), i);
    EXPECT_EQ(cases[i].error.message(), cases[i].message);
    EXPECT_EQ(cases[i].error.to_error().message(), cases[i].message);
  }
}

// A first byte of 0xFF is not valid UTF-8, so the received info prints as 0x followed by 32 hex
// digits: ff, then fifteen zero bytes.
TEST(VerificationError, NonUtf8InfoPrintsAsHex) {
  std::array<uint8_t, 16> bytes{};
  bytes[0] = 0xFF;
  const auto e = VerificationError::circuit_info_differs(ProtocolInfo("RV32IM:v2rev2___"), ProtocolInfo(bytes));
  EXPECT_EQ(e.message(), "receipt was produced for a version of the verifier with circuit info 0xff" +
                             std::string(30, '0') + "; expected RV32IM:v2rev2___");
}

}  // namespace
}  // namespace ornix
