/*
 * Proves a Keccak request in two stages. prove_keccak_seal runs the Keccak circuit and checks the
 * seal's published claim against the request before verifying the seal. prove_keccak then builds
 * the lift input, looks up the lift program for the request's po2, decompresses it from its xz
 * stream and hands everything to prove_keccak_lift.
 */
#include "zkvm/host/server/prove/keccak/prove_keccak.h"

#include <string>

#include "binfmt/digest_codec.h"
#include "circuit-recursion/program/recursion_program.h"
#include "circuit-keccak/prove/keccak_prover.h"
#include "common/fatal.h"
#include "core/fp.h"
#include "circuit-keccak/lift/programs/keccak_lift_programs.h"
#include "zkvm/host/server/prove/keccak/keccak_lift.h"
#include "zkvm/host/server/prove/keccak/xz_stream.h"

namespace ornix {

Result<Digest> keccak_seal_claim_digest(std::span<const uint32_t> seal) {
  // The prover writes the globals as field words, so the header is always there and in range.
  if (seal.size() < kDigestHalfwords) fatal("keccak seal of " + std::to_string(seal.size()) + " words");
  // Only the first kDigestHalfwords words are checked and decoded; the rest of the seal is not
  // read here.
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
  // The claim is checked before verification, so a mismatch returns without the verifier running.
  if (claim != request.claim_digest)
    return Error("keccak claim digest mismatch, expected: " + request.claim_digest.debug_string() +
                 "\n, actual: " + claim.debug_string());
  auto verified = prover.verify(seal);
  if (!verified.ok()) return verified.error().to_error();
  return seal;
}

Result<Digest> keccak_lift_control_id(uint32_t po2) {
  for (const auto& e : circuit::keccak::kKeccakLiftPrograms)
    if (e.po2 == po2) return e.control_id;
  return Error("po2 " + std::to_string(po2) + " out of range");
}

std::vector<uint32_t> keccak_lift_input(const ProveKeccakRequest& request, std::span<const uint32_t> seal) {
  std::vector<uint32_t> words(request.control_root.words.begin(), request.control_root.words.end());
  words.insert(words.end(), seal.begin(), seal.end());
  for (uint32_t w : request.claim_digest.words) {
    // Each claim word splits into its low then its high 16 bits, each wrapped as a field element
    // whose raw Montgomery word is pushed; 0x00020001 pushes Fp(1).raw() then Fp(2).raw().
    words.push_back(Fp(w & 0xFFFF).raw());
    words.push_back(Fp(w >> 16).raw());
  }
  // 2^po2 goes in as a plain word, not in Montgomery form: po2 14 pushes 16384.
  words.push_back(uint32_t{1} << request.po2);
  return words;
}

Result<SuccinctReceipt<Unknown>> prove_keccak(const ProveKeccakRequest& request) {
  ORNIX_ASSIGN_OR_RETURN(const std::vector<uint32_t> seal, prove_keccak_seal(request));
  const std::vector<uint32_t> words = keccak_lift_input(request, seal);
  const uint32_t po2 = static_cast<uint32_t>(request.po2);
  ORNIX_ASSIGN_OR_RETURN(const Digest control_id, keccak_lift_control_id(po2));
  // Indexes by offset from the first entry's po2, which assumes the table holds consecutive po2
  // values in order, so po2 16 selects entry 2 when the table starts at 14; a po2 absent from the
  // table has already failed in the lookup above.
  const auto& entry = circuit::keccak::kKeccakLiftPrograms[po2 - circuit::keccak::kKeccakLiftPrograms[0].po2];
  ORNIX_ASSIGN_OR_RETURN(std::vector<uint32_t> encoded,
                         decode_xz_words(circuit::keccak::keccak_lift_stream(po2), entry.words));
  std::vector<Digest> ids;
  // Every lift program's control id goes into the group, not only this po2's, so the receipt's
  // Merkle proof is against the shared root.
  for (const auto& e : circuit::keccak::kKeccakLiftPrograms) ids.push_back(e.control_id);
  return prove_keccak_lift(recursion::RecursionProgram::from_encoded(encoded), control_id, ids, words);
}

}  // namespace ornix
