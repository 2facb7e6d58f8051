// The seal checks of this build. The STARK verifier is not part of it yet, so every seal check
// fails with SealCheckUnavailable; the STARK verifier replaces this file.
#include "zkvm/receipt/seal_verifier.h"

namespace ornix {
namespace {

class UnavailableSealVerifier final : public SealVerifier {
 public:
  VerifyStatus verify_segment(const SegmentReceipt&, const VerifierContext&) const override {
    return VerificationError::seal_check_unavailable("segment seal");
  }
  VerifyStatus verify_succinct(const SuccinctSealRef&, const VerifierContext&) const override {
    return VerificationError::seal_check_unavailable("succinct seal");
  }
};

}  // namespace

std::shared_ptr<const SealVerifier> default_seal_verifier() {
  static const auto verifier = std::make_shared<const UnavailableSealVerifier>();
  return verifier;
}

}  // namespace ornix
