// The check of a succinct receipt: its verifier parameters against the context's, its recursion
// seal with the core verifier, its control id in the allowed group under the control root, and
// the two digests the recursion program published (control root and claim digest).
#pragma once

#include <string_view>

#include "common/error.h"
#include "core/digest.h"
#include "zkp/verify/verification_error.h"
#include "zkvm/receipt/receipt.h"
#include "zkvm/receipt/seal_verifier.h"

namespace ornix {

struct VerifierContext;

// SuccinctReceipt::verify_integrity for any claim type: the claim digest comes with the receipt.
VerifyStatus verify_succinct_integrity(const SuccinctSealRef& receipt, const VerifierContext& context);

// The root that the control id and its inclusion proof lead to under the suite `hashfn`;
// "unsupported hash function: <name>" for an unknown suite; a digest that is not canonical for
// the suite is an error as well.
Result<Digest> fold_control_root(const Digest& control_id, const MerkleProof& proof, std::string_view hashfn);

// SuccinctReceipt::control_root.
template <typename C>
Result<Digest> control_root(const SuccinctReceipt<C>& receipt) {
  return fold_control_root(receipt.control_id, receipt.control_inclusion_proof, receipt.hashfn);
}

}  // namespace ornix
