/*
 * Prepares and runs the Groth16 pairing check. The digest overload derives the five public inputs
 * and passes them to the scalar overload. That overload cuts the seal, negates and prepares the
 * key's G2 points, decodes the seal points with their range, curve and subgroup checks, and folds
 * the inputs into P. verify then runs one multi-Miller loop and a final exponentiation over the
 * stored values.
 */
#include "groth16/src/verifier/groth16_verifier.h"

#include "groth16/src/types/point_decode.h"
#include "groth16/src/types/seal.h"
#include "groth16/src/verifier/public_inputs.h"

namespace ornix::groth16 {
namespace {

using namespace bn254;

// IC[0] + sum of s[i] IC[i + 1], sharing one doubling chain over all inputs.
G1Affine linear_combination(std::span<const G1Affine> ic, std::span<const Fr> s) {
  std::vector<Limbs> k;
  // Canonical limbs, least significant first, so bit b lies in limb b / 64.
  for (const Fr& v : s) k.push_back(v.canonical());
  G1Jacobian acc = G1Jacobian::point_at_infinity();
  // Most significant bit first: one doubling shifts every scalar at once. For a single input 3
  // (bits 1 and 0), acc is IC[1] after bit 1 and 2 IC[1] + IC[1] = 3 IC[1] after bit 0.
  for (size_t bit = 256; bit-- > 0;) {
    acc = acc.dbl();
    for (size_t i = 0; i < s.size(); ++i)
      if ((k[i][bit / 64] >> (bit % 64)) & 1) acc = acc + ic[i + 1];
  }
  // Needs ic to hold at least s.size() + 1 points; create checks the exact count before calling.
  return (acc + ic[0]).to_affine();
}

}  // namespace

Result<Groth16Verifier> Groth16Verifier::create(std::span<const uint8_t> seal_bytes, const Digest& control_root,
                                                const Digest& claim_digest, const Digest& bn254_control_id,
                                                const VerifyingKey& key) {
  // Tested before the public inputs are derived, so a wrong length fails without that work.
  if (seal_bytes.size() != kSealBytes) return Error("Data length mismatch");
  ORNIX_ASSIGN_OR_RETURN(const auto inputs, public_inputs(control_root, claim_digest, bn254_control_id));
  return create(seal_bytes, inputs, key);
}

Result<Groth16Verifier> Groth16Verifier::create(std::span<const uint8_t> seal_bytes, std::span<const Fr> inputs,
                                                const VerifyingKey& key) {
  ORNIX_ASSIGN_OR_RETURN(const Seal seal, Seal::from_bytes(seal_bytes));

  Groth16Verifier v;
  v.neg_alpha_ = -key.alpha;
  v.beta_ = G2Prepared::from(key.beta);
  v.neg_gamma_ = G2Prepared::from(-key.gamma);
  v.neg_delta_ = G2Prepared::from(-key.delta);

  ORNIX_ASSIGN_OR_RETURN(v.a_, decode_g1_point(seal.a));
  ORNIX_ASSIGN_OR_RETURN(const G2Affine b, decode_g2_point(seal.b));
  ORNIX_ASSIGN_OR_RETURN(v.c_, decode_g1_point(seal.c));
  v.b_ = G2Prepared::from(b);

  // Tested after the seal's points decode, so a bad seal's error comes first.
  if (key.ic.size() != inputs.size() + 1) return Error("malformed verifying key");
  v.prepared_input_ = linear_combination(key.ic, inputs);
  return v;
}

Status Groth16Verifier::verify() const {
  const MillerPair pairs[] = {
      {&a_, &b_}, {&prepared_input_, &neg_gamma_}, {&c_, &neg_delta_}, {&neg_alpha_, &beta_}};
  const auto result = final_exponentiation(multi_miller_loop(pairs));
  // final_exponentiation gives nothing for a zero Miller value.
  if (!result) return Error("encountered an identity element in the CRS");
  if (!(*result == bn254::Fq12::one())) return Error("Invalid proof");
  return {};
}

}  // namespace ornix::groth16
