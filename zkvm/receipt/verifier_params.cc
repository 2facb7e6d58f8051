/*
 * Computes the digest that a receipt carries for each kind of verifier parameter record. Each
 * record becomes a tagged_struct over child digests in a fixed order, with protocol tags hashed by
 * SHA-256. For the composite record, each part is taken as its stored digest when pruned,
 * otherwise by hashing the record it holds.
 */
#include "zkvm/receipt/verifier_params.h"

#include <vector>

#include "zkp/core/hash/sha256.h"
#include "zkp/core/hash/tagged_struct.h"

namespace ornix {
namespace {

Digest info_digest(const ProtocolInfo& info) { return sha256_hash_bytes(info.bytes); }

}  // namespace

Digest control_id_set_digest(const std::set<Digest>& ids) {
  // std::set iterates in ascending Digest order, so equal sets fold to the same digest however
  // they were filled.
  const std::vector<Digest> items(ids.begin(), ids.end());
  return tagged_fold("ornix.ControlIdSet", items);
}

Digest digest_of(const SegmentReceiptVerifierParameters& p) {
  const Digest downs[] = {control_id_set_digest(p.control_ids), info_digest(p.proof_system_info),
                          info_digest(p.circuit_info)};
  return tagged_struct("ornix.SegmentReceiptVerifierParameters", downs, {});
}

Digest digest_of(const SuccinctReceiptVerifierParameters& p) {
  // An absent inner root is hashed as the outer root, so {R, nullopt} and {R, R} give the same
  // digest.
  const Digest downs[] = {p.control_root, p.inner_control_root.value_or(p.control_root),
                          info_digest(p.proof_system_info), info_digest(p.circuit_info)};
  return tagged_struct("ornix.SuccinctReceiptVerifierParameters", downs, {});
}

Digest digest_of(const Groth16ReceiptVerifierParameters& p) {
  const Digest downs[] = {p.control_root, p.bn254_control_id, p.verifying_key->digest()};
  return tagged_struct("ornix.Groth16ReceiptVerifierParameters", downs, {});
}

Digest digest_of(const CompositeReceiptVerifierParameters& p) {
  auto part = [](const auto& mp) -> Digest {
    if (const Digest* d = mp.pruned_if()) return *d;
    return digest_of(*mp.value_if());
  };
  const Digest downs[] = {part(p.segment), part(p.succinct), part(p.groth16)};
  return tagged_struct("ornix.CompositeReceiptVerifierParameters", downs, {});
}

}  // namespace ornix
