/*
 * Builds the built-in verifying key from its constants and wraps a key in a ReceiptVerifyingKey
 * for the receipt layer. The wrapper computes the key digest once, at construction. On each verify
 * call it prepares a Groth16Verifier and maps the result to an Outcome.
 */
#include "groth16/src/verifier/builtin_key.h"

#include "common/fatal.h"
#include "groth16/src/verifier/groth16_verifier.h"
#include "zkvm/claim/known_ids.h"

namespace ornix::groth16 {
namespace {

// The receipt layer's view of a BN254 key: its digest and the seal check.
class ReceiptVerifyingKey final : public Groth16VerifyingKey {
 public:
  // digest_ is initialised from key_, so key_ must stay declared before digest_; the declaration
  // order sets the initialisation order.
  explicit ReceiptVerifyingKey(VerifyingKey key) : key_(std::move(key)), digest_(key_.digest()) {}

  Digest digest() const override { return digest_; }

  Outcome verify(std::span<const uint8_t> seal, const Digest& control_root, const Digest& claim_digest,
                 const Digest& bn254_control_id) const override {
    auto verifier = Groth16Verifier::create(seal, control_root, claim_digest, bn254_control_id, key_);
    // Any preparation failure gives kCannotPrepare: a wrong seal length, a public input not below
    // r, a point failing its checks, or an IC count that does not match the five inputs.
    if (!verifier.ok()) return Outcome::kCannotPrepare;
    // Both pairing errors give kInvalidProof.
    return verifier.value().verify().ok() ? Outcome::kValid : Outcome::kInvalidProof;
  }

 private:
  VerifyingKey key_;
  Digest digest_;
};

}  // namespace

std::optional<VerifyingKey> builtin_verifying_key() {
  if (kBuiltinVerifyingKeyConstants.empty()) return std::nullopt;
  // 26 is 14 plus six IC points, one more than the five public inputs.
  ORNIX_CHECK(kBuiltinVerifyingKeyConstants.size() == 26, "the built-in Groth16 key needs 26 constants");
  auto key = VerifyingKey::from_constants(kBuiltinVerifyingKeyConstants);
  if (!key.ok()) fatal("the built-in Groth16 verifying key does not decode: " + key.error().to_string());
  return std::move(key).value();
}

Groth16ReceiptVerifierParameters receipt_verifier_parameters(VerifyingKey key, const Digest& control_root,
                                                             const Digest& bn254_control_id) {
  return {std::make_shared<ReceiptVerifyingKey>(std::move(key)), control_root, bn254_control_id};
}

std::optional<Groth16ReceiptVerifierParameters> default_groth16_verifier_parameters() {
  // The control root and the id are tested before the key is built, so nothing is decoded when
  // either is absent.
  if (!kBuiltinRecursionControlRoot || !kBuiltinBn254ControlId) return std::nullopt;
  auto key = builtin_verifying_key();
  if (!key) return std::nullopt;
  return receipt_verifier_parameters(std::move(*key), *kBuiltinRecursionControlRoot, *kBuiltinBn254ControlId);
}

}  // namespace ornix::groth16
