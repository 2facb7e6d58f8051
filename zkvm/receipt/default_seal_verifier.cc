// The seal checks of this build. Succinct seals are checked with the recursion circuit; segment
// seals still fail with SealCheckUnavailable.
#include "zkvm/receipt/seal_verifier.h"
#include "zkvm/receipt/succinct_seal_check.h"

namespace ornix {
namespace {

class UnavailableSealVerifier final : public SealVerifier {
 public:
  VerifyStatus verify_segment(const SegmentReceipt&, const VerifierContext&) const override {
    return VerificationError::seal_check_unavailable("segment seal");
  }
  VerifyStatus verify_succinct(const SuccinctSealRef& receipt, const VerifierContext& context) const override {
    return verify_succinct_integrity(receipt, context);
  }
};

}  // namespace

std::shared_ptr<const SealVerifier> default_seal_verifier() {
  static const auto verifier = std::make_shared<const UnavailableSealVerifier>();
  return verifier;
}

}  // namespace ornix
