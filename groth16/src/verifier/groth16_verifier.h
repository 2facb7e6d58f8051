// One prepared Groth16 verification: the seal's points, the prepared public input and the
// prepared key, and the pairing check e(A, B) = e(alpha, beta) e(P, gamma) e(C, delta),
// evaluated as e(A, B) e(P, -gamma) e(C, -delta) e(-alpha, beta) = 1 over one Miller loop.
#pragma once

#include <span>
#include <vector>

#include "common/error.h"
#include "core/digest.h"
#include "groth16/bn254/pairing.h"
#include "groth16/src/types/verifying_key.h"

namespace ornix::groth16 {

class Groth16Verifier {
 public:
  // Checks and prepares: the 256-byte seal, the public inputs, the lines of beta, -gamma and
  // -delta, the points A, B, C, and P = IC[0] + sum of input i times IC[i].
  static Result<Groth16Verifier> create(std::span<const uint8_t> seal, const Digest& control_root,
                                        const Digest& claim_digest, const Digest& bn254_control_id,
                                        const VerifyingKey& key);
  // The same from the 256-byte seal and the public inputs as scalars.
  static Result<Groth16Verifier> create(std::span<const uint8_t> seal, std::span<const bn254::Fr> inputs,
                                        const VerifyingKey& key);

  // The pairing check: "encountered an identity element in the CRS" when the Miller-loop
  // value is zero, "Invalid proof" when the equation does not hold.
  Status verify() const;

 private:
  Groth16Verifier() = default;

  // The key as the check uses it: -alpha with the lines of beta, and the lines of -gamma and
  // -delta, so that e(alpha, beta) joins the one multi-Miller loop of the check.
  bn254::G1Affine neg_alpha_;
  bn254::G2Prepared beta_, neg_gamma_, neg_delta_;
  bn254::G1Affine a_, c_, prepared_input_;
  bn254::G2Prepared b_;
};

}  // namespace ornix::groth16
