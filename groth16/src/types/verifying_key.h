// The Groth16 verifying key over BN254 and its tagged digest.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "core/digest.h"
#include "groth16/bn254/groups.h"

namespace ornix::groth16 {

struct VerifyingKey {
  bn254::G1Affine alpha;
  bn254::G2Affine beta, gamma, delta;
  std::vector<bn254::G1Affine> ic;  // one point more than the number of public inputs

  // tagged_struct("ornix_groth16.VerifyingKey", [alpha, beta, gamma, delta, IC list]) over
  // SHA-256 of each point's big-endian coordinates; the IC list folds from the last point.
  Digest digest() const;

  // The key from its decimal or "0x" constants in their stored order: alpha x, y; beta x.c1,
  // x.c0, y.c1, y.c0; gamma and delta alike; then x, y of each IC point.
  static Result<VerifyingKey> from_constants(std::span<const std::string_view> constants);

  bool operator==(const VerifyingKey&) const = default;
};

Digest g1_digest(const bn254::G1Affine& p);
Digest g2_digest(const bn254::G2Affine& q);

}  // namespace ornix::groth16
