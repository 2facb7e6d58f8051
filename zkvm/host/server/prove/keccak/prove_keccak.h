// Proving one Keccak request of a session: the batch proved with the Keccak circuit at the
// request's po2, the claim digest that the seal publishes compared with the request's, the
// seal verified, then the lift through the Keccak recursion program of that po2.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"
#include "zkvm/claim/maybe_pruned.h"
#include "zkvm/host/server/exec/keccak_request.h"
#include "zkvm/receipt/receipt.h"

namespace ornix {

// The verified seal. Fails with the prover's error, with "keccak claim digest mismatch,
// expected: <request's>\n, actual: <seal's>" (digests in their debug form) before any
// verification, or with the verifier's error.
Result<std::vector<uint32_t>> prove_keccak_seal(const ProveKeccakRequest& request);

// The claim digest in seal words 0..15: Montgomery words, each a half-word once taken out of
// that form, low half first.
Result<Digest> keccak_seal_claim_digest(std::span<const uint32_t> seal);

// The control id of the Keccak lift program for po2 14 to 18; "po2 <po2> out of range" otherwise.
Result<Digest> keccak_lift_control_id(uint32_t po2);

// The lift's input: the request's control root as 8 words, the seal's words, the claim digest
// as 16 half-words in Montgomery form, 2^po2 as a plain word.
std::vector<uint32_t> keccak_lift_input(const ProveKeccakRequest& request, std::span<const uint32_t> seal);

// The verified seal lifted into a succinct receipt of the request's claim digest by the Keccak
// lift program of the request's po2 (decoded from its stream for this call), under the group of
// the five Keccak lift control ids. Not verified here.
Result<SuccinctReceipt<Unknown>> prove_keccak(const ProveKeccakRequest& request);

}  // namespace ornix
