/*
 * Runs a Keccak recursion program over caller-built words and wraps its output as a succinct
 * receipt. prove_keccak_lift runs the prover, published_claim reads the claim digest out of the
 * seal's output words, and the control ids are gathered into a Merkle group whose poseidon2 root
 * goes into the receipt alongside control_id.
 */
#include "zkvm/host/server/prove/keccak/keccak_lift.h"

#include <string>
#include <vector>

#include "binfmt/digest_codec.h"
#include "circuit-recursion/program/recursion_prover.h"
#include "common/fatal.h"
#include "core/fp.h"
#include "zkvm/receipt/merkle_group.h"
#include "zkvm/recursion/recursion_run.h"

namespace ornix {
namespace {

// Seal words before this index are not part of the claim; the claim takes the next
// kDigestHalfwords words, 16 through 31.
constexpr size_t kClaimOffset = 16;

Result<Digest> published_claim(std::span<const uint32_t> seal) {
  // The recursion prover always begins its seal with its 32 field-word outputs.
  if (seal.size() < kClaimOffset + kDigestHalfwords) fatal("recursion seal of " + std::to_string(seal.size()) + " words");
  const auto halves = seal.subspan(kClaimOffset, kDigestHalfwords);
  // A word at or above the field modulus cannot be a field word, so the run is stopped as fatal
  // rather than returned as an error.
  for (uint32_t w : halves)
    if (w >= Fp::kP) fatal("recursion seal output word is not a field word");
  WordQueue queue = recursion::words_to_field_queue(halves);
  return digest_decode_halfwords(queue).to_result();
}

}  // namespace

Result<SuccinctReceipt<Unknown>> prove_keccak_lift(recursion::RecursionProgram program, const Digest& control_id,
                                                   std::span<const Digest> control_ids,
                                                   std::span<const uint32_t> words) {
  recursion::RecursionProver prover(std::move(program), "poseidon2");
  prover.add_words(words);
  ORNIX_ASSIGN_OR_RETURN(recursion::RecursionOutput out, prover.run());
  ORNIX_ASSIGN_OR_RETURN(const Digest claim, published_claim(out.seal));
  // Group creation can fail, and that error is returned before any receipt is built.
  ORNIX_ASSIGN_OR_RETURN(MerkleGroup group, MerkleGroup::create({control_ids.begin(), control_ids.end()}));
  const Digest root = group.root(*hash_suite_by_name("poseidon2")->hashfn);
  return succinct_receipt_from_recursion(std::move(out), control_id, MaybePruned<Unknown>::from_digest(claim),
                                         "poseidon2", control_ids, root);
}

}  // namespace ornix
