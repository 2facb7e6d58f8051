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

// The verified seal lifted into a succinct receipt of the request's claim. The Keccak
// recursion programs are not part of this build yet: after the seal is proved and verified
// this fails with the error that names the missing stage.
Result<SuccinctReceipt<Unknown>> prove_keccak(const ProveKeccakRequest& request);

}  // namespace ornix
