// A context under which every seal check passes, so that fuzzed receipts reach every step of
// verification after the seals.
#pragma once

#include <memory>

#include "zkvm/receipt/verifier_context.h"

namespace ornix::fuzz {

class AcceptingSeals final : public SealVerifier {
 public:
  VerifyStatus verify_segment(const SegmentReceipt&, const VerifierContext&) const override { return {}; }
  VerifyStatus verify_succinct(const SuccinctSealRef&, const VerifierContext&) const override { return {}; }
};

inline const VerifierContext& accepting_context() {
  static const VerifierContext ctx = [] {
    VerifierContext c;
    c.segment_verifier_parameters = SegmentReceiptVerifierParameters{{}, kProofSystemInfo, kRv32imCircuitInfo};
    c.succinct_verifier_parameters =
        SuccinctReceiptVerifierParameters{Digest::zero(), std::nullopt, kProofSystemInfo, kRecursionCircuitInfo};
    c.dev_mode = true;
    c.seal_verifier = std::make_shared<AcceptingSeals>();
    return c;
  }();
  return ctx;
}

}  // namespace ornix::fuzz
