#include "zkvm/host/server/prove/keccak/prove_keccak.h"

#include <string>

#include "binfmt/digest_codec.h"
#include "circuit-recursion/program/recursion_program.h"
#include "circuit-keccak/prove/keccak_prover.h"
#include "common/fatal.h"
#include "core/fp.h"
#include "zkvm/host/server/prove/local_backend.h"

namespace ornix {

Result<Digest> keccak_seal_claim_digest(std::span<const uint32_t> seal) {
  // The prover writes the globals as field words, so the header is always there and in range.
  if (seal.size() < kDigestHalfwords) fatal("keccak seal of " + std::to_string(seal.size()) + " words");
  for (size_t i = 0; i < kDigestHalfwords; ++i)
    if (seal[i] >= Fp::kP) fatal("keccak seal word " + std::to_string(i) + " is not a field word");
  WordQueue halves = recursion::words_to_field_queue(seal.first(kDigestHalfwords));
  return digest_decode_halfwords(halves).to_result();
}

Result<std::vector<uint32_t>> prove_keccak_seal(const ProveKeccakRequest& request) {
  circuit::keccak::KeccakProver prover;
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint32_t> seal,
                         prover.prove(request.inputs, static_cast<uint32_t>(request.po2)));
  ORNIX_ASSIGN_OR_RETURN(const Digest claim, keccak_seal_claim_digest(seal));
  if (claim != request.claim_digest)
    return Error("keccak claim digest mismatch, expected: " + request.claim_digest.debug_string() +
                 "\n, actual: " + claim.debug_string());
  auto verified = prover.verify(seal);
  if (!verified.ok()) return verified.error().to_error();
  return seal;
}

Result<SuccinctReceipt<Unknown>> prove_keccak(const ProveKeccakRequest& request) {
  ORNIX_TRY(prove_keccak_seal(request));
  return local_stage_missing("the lift through the Keccak recursion programs");
}

}  // namespace ornix
