// The seal checks that receipt verification dispatches to: the STARK checks of segment
// (RV32IM) and succinct (recursion) seals. A check this build does not contain fails with
// SealCheckUnavailable.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/digest.h"
#include "zkp/verify/verification_error.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

struct VerifierContext;

// The parts of a succinct receipt its seal check reads, whatever its claim type.
struct SuccinctSealRef {
  std::span<const uint32_t> seal;
  const Digest& control_id;
  const std::string& hashfn;
  const Digest& verifier_parameters;
  const MerkleProof& control_inclusion_proof;
  Digest claim_digest;
};

class SealVerifier {
 public:
  virtual ~SealVerifier() = default;
  // Checks one segment seal against the context's segment parameters.
  virtual VerifyStatus verify_segment(const SegmentReceipt& segment, const VerifierContext& context) const = 0;
  // Checks one succinct seal against the context's succinct parameters and the claim digest.
  virtual VerifyStatus verify_succinct(const SuccinctSealRef& receipt, const VerifierContext& context) const = 0;
};

// The seal checks of this build, shared by every default context.
std::shared_ptr<const SealVerifier> default_seal_verifier();

template <typename C>
SuccinctSealRef seal_ref(const SuccinctReceipt<C>& r, const Digest& claim_digest) {
  return SuccinctSealRef{r.seal, r.control_id, r.hashfn, r.verifier_parameters, r.control_inclusion_proof,
                         claim_digest};
}

}  // namespace ornix
