// The seal checks of this build, by receipt kind: segment seals with the RV32IM circuit,
// succinct seals with the recursion circuit, each in a file of its own.
#include "zkvm/receipt/seal_verifier.h"
#include "zkvm/receipt/segment_seal_check.h"
#include "zkvm/receipt/succinct_seal_check.h"
#include "zkvm/receipt/verifier_context.h"

namespace ornix {
namespace {

class BuiltinSealVerifier final : public SealVerifier {
 public:
  VerifyStatus verify_segment(const SegmentReceipt& segment, const VerifierContext& context) const override {
    const auto& params = context.segment_verifier_parameters;
    return verify_segment_integrity(segment, params ? &*params : nullptr);
  }
  VerifyStatus verify_succinct(const SuccinctSealRef& receipt, const VerifierContext& context) const override {
    return verify_succinct_integrity(receipt, context);
  }
};

}  // namespace

std::shared_ptr<const SealVerifier> default_seal_verifier() {
  static const auto verifier = std::make_shared<const BuiltinSealVerifier>();
  return verifier;
}

}  // namespace ornix
